/*
 * Runs a main window's collection CSV export and import over a CollectionExchangeViewModel.
 * showExporter takes the export text first and then opens a window-modal save dialog, whose
 * finished handler writes that text. showImporter opens an open dialog, whose finished handler
 * passes the path to importCSVFile. The view model reports back through isImportingChanged,
 * handled by setImporting, and importFinished, handled by showImportOutcome. m_dialog and m_alert
 * are QPointers to the last dialog and alert; these delete themselves on close, so the pointers
 * turn null.
 */
#include "CollectionFileExchange.h"

#include "Services/Exchange/CSVDocument.h"
#include "ViewModels/CollectionExchangeViewModel.h"
#include "Views/Main/MainWindow.h"

#include <QAction>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace Kestrova {

namespace {

// Proposed as the file name in every save dialog.
const QString kDefaultFileName = QStringLiteral("Kestrova-Inventory.csv");

} // namespace

// As a child of the window, it is deleted along with the window.
CollectionFileExchange::CollectionFileExchange(MainWindow &window, CollectionExchangeViewModel &viewModel)
    : QObject(&window)
    , m_window(window)
    , m_viewModel(viewModel)
{
    connect(&viewModel, &CollectionExchangeViewModel::isImportingChanged, this, &CollectionFileExchange::setImporting);
    connect(&viewModel, &CollectionExchangeViewModel::importFinished, this, &CollectionFileExchange::showImportOutcome);
}

CollectionFileExchange::~CollectionFileExchange() = default;

// These accessors only forward to the view model, so their answers match what the alerts read.
const std::optional<CollectionFileExchange::ImportResult> &CollectionFileExchange::importResult() const
{
    return m_viewModel.importResult();
}

const std::optional<QString> &CollectionFileExchange::importError() const
{
    return m_viewModel.importError();
}

const std::optional<QString> &CollectionFileExchange::exportError() const
{
    return m_viewModel.exportError();
}

bool CollectionFileExchange::isImporting() const
{
    return m_viewModel.isImporting();
}

QString CollectionFileExchange::importResultMessage(const ImportResult &result)
{
    return CollectionExchangeViewModel::importResultMessage(result);
}

QFileDialog *CollectionFileExchange::fileDialog() const
{
    return m_dialog;
}

QFileDialog *CollectionFileExchange::makeDialog(bool save)
{
    // The dialog deletes itself on close and m_dialog then becomes null. open() does not block;
    // the choice arrives through finished.
    auto *dialog = new QFileDialog(&m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setNameFilter(CSVDocument::fileNameFilter());
    if (save) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        // The default suffix adds ".csv" to a typed name that has no suffix.
        dialog->setDefaultSuffix(QStringLiteral("csv"));
        dialog->selectFile(kDefaultFileName);
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
    }
    // Only the newest dialog is tracked. Its visibility is the guard that makes a second command
    // do nothing.
    m_dialog = dialog;
    return dialog;
}

void CollectionFileExchange::showExporter()
{
    // The text is taken when the dialog opens, as the lists are then; lists that cannot be read are told
    // instead of a dialog.
    if (m_dialog && m_dialog->isVisible())
        return;
    const auto text = m_viewModel.exportText();
    // If no text can be read, no dialog opens; showExportError shows the view model's error, if it
    // holds one.
    if (!text) {
        showExportError();
        return;
    }
    QFileDialog *dialog = makeDialog(true);
    // The text is captured by value, so the file receives the lists as they were when the dialog
    // opened. Cancelling, or accepting with no file, writes nothing.
    connect(dialog, &QFileDialog::finished, this, [this, dialog, text = *text](int result) {
        const QStringList files = dialog->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty() && !m_viewModel.writeExport(text, files.first()))
            showExportError();
    });
    dialog->open();
}

void CollectionFileExchange::showImporter()
{
    if (m_dialog && m_dialog->isVisible())
        return;
    QFileDialog *dialog = makeDialog(false);
    connect(dialog, &QFileDialog::finished, this, [this, dialog](int result) {
        const QStringList files = dialog->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty())
            importCSVFile(files.first());
    });
    dialog->open();
}

void CollectionFileExchange::importCSVFile(const QString &path)
{
    // The result comes back through importFinished, and the busy state through isImportingChanged.
    m_viewModel.importFile(path);
}

void CollectionFileExchange::setImporting(bool importing)
{
    // The Import… action is disabled and a busy cursor shown while an import runs. The view
    // model's flag is passed on as importingChanged.
    m_window.importAction()->setEnabled(!importing);
    if (importing)
        m_window.setCursor(Qt::BusyCursor);
    else
        m_window.unsetCursor();
    emit importingChanged(importing);
}

void CollectionFileExchange::showImportOutcome()
{
    // A result takes precedence over an error. If the view model holds neither, no alert appears.
    if (const auto &result = m_viewModel.importResult()) {
        showAlert(QMessageBox::Information, "import.complete.title",
            CollectionExchangeViewModel::importResultMessage(*result),
            &CollectionExchangeViewModel::dismissImportOutcome);
        // The reasons: the first lines in the alert, all of them in its details, where they can be copied.
        const QStringList report = CollectionExchangeViewModel::importReport(*result);
        // An empty report leaves the alert with only the result message.
        if (!report.isEmpty()) {
            m_alert->setInformativeText(CollectionExchangeViewModel::importReportSummary(*result));
            m_alert->setDetailedText(report.join(u'\n'));
        }
    } else if (const auto &error = m_viewModel.importError())
        showAlert(
            QMessageBox::Warning, "import.failed.title", *error, &CollectionExchangeViewModel::dismissImportOutcome);
}

void CollectionFileExchange::showExportError()
{
    // An alert appears only while the view model holds an export error.
    if (const auto &error = m_viewModel.exportError())
        showAlert(
            QMessageBox::Warning, "export.failed.title", *error, &CollectionExchangeViewModel::dismissExportError);
}

void CollectionFileExchange::showAlert(QMessageBox::Icon icon, const char *titleKey, const QString &message,
    void (CollectionExchangeViewModel::*dismiss)())
{
    auto *alert = new QMessageBox(&m_window);
    // Deleted on close, after which m_alert turns null.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->setIcon(icon);
    alert->setWindowTitle(qtTrId(titleKey));
    alert->setTextFormat(Qt::PlainText); // the message may carry texts from the file
    alert->setText(message);
    //% "OK"
    alert->addButton(qtTrId("general.ok"), QMessageBox::AcceptRole);
    // Any way of closing the alert emits finished, which calls the given dismiss member on the
    // view model and clears that outcome.
    connect(alert, &QMessageBox::finished, &m_viewModel, dismiss);
    m_alert = alert;
    alert->open();
    // Emitted after open(), so a receiver gets an alert that is already on screen.
    emit alertShown(alert);
}

} // namespace Kestrova
