/*
 * Builds the cache tab's four sections in the constructor and wires each button either straight to
 * a CacheSettingsViewModel slot or to one of the tab's own dialogs. The catalog section is redrawn
 * by showCatalog, which rereads the model's whole state each time the catalog state, the check
 * result or the stopping flag changes and each time the tab is shown. showCatalog then picks the
 * working or the idle page through showActions, which keeps keyboard focus on the section while
 * the pages swap. The reset confirmation, the save dialog and the alert are window-modal, delete
 * themselves on close and are held in guarded pointers. A second press while the confirmation or
 * the save dialog is open does nothing, and a new alert replaces the old one. The export that
 * comes before a reset reopens the confirmation through requestReset only once the file has been
 * written.
 */
#include "CacheSettingsTab.h"

#include "Views/Common/FixedLinesLabel.h"
#include "Views/Common/LinkOpener.h"
#include "Views/Common/PlainLabel.h"
#include "Views/Common/SymbolView.h"
#include "Views/Common/ViewStyle.h"

#include <Services/Exchange/CSVDocument.h>
#include <Services/Images/ImageCacheService.h>
#include <ViewModels/SettingsViewModel.h>

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Kestrova {

namespace {

// A row: a text on the left, flexible space, and a dimmed value on the right.
QWidget *valueRow(const QString &text, QLabel *value)
{
    // The row has no parent here; the layout it is added to takes it over.
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PlainLabel(text));
    layout->addStretch();
    // The value label is dimmed here, so each caller passes a plain label and gets the dimmed look
    // without styling it itself.
    ViewStyle::dimText(value);
    layout->addWidget(value);
    return row;
}

// The lines a build's failure and a check's notice may take; they keep this room while empty.
constexpr int failureLines = 2;
constexpr int noticeLines = 2;

// A page of the catalog section's actions: its items top to bottom, kept at the top.
QVBoxLayout *pageLayout(QWidget *page)
{
    // Zero margins line a page's items up with the database row above, whichever page the stack
    // shows.
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

// The object name lets the button be looked up by name.
QPushButton *button(const QString &text, const char *name)
{
    auto *b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

CacheSettingsTab::CacheSettingsTab(std::unique_ptr<SettingsViewModel> sizeText,
    std::unique_ptr<CacheSettingsViewModel> model, QString dataFolder, QWidget *parent)
    : QWidget(parent)
    , m_settings(std::move(sizeText))
    , m_model(std::move(model))
    , m_dataFolder(std::move(dataFolder))
{
    setObjectName(QStringLiteral("cacheSettingsTab"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(
        ViewStyle::standardMargin, ViewStyle::standardMargin, ViewStyle::standardMargin, ViewStyle::standardMargin);

    // The catalog database.
    //% "Rebrickable Catalog"
    auto *catalog = new QGroupBox(qtTrId("settings.cache.rebrickableCatalog"));
    auto *catalogLayout = new QVBoxLayout(catalog);
    m_database = new PlainLabel;
    m_database->setObjectName(QStringLiteral("databaseLabel"));
    //% "Database"
    catalogLayout->addWidget(valueRow(qtTrId("settings.cache.database"), m_database));
    // What a running check or build shows and what the section shows otherwise take turns in one place, as
    // high as the higher of the two, and each line of the latter keeps its room while empty: the buttons stay
    // where they are as a failure or a notice comes and goes.
    m_actions = new QStackedWidget;
    // The member starts out bound to null in the header; it is rebound here, once the stack exists
    // and before showCatalog first calls showActions.
    m_actionsKeyboard = KeyboardHandOff(m_actions);
    m_actions->setObjectName(QStringLiteral("catalogActions"));
    m_working = new QWidget;
    auto *workingLayout = pageLayout(m_working);
    m_progress = new QProgressBar;
    // A thousand steps carry the model's fractional progress; showCatalog maps 0.4567 to 457.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    workingLayout->addWidget(m_progress);
    m_status = new PlainLabel;
    m_status->setObjectName(QStringLiteral("statusLabel"));
    m_status->setFont(ViewStyle::callout());
    workingLayout->addWidget(m_status);
    //% "Cancel"
    m_cancel = button(qtTrId("settings.cache.cancel"), "cancelButton");
    // Leading alignment keeps the button at its natural width instead of stretching it across the
    // section.
    workingLayout->addWidget(m_cancel, 0, Qt::AlignLeading);
    workingLayout->addStretch();
    // The working page goes in first, so the stack shows it until the constructor's closing
    // showCatalog picks the right page.
    m_actions->addWidget(m_working);

    m_idle = new QWidget;
    auto *idleLayout = pageLayout(m_idle);
    m_failure = new FixedLinesLabel(failureLines);
    m_failure->setObjectName(QStringLiteral("failureLabel"));
    m_failure->setFont(ViewStyle::callout());
    ViewStyle::setTextColor(m_failure, ViewStyle::red());
    idleLayout->addWidget(m_failure);

    m_upToDate = new QWidget;
    m_upToDate->setObjectName(QStringLiteral("upToDateRow"));
    auto *upToDateLayout = new QHBoxLayout(m_upToDate);
    upToDateLayout->setContentsMargins(0, 0, 0, 0);
    auto *check = new SymbolView(QStringLiteral("checkmark.circle.fill"), 14);
    check->setColor(ViewStyle::green());
    upToDateLayout->addWidget(check);
    //% "The catalog is up to date."
    auto *upToDateText = new PlainLabel(qtTrId("settings.cache.upToDate"));
    ViewStyle::dimText(upToDateText);
    upToDateLayout->addWidget(upToDateText);
    upToDateLayout->addStretch();
    m_notice = new FixedLinesLabel(noticeLines);
    m_notice->setObjectName(QStringLiteral("catalogNoticeLabel"));
    ViewStyle::dimText(m_notice);
    // The up-to-date row and a notice are never shown together: they share one place.
    auto *report = new QGridLayout;
    report->setContentsMargins(0, 0, 0, 0);
    report->addWidget(m_upToDate, 0, 0, Qt::AlignTop);
    report->addWidget(m_notice, 0, 0, Qt::AlignTop);
    // Keeping the hidden row's size holds the shared cell at the row's height even while neither
    // the row nor a notice shows.
    QSizePolicy kept = m_upToDate->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    m_upToDate->setSizePolicy(kept);
    idleLayout->addLayout(report);

    auto *buttons = new QWidget;
    auto *buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    //% "Check for Updates"
    m_check = button(qtTrId("settings.cache.checkForUpdates"), "checkButton");
    //% "Rebuild Database"
    m_rebuild = button(qtTrId("settings.cache.rebuildDatabase"), "rebuildButton");
    buttonsLayout->addWidget(m_check);
    buttonsLayout->addWidget(m_rebuild);
    buttonsLayout->addStretch();
    idleLayout->addWidget(buttons);
    // The stretch keeps the idle page's items at the top when the working page makes the stack
    // taller.
    idleLayout->addStretch();
    m_actions->addWidget(m_idle);
    catalogLayout->addWidget(m_actions);
    layout->addWidget(catalog);

    // The image cache.
    //% "Image Cache"
    auto *images = new QGroupBox(qtTrId("settings.cache.imageCache"));
    auto *imagesLayout = new QVBoxLayout(images);
    // The label starts with the view model's current text; every later size arrives through
    // imageCacheSizeChanged, connected below.
    m_diskUsage = new PlainLabel(m_settings->imageCacheSize());
    m_diskUsage->setObjectName(QStringLiteral("diskUsageLabel"));
    //% "Disk usage"
    imagesLayout->addWidget(valueRow(qtTrId("settings.cache.diskUsage"), m_diskUsage));
    //% "Clear Image Cache"
    m_clearImages = button(qtTrId("settings.cache.clearImageCache"), "clearImagesButton");
    imagesLayout->addWidget(m_clearImages, 0, Qt::AlignLeading);
    layout->addWidget(images);

    // The data folder.
    //% "Storage"
    auto *storage = new QGroupBox(qtTrId("settings.cache.storage"));
    auto *storageLayout = new QVBoxLayout(storage);
    //% "Show Data Folder"
    m_showFolder = button(qtTrId("settings.cache.showInFinder"), "showFolderButton");
    storageLayout->addWidget(m_showFolder, 0, Qt::AlignLeading);
    layout->addWidget(storage);

    // The data.
    //% "Data"
    auto *data = new QGroupBox(qtTrId("settings.cache.data"));
    auto *dataLayout = new QVBoxLayout(data);
    //% "Refresh All Prices"
    m_refreshPrices = button(qtTrId("settings.cache.refreshAllPrices"), "refreshPricesButton");
    //% "Export Data…"
    m_export = button(qtTrId("settings.cache.exportData"), "exportButton");
    //% "Reset Collection…"
    m_reset = button(qtTrId("settings.cache.resetCollection"), "resetButton");
    //% "Deletes every owned set and the wishlist. The catalog, prices and settings stay."
    m_reset->setToolTip(qtTrId("settings.cache.resetCollectionHelp"));
    for (QPushButton *b : { m_refreshPrices, m_export, m_reset })
        dataLayout->addWidget(b, 0, Qt::AlignLeading);
    m_dataStatus = new PlainLabel;
    m_dataStatus->setObjectName(QStringLiteral("dataStatusLabel"));
    m_dataStatus->setWordWrap(true);
    // Plain text shows a status literally even when it contains markup characters, and mouse
    // selection lets the collector copy it.
    m_dataStatus->setTextFormat(Qt::PlainText);
    m_dataStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The label stays hidden until the model reports a non-empty status, so an empty status leaves
    // no blank line.
    m_dataStatus->hide();
    ViewStyle::dimText(m_dataStatus);
    dataLayout->addWidget(m_dataStatus);
    layout->addWidget(data);
    layout->addStretch();

    // These buttons act only on the model; what their actions change comes back through the
    // model's signals connected below.
    connect(m_cancel, &QPushButton::clicked, m_model.get(), &CacheSettingsViewModel::cancelUpdate);
    connect(m_check, &QPushButton::clicked, m_model.get(), &CacheSettingsViewModel::checkForUpdates);
    connect(m_rebuild, &QPushButton::clicked, m_model.get(), &CacheSettingsViewModel::rebuildDatabase);
    connect(m_clearImages, &QPushButton::clicked, m_model.get(), &CacheSettingsViewModel::clearImageCache);
    connect(m_refreshPrices, &QPushButton::clicked, m_model.get(), &CacheSettingsViewModel::refreshAllPrices);
    connect(m_showFolder, &QPushButton::clicked, this, [this] { LinkOpener::openFolderOrTell(this, m_dataFolder); });
    // False: a plain export, with no confirmation afterwards.
    connect(m_export, &QPushButton::clicked, this, [this] { exportData(false); });
    connect(m_reset, &QPushButton::clicked, this, &CacheSettingsTab::requestReset);

    // All three signals lead to showCatalog, which rereads everything, so their order and number
    // do not matter.
    connect(m_model.get(), &CacheSettingsViewModel::catalogStateChanged, this, &CacheSettingsTab::showCatalog);
    connect(m_model.get(), &CacheSettingsViewModel::updateCheckResultChanged, this, &CacheSettingsTab::showCatalog);
    connect(m_model.get(), &CacheSettingsViewModel::stoppingChanged, this, &CacheSettingsTab::showCatalog);
    connect(m_settings.get(), &SettingsViewModel::imageCacheSizeChanged, m_diskUsage, &QLabel::setText);
    connect(m_model.get(), &CacheSettingsViewModel::dataStatusChanged, this, [this](const QString &status) {
        m_dataStatus->setText(status);
        // An empty status hides the label again.
        m_dataStatus->setVisible(!status.isEmpty());
    });
    connect(m_model.get(), &CacheSettingsViewModel::resetFinished, this, [this](const QString &error) {
        // An empty error means the reset went through, and nothing is shown.
        if (!error.isEmpty())
            //% "The Collection Could Not Be Reset"
            showAlert(qtTrId("settings.cache.resetFailed"), error);
    });
    // Fills the section from the model's current state before any signal has arrived.
    showCatalog();
}

CacheSettingsTab::~CacheSettingsTab() = default;

void CacheSettingsTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    showCatalog();
    // The cache is measured again on every show, so the disk usage follows any change made while
    // the tab was hidden.
    m_model->measureImageCache();
}

void CacheSettingsTab::showCatalog()
{
    const CatalogDatabaseService::State state = m_model->catalogState();
    using Kind = CatalogDatabaseService::State::Kind;
    const bool working = state.kind == Kind::working;
    m_database->setText(m_model->databaseText());
    m_failure->setVisible(state.kind == Kind::failed);
    // Clearing the text when the state is not a failure keeps an old message from coming back with
    // the next failure's layout.
    m_failure->setText(state.kind == Kind::failed ? state.message : QString());
    // The progress is clamped before scaling: 1.2 gives 1000, -0.1 gives 0, and 0.3333 gives 333.
    m_progress->setValue(qRound(qBound(0.0, state.progress, 1.0) * 1000));
    m_status->setText(state.status);
    const bool stopping = m_model->isStopping();
    // Once stopping, the button is disabled and says so until the model clears the flag, and
    // stoppingChanged brings the tab back here.
    m_cancel->setEnabled(!stopping);
    //% "Stopping…"
    m_cancel->setText(stopping ? qtTrId("settings.cache.stopping") : qtTrId("settings.cache.cancel"));
    // Both report lines stay hidden while a check or build runs.
    m_upToDate->setVisible(!working && m_model->showsUpToDate());
    m_notice->setText(m_model->catalogNotice());
    m_notice->setVisible(!working && !m_model->catalogNotice().isEmpty());
    // The page switches last, after its labels and buttons already show the new state.
    showActions(working ? m_working : m_idle);
}

void CacheSettingsTab::showActions(QWidget *page)
{
    // Staying on the same page leaves focus alone, so the frequent progress updates do not disturb
    // it.
    if (m_actions->currentWidget() == page)
        return;
    // The keyboard does not pass to another action as the pressed button goes: it waits on the section while
    // the check or build runs, and goes back to that button when the buttons come back.
    const bool left = m_actionsKeyboard.wait(m_actions->currentWidget());
    m_actions->setCurrentWidget(page);
    if (!left)
        m_actionsKeyboard.resume();
}

void CacheSettingsTab::requestReset()
{
    // Only one confirmation at a time: the guarded pointer becomes null once the box closes and
    // deletes itself.
    if (m_confirmation)
        return;
    auto *box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, and the collector's answer is handled in the finished handler below.
    box->setWindowModality(Qt::WindowModal);
    box->setTextFormat(Qt::PlainText);
    box->setIcon(QMessageBox::Warning);
    //% "Reset the Collection?"
    box->setText(qtTrId("settings.cache.resetConfirmTitle"));
    //% "Every owned set, its part counts and the wishlist are deleted. This cannot be undone."
    box->setInformativeText(qtTrId("settings.cache.resetConfirmMessage"));
    // The names from the header let each choice's button be found by name.
    QPushButton *reset = box->addButton(qtTrId("settings.cache.resetCollection"), QMessageBox::DestructiveRole);
    reset->setObjectName(QString::fromLatin1(resetChoice));
    //% "Export Data First…"
    QPushButton *exportFirst = box->addButton(qtTrId("settings.cache.exportDataFirst"), QMessageBox::ActionRole);
    exportFirst->setObjectName(QString::fromLatin1(exportFirstChoice));
    box->addButton(QMessageBox::Cancel);
    // Cancel is the default, so Return alone never resets the collection.
    box->setDefaultButton(QMessageBox::Cancel);
    connect(box, &QMessageBox::finished, this, [this, box, reset, exportFirst] {
        QAbstractButton *chosen = box->clickedButton();
        // The box finishes however it closes; Cancel, Escape and any other way out match neither
        // button and change nothing.
        if (chosen == reset)
            m_model->resetCollection();
        else if (chosen == exportFirst)
            exportData(true);
    });
    m_confirmation = box;
    box->open();
}

void CacheSettingsTab::exportData(bool thenConfirmReset)
{
    // Only one save dialog at a time, for a plain export and for an export before a reset alike.
    if (m_exportDialog)
        return;
    auto *dialog = new QFileDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(CSVDocument::fileNameFilter());
    dialog->setDefaultSuffix(QStringLiteral("csv"));
    // The dialog proposes the model's file name, and the default suffix adds ".csv" to a name
    // typed without one.
    dialog->selectFile(CacheSettingsViewModel::exportFileName);
    connect(dialog, &QFileDialog::finished, this, [this, dialog, thenConfirmReset](int result) {
        const QStringList files = dialog->selectedFiles();
        // A cancelled dialog or no file chosen ends the chain, so an export before a reset that
        // never happened brings no confirmation back.
        if (result != QDialog::Accepted || files.isEmpty())
            return;
        // A failed export shows its reason and does not reopen the confirmation, so a reset only
        // ever follows a written file.
        if (auto exported = m_model->exportData(files.first()); !exported)
            //% "The Export Failed"
            showAlert(qtTrId("settings.cache.exportFailed"), exported.error());
        else if (thenConfirmReset)
            requestReset();
    });
    m_exportDialog = dialog;
    dialog->open();
}

void CacheSettingsTab::showAlert(const QString &title, const QString &message)
{
    // Any earlier alert is closed first, so only the newest one stays open.
    if (m_alert)
        m_alert->close();
    auto *box = new QMessageBox(QMessageBox::Warning, title, message, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setTextFormat(Qt::PlainText);
    // The title becomes the bold main text and the reason the informative text below it; plain
    // text shows the reason literally.
    box->setText(title);
    box->setInformativeText(message);
    m_alert = box;
    box->open();
    // The signal hands out the open box, so that whatever is connected to it can reach the alert.
    emit alertShown(box);
}

} // namespace Kestrova
