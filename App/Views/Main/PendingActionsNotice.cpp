#include "PendingActionsNotice.h"

#include "Views/Common/CoveredScrollAreas.h"
#include "Views/Common/KeyboardHandOff.h"
#include "Views/Common/PlainLabel.h"

#include <ViewModels/PendingActionsNoticeModel.h>

#include <QEvent>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>

namespace Kestrova {

namespace {

QString retryingText()
{
    //% "Kestrova tries them again every few seconds."
    return qtTrId("pendingActions.retrying");
}

QString allStoredText()
{
    //: The bar (or its full list) that listed changes not stored yet, once the last of them was stored.
    //% "Every change is stored now."
    return qtTrId("pendingActions.allStored");
}

} // namespace

PendingActionsNotice::PendingActionsNotice(PendingActionsNoticeModel &model, QWidget *parent)
    : NoticeBar(parent)
    , m_model(model)
{
    Q_ASSERT(parent);
    setObjectName(QStringLiteral("pendingActionsNotice"));
    // It lies over the content: its own background, never the content's.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    //: Opens the whole list of the changes not stored yet, when the bar shows only the first of them.
    //% "Show All…"
    m_showAll = addButton(qtTrId("pendingActions.showAll"), QStringLiteral("showAllButton"));
    m_retry = addButton(qtTrId("catalogSetup.retry"), QStringLiteral("retryButton"));
    // The buttons keep their places at the bottom edge whatever the bar's height and line count.
    layout()->setAlignment(m_showAll, Qt::AlignBottom);
    layout()->setAlignment(m_retry, Qt::AlignBottom);
    QSizePolicy keepsRoom = m_showAll->sizePolicy();
    keepsRoom.setRetainSizeWhenHidden(true);
    m_showAll->setSizePolicy(keepsRoom);

    connect(&m_model, &PendingActionsNoticeModel::linesChanged, this, &PendingActionsNotice::follow);
    connect(&m_model, &PendingActionsNoticeModel::shownChanged, this, &PendingActionsNotice::follow);
    connect(m_retry, &QPushButton::clicked, &m_model, &PendingActionsNoticeModel::tryAgain);
    connect(m_showAll, &QPushButton::clicked, this, &PendingActionsNotice::showAll);
    parent->installEventFilter(this);
    // The rows and scroll bars it lies over scroll up above it while it shows; the strips pinned below views rise
    // above it.
    m_covered = new CoveredScrollAreas(this);
    // Those strips move with its top edge: they count as part of the band the pointer holds still.
    m_placement = new EdgeBarPlacement(
        *this, [this] { return wantedGeometry(); }, [this](const QRect &to) { return m_covered->stripsMovedBy(to); });
    hide();
    follow();
    place(true);
}

PendingActionsNotice::~PendingActionsNotice()
{
    delete m_allChanges;
}

void PendingActionsNotice::follow()
{
    const bool shown = m_model.isShown();
    // What a bar that waits for the pointer to leave says once everything is stored.
    messageLabel()->setText(shown ? m_model.shownLines().join(u'\n') + u'\n' + retryingText() : allStoredText());
    // Everything stored: the bar only waits for the pointer to leave, and the keyboard of its press goes home.
    if (!shown)
        keepKeyboard();
    m_retry->setEnabled(shown);
    // Show All goes once every line shows: its keyboard goes to Try Again (with nothing left to store, the bar's
    // keyboard went home above).
    if (m_model.hiddenCount() == 0)
        KeyboardHandOff::handOver(m_showAll, m_retry);
    m_showAll->setVisible(m_model.hiddenCount() > 0);
    updateAllChanges();
    place(false);
}

QRect PendingActionsNotice::wantedGeometry() const
{
    if (!m_model.isShown())
        return {};
    const QRect area = parentWidget()->rect();
    const int height
        = std::min(area.height(), hasHeightForWidth() ? heightForWidth(area.width()) : sizeHint().height());
    return QRect(area.left(), area.bottom() + 1 - height, area.width(), height);
}

void PendingActionsNotice::place(bool evenUnderPointer)
{
    m_placement->place(evenUnderPointer);
}

bool PendingActionsNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place(true);
    return NoticeBar::eventFilter(watched, event);
}

void PendingActionsNotice::showAll()
{
    if (!m_allChanges) {
        auto *box = new QMessageBox(window());
        box->setAttribute(Qt::WA_DeleteOnClose);
        // The main window stays usable: the list only tells.
        box->setWindowModality(Qt::NonModal);
        box->setTextFormat(Qt::PlainText);
        box->setIcon(QMessageBox::Warning);
        box->setObjectName(QStringLiteral("allPendingChanges"));
        //: Title of the window that lists every change not stored yet.
        //% "Changes Not Stored Yet"
        box->setWindowTitle(qtTrId("pendingActions.allTitle"));
        box->setStandardButtons(QMessageBox::Close);
        m_allChanges = box;
        updateAllChanges();
    }
    m_allChanges->show();
    m_allChanges->raise();
    m_allChanges->activateWindow();
}

void PendingActionsNotice::updateAllChanges()
{
    if (!m_allChanges)
        return;
    // It stays open once everything is stored: it never closes under the pointer by itself.
    const bool shown = m_model.isShown();
    m_allChanges->setText(shown ? m_model.lines().join(u'\n') : allStoredText());
    m_allChanges->setInformativeText(shown ? retryingText() : QString());
}

} // namespace Kestrova
