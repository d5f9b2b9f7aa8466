#include "CatalogSetupView.h"

#include "Views/Common/KeyboardHandOff.h"
#include "Views/Common/PlainLabel.h"
#include "Views/Common/QuitShortcut.h"
#include "Views/Common/SymbolView.h"
#include "Views/Common/ViewStyle.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace Kestrova {

namespace {

constexpr int kProgressSteps = 1000;

PlainLabel *secondaryText(const QString &text, QWidget *parent, const QFont &font = ViewStyle::body())
{
    auto *label = new PlainLabel(text, parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    ViewStyle::dimText(label);
    return label;
}

QVBoxLayout *pageLayout(QWidget *page, int spacing)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

CatalogSetupView::CatalogSetupView(CatalogDatabaseService &service, QWidget *parent)
    : QDialog(parent)
    , m_service(service)
{
    setObjectName(QStringLiteral("catalogSetupSheet"));
    setWindowModality(Qt::WindowModal);
    //% "Catalog Setup"
    setWindowTitle(qtTrId("catalogSetup.windowTitle"));
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setFixedWidth(sheetWidth);

    auto *icon = new SymbolView(QStringLiteral("square.stack.3d.up"), 48, this);
    icon->setColor(ViewStyle::accent(palette()));
    //% "Set Up the Catalog"
    auto *title = new PlainLabel(qtTrId("catalogSetup.title"), this);
    title->setFont(ViewStyle::title2());
    title->setAlignment(Qt::AlignCenter);

    m_idlePage = makeIdlePage();
    m_workingPage = makeWorkingPage();
    m_completedPage = makeCompletedPage();
    m_failedPage = makeFailedPage();

    //% "Quit Kestrova"
    auto *quit = new QPushButton(qtTrId("catalogSetup.quit"), this);
    quit->setObjectName(QStringLiteral("quitButton"));
    quit->setFlat(true);
    quit->setFont(ViewStyle::caption());
    quit->setAutoDefault(false);
    connect(quit, &QPushButton::clicked, this, &CatalogSetupView::quitRequested);
    connect(addQuitAction(this), &QAction::triggered, this, &CatalogSetupView::quitRequested);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 16);
    layout->setSpacing(20);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(title);
    for (QWidget *page : { m_idlePage, m_workingPage, m_completedPage, m_failedPage })
        layout->addWidget(page);
    layout->addSpacing(4);
    layout->addWidget(quit, 0, Qt::AlignHCenter);

    connect(&m_service, &CatalogDatabaseService::stateChanged, this, &CatalogSetupView::onStateChanged);
    showState(m_service.state());
}

QWidget *CatalogSetupView::makeIdlePage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("idle"));
    auto *layout = pageLayout(page, 16);
    m_idleText = secondaryText(QString(), page);
    m_idleText->setObjectName(QStringLiteral("idleDescription"));
    m_startButton = new QPushButton(page);
    m_startButton->setObjectName(QStringLiteral("startButton"));
    ViewStyle::makeProminent(m_startButton);
    connect(m_startButton, &QPushButton::clicked, this, &CatalogSetupView::startBuild);
    layout->addWidget(m_idleText);
    layout->addWidget(m_startButton, 0, Qt::AlignHCenter);
    return page;
}

QWidget *CatalogSetupView::makeWorkingPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("working"));
    auto *layout = pageLayout(page, 12);
    m_progress = new QProgressBar(page);
    m_progress->setRange(0, kProgressSteps);
    m_progress->setTextVisible(false);
    m_progress->setFixedWidth(sheetWidth - 80);
    m_status = secondaryText(QString(), page, ViewStyle::callout());
    m_status->setObjectName(QStringLiteral("status"));
    //% "Cancel"
    m_cancelButton = new QPushButton(qtTrId("catalogSetup.cancel"), page);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setAutoDefault(false);
    connect(m_cancelButton, &QPushButton::clicked, this, &CatalogSetupView::cancelBuild);
    layout->addWidget(m_progress, 0, Qt::AlignHCenter);
    layout->addWidget(m_status);
    layout->addWidget(m_cancelButton, 0, Qt::AlignHCenter);
    return page;
}

QWidget *CatalogSetupView::makeCompletedPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("completed"));
    auto *layout = pageLayout(page, 12);
    auto *check = new SymbolView(QStringLiteral("checkmark.circle.fill"), 30, page);
    check->setColor(ViewStyle::green());
    layout->addWidget(check, 0, Qt::AlignHCenter);
    //% "The catalog is ready."
    layout->addWidget(secondaryText(qtTrId("catalogSetup.completed"), page));
    return page;
}

QWidget *CatalogSetupView::makeFailedPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("failed"));
    auto *layout = pageLayout(page, 12);
    auto *warning = new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), 30, page);
    warning->setColor(ViewStyle::orange());
    m_failureMessage = secondaryText(QString(), page, ViewStyle::callout());
    m_failureMessage->setObjectName(QStringLiteral("failureMessage"));
    //% "Try Again"
    m_retryButton = new QPushButton(qtTrId("catalogSetup.retry"), page);
    m_retryButton->setObjectName(QStringLiteral("retryButton"));
    ViewStyle::makeProminent(m_retryButton);
    connect(m_retryButton, &QPushButton::clicked, this, &CatalogSetupView::startBuild);
    layout->addWidget(warning, 0, Qt::AlignHCenter);
    layout->addWidget(m_failureMessage);
    layout->addWidget(m_retryButton, 0, Qt::AlignHCenter);
    return page;
}

