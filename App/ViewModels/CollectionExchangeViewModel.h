#pragma once

#include "Services/Exchange/CSVExportImportService.h"
#include "ViewModels/ViewModelEnvironment.h"

#include <KestrovaCore/Expected.h>

#include <QObject>
#include <QString>

#include <optional>

namespace Kestrova {

class Container;

// The collection CSV file exchange of one main window: what its File menu's Export… and Import… do once the
// user picked a file. The window's file dialogs and alerts bind to it.
//
// Export: exportText() reads the window's lists as they are now (the copies not in the trash by set number,
// then the wishlist, newest first) from the container's view context; writeExport() stores a text in a
// file as UTF-8 in one piece. Import: importFile() reads one file as strict UTF-8 and imports it in a
// background context of the container on the store's pool; isImporting is true until the outcome is back
// on the GUI thread, and one import runs at a time.
//
// Every outcome stays until it is dismissed: the import's result (importResult) or failure (importError),
// and the export's failure (exportError); `error` is the failure shown, the import's before the export's.
// A failed export is also logged under "general" as "CSV export failed: <error>". Texts of the file reach
// the error texts, so a view shows them as plain text.
//
// GUI thread only; the container must outlive it.
class CollectionExchangeViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isImporting READ isImporting NOTIFY isImportingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    using ImportResult = CSVExportImportService::ImportResult;

    // `catalog` gives the catalog reader for the import's set lookups at each import (none: no lookups).
    CollectionExchangeViewModel(
        Container &container, ViewModelEnvironment::CatalogProvider catalog, QObject *parent = nullptr);
    ~CollectionExchangeViewModel() override;

    // The export text of the window's lists as they are now, or the text of the read that failed (then
    // also the exportError).
    KestrovaCore::Expected<QString, QString> exportText();
    // Writes `text` to the file at `path`; a failure is the exportError too.
    KestrovaCore::Expected<void, QString> writeExport(const QString &text, const QString &path);

    // Starts the import of one file and returns true; false (nothing changes) while an import runs. A file
    // that cannot be read or is not UTF-8 fails at once. Either way importFinished() tells the outcome.
    bool importFile(const QString &path);
    bool isImporting() const { return m_importing; }

    const std::optional<ImportResult> &importResult() const { return m_importResult; }
    const std::optional<QString> &importError() const { return m_importError; }
    const std::optional<QString> &exportError() const { return m_exportError; }
    QString error() const;

    // The user saw the outcome: clears it.
    void dismissImportOutcome();
    void dismissExportError();

    // "3 <setsAdded>, 2 <wishlistAdded>, 1 <rowsSkipped>." from the nonzero counts, or the
    // "import.result.noChanges" text.
    static QString importResultMessage(const ImportResult &result);
    // Every skipped line, then every dropped or doubtful value, one message each with its line number.
    static QStringList importReport(const ImportResult &result);
    // The first reportLinesShown lines of the report, one per line, and how many more there are; empty
    // when there is nothing to report.
    static QString importReportSummary(const ImportResult &result);
    static constexpr int reportLinesShown = 20;

signals:
    void isImportingChanged(bool importing);
    void errorChanged(const QString &error);
    // An import ended: importResult or importError holds its outcome.
    void importFinished();

private:
    void setImporting(bool importing);
    // Logs the failed export and keeps it as the exportError.
    KestrovaCore::Unexpected<QString> exportFailed(const QString &description);
    // Runs `change` and announces `error` when it changed.
    template <typename Change> void changeOutcome(Change change);

    Container &m_container;
    ViewModelEnvironment::CatalogProvider m_catalog;
    std::optional<ImportResult> m_importResult;
    std::optional<QString> m_importError;
    std::optional<QString> m_exportError;
    bool m_importing = false;
};

} // namespace Kestrova
