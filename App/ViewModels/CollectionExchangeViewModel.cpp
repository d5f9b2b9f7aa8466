/*
 * Serves the collection's CSV exchange. exportText fetches the copies outside the trash and the
 * wishlist from the view context and turns them into text, and writeExport saves that text.
 * importFile reads a file and hands its rows to the import service on the store's pool. Export and
 * import keep separate error slots, merged into one error property in which the import's error
 * wins. Every change to the slots goes through changeOutcome, which emits errorChanged only when
 * the merged text differs. A running import refuses a second one until its outcome returns.
 */
#include "CollectionExchangeViewModel.h"

#include "Foundation/Logging.h"
#include "Models/BrickSet.h"
#include "Models/WishlistItem.h"
#include "Services/Exchange/CSVDocument.h"
#include "Store/Container.h"
#include "Store/Context.h"
#include "Store/KeyPath.h"

#include <QFileInfo>

namespace Kestrova {

using KestrovaCore::unexpected;

CollectionExchangeViewModel::CollectionExchangeViewModel(
    Container &container, ViewModelEnvironment::CatalogProvider catalog, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_catalog(std::move(catalog))
{
}

CollectionExchangeViewModel::~CollectionExchangeViewModel() = default;

// The import error comes first: while both are set, the export error stays hidden until the import
// one is dismissed.
QString CollectionExchangeViewModel::error() const
{
    if (m_importError)
        return *m_importError;
    return m_exportError.value_or(QString());
}

template <typename Change> void CollectionExchangeViewModel::changeOutcome(Change change)
{
    // Compares the visible text before and after, so a change hidden behind the other slot, or a
    // change to the same text, emits nothing.
    const QString before = error();
    change();
    if (const QString after = error(); after != before)
        emit errorChanged(after);
}

KestrovaCore::Expected<QString, QString> CollectionExchangeViewModel::exportText()
{
    Context &view = m_container.viewContext();
    FetchRequest copies = BrickSet::fetchRequest();
    copies.setPredicate(key(QStringLiteral("isTrashed")) == false);
    // Prefetches the catalogSet relationship that the sort key goes through.
    copies.setSortDescriptors({ SortDescriptor(QStringLiteral("catalogSet.setNumber")) });
    copies.setRelationshipsToPrefetch({ QStringLiteral("catalogSet") });
    FetchRequest wishlist = WishlistItem::fetchRequest();
    // The wishlist is listed newest first.
    wishlist.setSortDescriptors({ SortDescriptor(QStringLiteral("dateAdded"), SortDescriptor::Order::descending) });

    // A list that cannot be read fails the export: a file without it would look complete.
    const auto ownedCopies = view.fetch<BrickSet>(copies);
    if (!ownedCopies)
        return exportFailed(ownedCopies.error().userText());
    const auto wishlistItems = view.fetch<WishlistItem>(wishlist);
    if (!wishlistItems)
        return exportFailed(wishlistItems.error().userText());
    // So does a value of them that cannot be read: a file with empty values would look complete too.
    auto text = CSVExportImportService::exportCSV(*ownedCopies, *wishlistItems);
    if (!text)
        return exportFailed(text.error().userText());
    return *text;
}

KestrovaCore::Unexpected<QString> CollectionExchangeViewModel::exportFailed(const QString &description)
{
    qCCritical(Logger::general()).noquote() << QStringLiteral("CSV export failed: %1").arg(description);
    // Every export failure is logged and kept as the export error.
    changeOutcome([&] { m_exportError = description; });
    return unexpected(description);
}

KestrovaCore::Expected<void, QString> CollectionExchangeViewModel::writeExport(const QString &text, const QString &path)
{
    const auto written = CSVDocument(text).write(path);
    if (written) {
        // Only a successful write clears an earlier export error; exportText never clears it.
        changeOutcome([&] { m_exportError.reset(); });
        return {};
    }
    return exportFailed(written.error().description());
}

bool CollectionExchangeViewModel::importFile(const QString &path)
{
    // While an import runs, a second one is refused with false and nothing changes. Otherwise the
    // earlier outcome is cleared before any check.
    if (m_importing)
        return false;
    changeOutcome([&] {
        m_importResult.reset();
        m_importError.reset();
    });
    const QFileInfo file(path);
    std::optional<QString> refused;
    // Starts as an empty document so that the else-if can assign the read result to the same
    // variable.
    KestrovaCore::Expected<CSVDocument, CSVDocument::Error> document = CSVDocument();
    if (!file.exists() || !file.isReadable()) {
        //% "Kestrova cannot open the selected file."
        refused = qtTrId("import.error.fileAccess");
    } else if (document = CSVDocument::read(path); !document) {
        refused = document.error().description();
    }
    if (refused) {
        changeOutcome([&] { m_importError = refused; });
        emit importFinished();
        // A refused file still returns true and emits importFinished, so the caller handles it
        // like a finished import with an error.
        return true;
    }
    // The import runs on the store's pool; the outcome comes back here on the GUI thread.
    setImporting(true);
    // A missing provider and a provider that returns null both pass nullptr to the import.
    CSVExportImportService::startImport(document->csv(), m_container, m_catalog ? m_catalog() : nullptr, this,
        [this](const CSVExportImportService::ImportOutcome &outcome) {
            // importing is cleared before the outcome is set and importFinished is emitted.
            setImporting(false);
            changeOutcome([&] {
                if (outcome)
                    m_importResult = *outcome;
                else
                    m_importError = CSVExportImportService::description(outcome.error());
            });
            emit importFinished();
        });
    return true;
}

void CollectionExchangeViewModel::setImporting(bool importing)
{
    if (importing == m_importing)
        return;
    m_importing = importing;
    emit isImportingChanged(importing);
}

void CollectionExchangeViewModel::dismissImportOutcome()
{
    changeOutcome([&] {
        m_importResult.reset();
        m_importError.reset();
    });
}

void CollectionExchangeViewModel::dismissExportError()
{
    changeOutcome([&] { m_exportError.reset(); });
}

QString CollectionExchangeViewModel::importResultMessage(const ImportResult &result)
{
    // Counts are written as plain digits (%n, not %Ln); the string catalog picks the plural form.
    QStringList parts;
    // Only nonzero counts add a part. For example, created 2 with one error gives the sets-added
    // part and the rows-skipped part, joined by a comma and ending with a period.
    if (result.created >= 1)
        //% "%n set(s) added"
        parts.append(qtTrId("import.result.setsAdded", result.created));
    if (result.updated >= 1)
        //% "%n set(s) updated"
        parts.append(qtTrId("import.result.setsUpdated", result.updated));
    if (result.wishlistAdded >= 1)
        //% "%n wishlist item(s) added"
        parts.append(qtTrId("import.result.wishlistAdded", result.wishlistAdded));
    if (!result.errors.isEmpty())
        //% "%n row(s) skipped"
        parts.append(qtTrId("import.result.rowsSkipped", int(result.errors.size())));
    if (!result.valueNotes.isEmpty())
        //% "%n value(s) dropped or doubtful"
        parts.append(qtTrId("import.result.valueNotes", int(result.valueNotes.size())));
    if (parts.isEmpty())
        //% "No changes were made."
        return qtTrId("import.result.noChanges");
    return parts.join(QStringLiteral(", ")) + u'.';
}

QStringList CollectionExchangeViewModel::importReport(const ImportResult &result)
{
    // Errors come first, then value notes, each in the order the result holds them.
    return result.errors + result.valueNotes;
}

QString CollectionExchangeViewModel::importReportSummary(const ImportResult &result)
{
    const QStringList report = importReport(result);
    if (report.isEmpty())
        return {};
    // At most reportLinesShown lines are shown. For example, if that were 5 and the report had 8
    // lines, five lines appear plus one line telling of 3 more.
    QStringList shown = report.first(std::min<qsizetype>(report.size(), reportLinesShown));
    if (report.size() > reportLinesShown)
        //% "…and %n more (see Show Details)."
        shown.append(qtTrId("import.result.moreLines", int(report.size() - reportLinesShown)));
    return shown.join(u'\n');
}

} // namespace Kestrova
