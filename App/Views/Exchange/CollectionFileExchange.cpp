#include "CollectionFileExchange.h"

#include "Foundation/Logging.h"
#include "Models/BrickSet.h"
#include "Models/WishlistItem.h"
#include "Services/Exchange/CSVDocument.h"
#include "Store/Container.h"
#include "Store/Context.h"
#include "Store/KeyPath.h"
#include "Views/Main/MainWindow.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace Kestrova {

namespace {

const QString kDefaultFileName = QStringLiteral("Kestrova-Inventory.csv");

template <typename T> QList<T *> fetchOrEmpty(Context &context, FetchRequest request)
{
    auto objects = context.fetch<T>(request);
    return objects ? *objects : QList<T *>();
}

} // namespace

CollectionFileExchange::CollectionFileExchange(MainWindow &window, Container &container, CatalogProvider catalog)
    : QObject(&window)
    , m_window(window)
    , m_container(container)
    , m_catalog(std::move(catalog))
{
    connect(&window, &MainWindow::showingExporterChanged, this, [this](bool showing) {
        if (showing)
            showExporter();
    });
    connect(&window, &MainWindow::showingImporterChanged, this, [this](bool showing) {
        if (showing)
            showImporter();
    });
}

CollectionFileExchange::~CollectionFileExchange() = default;

QFileDialog *CollectionFileExchange::fileDialog() const
{
    return m_dialog;
}

QString CollectionFileExchange::exportText() const
{
    Context &view = m_container.viewContext();
    FetchRequest copies = BrickSet::fetchRequest();
    copies.setPredicate(key(QStringLiteral("isTrashed")) == false);
    copies.setSortDescriptors({ SortDescriptor(QStringLiteral("catalogSet.setNumber")) });
    copies.setRelationshipsToPrefetch({ QStringLiteral("catalogSet") });
    FetchRequest wishlist = WishlistItem::fetchRequest();
    wishlist.setSortDescriptors({ SortDescriptor(QStringLiteral("dateAdded"), SortDescriptor::Order::descending) });
    return CSVExportImportService::exportCSV(
        fetchOrEmpty<BrickSet>(view, copies), fetchOrEmpty<WishlistItem>(view, wishlist));
}

QFileDialog *CollectionFileExchange::makeDialog(bool save)
{
    auto *dialog = new QFileDialog(&m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setNameFilter(CSVDocument::fileNameFilter());
    if (save) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setDefaultSuffix(QStringLiteral("csv"));
        dialog->selectFile(kDefaultFileName);
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
    }
    m_dialog = dialog;
    return dialog;
}

void CollectionFileExchange::showExporter()
{
    // The text is taken when the dialog opens, as the lists are then.
    const CSVDocument document(exportText());
    QFileDialog *dialog = makeDialog(true);
    connect(dialog, &QFileDialog::finished, this, [this, dialog, document](int result) {
        const QStringList files = dialog->selectedFiles();
        m_window.setShowingExporter(false);
        if (result == QDialog::Accepted && !files.isEmpty())
            writeExport(document, files.first());
    });
    dialog->open();
}

void CollectionFileExchange::showImporter()
{
    QFileDialog *dialog = makeDialog(false);
    connect(dialog, &QFileDialog::finished, this, [this, dialog](int result) {
        const QStringList files = dialog->selectedFiles();
        m_window.setShowingImporter(false);
        if (result == QDialog::Accepted && !files.isEmpty())
            importCSVFile(files.first());
    });
    dialog->open();
}

void CollectionFileExchange::writeExport(const CSVDocument &document, const QString &path)
{
    auto written = document.write(path);
    if (written)
        return;
    const QString description = written.error().description();
    qCCritical(Logger::general()).noquote() << QStringLiteral("CSV export failed: %1").arg(description);
    m_exportError = description;
    showAlert(QMessageBox::Warning, "export.failed.title", description, &CollectionFileExchange::clearExportError);
}

void CollectionFileExchange::importCSVFile(const QString &path)
{
    if (m_importing)
        return;
    m_importResult.reset();
    m_importError.reset();
    const QFileInfo file(path);
    if (!file.exists() || !file.isReadable()) {
        m_importError = qtTrId("import.error.fileAccess");
    } else if (auto document = CSVDocument::read(path); !document) {
        m_importError = document.error().description();
    } else {
        // The import runs on the store's pool; the window stays responsive and shows it is busy until the
        // outcome comes back here.
        setImporting(true);
        CSVExportImportService::startImport(document->csv(), m_container, m_catalog(), this,
            [this](const CSVExportImportService::ImportOutcome &outcome) {
                setImporting(false);
                if (outcome)
                    m_importResult = *outcome;
                else
                    m_importError = CSVExportImportService::description(outcome.error());
                showImportOutcome();
            });
        return;
    }
    showImportOutcome();
}

void CollectionFileExchange::setImporting(bool importing)
{
    if (importing == m_importing)
        return;
    m_importing = importing;
    m_window.importAction()->setEnabled(!importing);
    if (importing)
        m_window.setCursor(Qt::BusyCursor);
    else
        m_window.unsetCursor();
    emit importingChanged(importing);
}

void CollectionFileExchange::showImportOutcome()
{
    if (m_importResult)
        showAlert(QMessageBox::Information, "import.complete.title", importResultMessage(*m_importResult),
            &CollectionFileExchange::clearImportResult);
    else if (m_importError)
        showAlert(
            QMessageBox::Warning, "import.failed.title", *m_importError, &CollectionFileExchange::clearImportError);
}

void CollectionFileExchange::showAlert(
    QMessageBox::Icon icon, const char *titleKey, const QString &message, void (CollectionFileExchange::*clear)())
{
    auto *alert = new QMessageBox(&m_window);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->setIcon(icon);
    alert->setWindowTitle(qtTrId(titleKey));
    alert->setTextFormat(Qt::PlainText); // the message may carry texts from the file
    alert->setText(message);
    alert->addButton(qtTrId("general.ok"), QMessageBox::AcceptRole);
    connect(alert, &QMessageBox::finished, this, [this, clear] { (this->*clear)(); });
    m_alert = alert;
    alert->open();
    emit alertShown(alert);
}

QString CollectionFileExchange::importResultMessage(const CSVExportImportService::ImportResult &result)
{
    // Counts are written as plain digits (%n, not %Ln); the string catalog picks the plural form.
    QStringList parts;
    if (result.created >= 1)
        //% "%n set(s) added"
        parts.append(qtTrId("import.result.setsAdded", result.created));
    if (result.updated >= 1)
        //% "%n set(s) updated"
        parts.append(qtTrId("import.result.setsUpdated", result.updated));
    if (!result.errors.isEmpty())
        //% "%n row(s) skipped"
        parts.append(qtTrId("import.result.rowsSkipped", int(result.errors.size())));
    if (parts.isEmpty())
        return qtTrId("import.result.noChanges");
    return parts.join(QStringLiteral(", ")) + u'.';
}

} // namespace Kestrova
