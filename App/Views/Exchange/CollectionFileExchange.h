#pragma once

#include "Services/Exchange/CSVExportImportService.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QFileDialog;

namespace Kestrova {

class CSVDocument;
class Container;
class MainWindow;
class RebrickableCatalog;

// The collection CSV file exchange of one main window. It follows the window's two flags that the File
// menu's Export… and Import… commands set: while showingExporter is true it shows a save dialog for the
// text of the window's lists (the copies not in the trash by set number, then the wishlist, newest
// first), proposing "Kestrova-Inventory.csv"; while showingImporter is true an open dialog for one CSV
// file, which is read as strict UTF-8 and imported in a background context of the container while the
// GUI thread waits. Closing a dialog sets its flag back to false.
//
// Outcomes are told in one window-modal alert at a time, titled by a key, its message as plain text,
// with one button, "general.ok": the import result ("import.complete.title"), a failed import
// ("import.failed.title") or a failed export write ("export.failed.title", also logged under "general"
// as "CSV export failed: <error>"). Dismissing an alert in any way clears its state.
//
// GUI thread only. A child of the window; the container must outlive it.
class CollectionFileExchange : public QObject
{
    Q_OBJECT

public:
    using CatalogProvider = std::function<std::shared_ptr<RebrickableCatalog>()>;

    // `catalog` gives the catalog reader for the import's set lookups at each import (none: no lookups).
    CollectionFileExchange(MainWindow &window, Container &container, CatalogProvider catalog);
    ~CollectionFileExchange() override;

    const std::optional<CSVExportImportService::ImportResult> &importResult() const { return m_importResult; }
    const std::optional<QString> &importError() const { return m_importError; }
    const std::optional<QString> &exportError() const { return m_exportError; }

    // The open save or open dialog, or null.
    QFileDialog *fileDialog() const;
    // The alert shown, or null.
    QMessageBox *alert() const { return m_alert; }

    // The export text of the window's lists as they are now.
    QString exportText() const;
    // Reads and imports one file and shows the outcome.
    void importCSVFile(const QString &path);

    // "3 <setsAdded>, 1 <rowsSkipped>." from the nonzero counts, or the "import.result.noChanges" text.
    static QString importResultMessage(const CSVExportImportService::ImportResult &result);

signals:
    // An alert came on screen (tests answer it).
    void alertShown(QMessageBox *alert);

private:
    void showExporter();
    void showImporter();
    QFileDialog *makeDialog(bool save);
    void writeExport(const CSVDocument &document, const QString &path);
    void showAlert(
        QMessageBox::Icon icon, const char *titleKey, const QString &message, void (CollectionFileExchange::*clear)());
    void clearImportResult() { m_importResult.reset(); }
    void clearImportError() { m_importError.reset(); }
    void clearExportError() { m_exportError.reset(); }

    MainWindow &m_window;
    Container &m_container;
    CatalogProvider m_catalog;
    QPointer<QFileDialog> m_dialog;
    QPointer<QMessageBox> m_alert;
    std::optional<CSVExportImportService::ImportResult> m_importResult;
    std::optional<QString> m_importError;
    std::optional<QString> m_exportError;
};

} // namespace Kestrova