bool CatalogSetupView::catalogFileExists() const
{
    return QFileInfo::exists(QDir(m_service.supportDirectory()).filePath(QStringLiteral("rebrickable.sqlite")));
}

void CatalogSetupView::startBuild()
{
    m_service.startUpdate();
}

void CatalogSetupView::cancelBuild()
{
    m_service.cancelUpdate();
}

void CatalogSetupView::dismiss()
{
    if (m_dismissing)
        return;
    m_dismissing = true;
    emit dismissed();
    done(QDialog::Accepted);
}

QString CatalogSetupView::shownState() const
{
    for (QWidget *page : { m_idlePage, m_workingPage, m_completedPage, m_failedPage })
        if (!page->isHidden())
            return page->objectName();
    return {};
}

void CatalogSetupView::onStateChanged(const CatalogDatabaseService::State &state)
{
    showState(state);
    if (state.kind == CatalogDatabaseService::State::Kind::completed)
        QTimer::singleShot(dismissDelayMs, this, &CatalogSetupView::dismiss);
}

QWidget *CatalogSetupView::pageOf(CatalogDatabaseService::State::Kind kind) const
{
    using Kind = CatalogDatabaseService::State::Kind;
    switch (kind) {
    case Kind::idle:
        return m_idlePage;
    case Kind::working:
        return m_workingPage;
    case Kind::completed:
        return m_completedPage;
    case Kind::failed:
        return m_failedPage;
    }
    return m_idlePage;
}

QWidget *CatalogSetupView::keyboardPlaceOf(CatalogDatabaseService::State::Kind kind) const
{
    using Kind = CatalogDatabaseService::State::Kind;
    switch (kind) {
    case Kind::idle:
        return m_startButton;
    case Kind::working:
        return m_cancelButton;
    case Kind::failed:
        return m_retryButton;
    case Kind::completed:
        break;
    }
    // Nothing to press while the sheet closes: keys pressed on the page go to the sheet, which ignores them.
    return m_completedPage;
}

void CatalogSetupView::showState(const CatalogDatabaseService::State &state)
{
    using Kind = CatalogDatabaseService::State::Kind;
    // The new page is shown first, so that the keyboard on a page that goes can move to it; hidden with the
    // keyboard on it, the page would pass the keyboard on to the next control, Quit.
    QWidget *page = pageOf(state.kind);
    page->setVisible(true);
    for (QWidget *other : { m_idlePage, m_workingPage, m_completedPage, m_failedPage }) {
        if (other == page || other->isHidden())
            continue;
        KeyboardHandOff::handOver(other, keyboardPlaceOf(state.kind));
        other->setVisible(false);
    }
    switch (state.kind) {
    case Kind::idle:
        if (catalogFileExists()) {
            //% "The catalog on this computer is from an older version of Kestrova and has to be rebuilt. This downloads
            // the latest catalogue data (about 100 MB)."
            m_idleText->setText(qtTrId("catalogSetup.rebuild.description"));
            //% "Rebuild Catalog"
            m_startButton->setText(qtTrId("catalogSetup.rebuild.button"));
        } else {
            //% "Kestrova needs a local catalog of all LEGO sets to browse and search them. This downloads the latest
            // catalogue data (about 100 MB) and builds the catalog."
            m_idleText->setText(qtTrId("catalogSetup.download.description"));
            //% "Download Catalog"
            m_startButton->setText(qtTrId("catalogSetup.download.button"));
        }
        ViewStyle::makeLarge(m_startButton);
        // Return presses the offer shown, also with the keyboard on Quit, which is never the default.
        m_startButton->setDefault(true);
        break;
    case Kind::working:
        m_progress->setValue(qRound(qBound(0.0, state.progress, 1.0) * kProgressSteps));
        m_status->setText(state.status);
        break;
    case Kind::failed:
        m_failureMessage->setText(state.message);
        m_retryButton->setDefault(true);
        break;
    case Kind::completed:
        break;
    }
    // The width is fixed; the height follows the content shown.
    if (layout()) {
        layout()->activate();
        resize(sheetWidth, heightForWidth(sheetWidth) > 0 ? heightForWidth(sheetWidth) : sizeHint().height());
    }
}

void CatalogSetupView::closeEvent(QCloseEvent *event)
{
    if (m_dismissing)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void CatalogSetupView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CatalogSetupView::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // The sheet opens with the keyboard on its offer, and the offer shows it at once: no Tab is needed first
    // to show where Space and Return act. The window takes the focus widget when it becomes active, whatever
    // the reason given here, so the window is marked as after a keyboard focus change.
    keyboardPlaceOf(m_service.state().kind)->setFocus(Qt::OtherFocusReason);
    setAttribute(Qt::WA_KeyboardFocusChange);
}

void CatalogSetupView::reject()
{
    // The sheet cannot be dismissed by the user; only dismiss() closes it.
}

} // namespace Kestrova
