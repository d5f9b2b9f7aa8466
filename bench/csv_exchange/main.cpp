// Measures the collection CSV exchange on a large collection in a store file in a temporary folder:
//   export          exportCSV over 40,000 owned copies (8,000 catalog sets) and 1,000 wishlist items that are
//                   already fetched as the windows fetch them (each copy's catalog set prefetched), plus writing
//                   the file; target 0.3 s
//   import (new)    reading that file into an empty store: every copy, catalog set and wishlist item created;
//                   target 1 s
//   import (again)  reading it back into the store it came from: every copy found and updated, nothing changed
//   read (clean)    cutting 10 MB of the file's lines into records and fields as the import reads them, every
//                   note quoted with a comma, quotes and a line break in it
//   read (stray)    the same for 10 MB whose every line holds a note typed with a quote that never closes on
//                   its line (each line is reported, none merged); target at most twice the clean figure
// Imports run as the main window runs them: in a background context, the outcome handed back to the main
// thread's event loop.
// Each figure is the median of several runs. Measure on a Release build.

#include <Models/BrickSet.h>
#include <Models/CatalogSet.h>
#include <Models/CollectionModel.h>
#include <Models/WishlistItem.h>
#include <Services/Exchange/CSVDocument.h>
#include <Services/Exchange/CSVExportImportService.h>
#include <Store/Container.h>
#include <Store/Context.h>
#include <Store/SortDescriptor.h>

#include <KestrovaCore/CSVCodec.h>
#include <KestrovaCore/CSVSyntax.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace Kestrova;
using KestrovaCore::Decimal;
namespace CSVCodec = KestrovaCore::CSVCodec;
namespace CSVSyntax = KestrovaCore::CSVSyntax;

namespace {

constexpr int kSets = 8000;
constexpr int kCopies = 40000;
constexpr int kWishlist = 1000;
constexpr int kRuns = 5;
constexpr int kRows = kCopies + kWishlist;
constexpr std::size_t kReadBytes = 10'000'000;

std::unique_ptr<Container> openStore(const QString &path)
{
    auto container = Container::open(CollectionModel::model(), path);
    if (!container)
        qFatal("cannot open store: %s", qPrintable(container.error().description()));
    return std::move(*container);
}

// A collection with every column of the file in use.
void fill(Context &context)
{
    const QDateTime base = QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC);
    std::vector<CatalogSet *> sets;
    for (int i = 0; i < kSets; ++i) {
        auto *set = context.insert<CatalogSet>();
        set->setSetNumber(QStringLiteral("%1-1").arg(10000 + i));
        set->setName(QStringLiteral("Set, number %1").arg(i));
        set->setThemeName(QStringLiteral("Theme %1").arg(i % 50));
        set->setYear(qint16(1990 + i % 30));
        set->setPieceCount(100 + i);
        set->setImageURL(QStringLiteral("https://img.example/sets/%1.jpg").arg(i));
        set->setDateLastAvailable(QDateTime(QDate(2020, 1 + i % 12, 1), QTime(0, 0), Qt::LocalTime));
        sets.push_back(set);
    }
    for (int i = 0; i < kCopies; ++i) {
        auto *copy = context.insert<BrickSet>();
        copy->setId(QUuid::createUuid());
        copy->setCatalogSet(sets[size_t(i % kSets)]);
        copy->setDateAdded(base.addSecs(i * 60));
        copy->setIsFavorite(i % 3 == 0);
        copy->setRating(qint16(i % 6));
        copy->setNotes(QStringLiteral("Bought at the \"spring\" fair,\nbox dented %1").arg(i));
        copy->setAcquisitionType(QStringLiteral("purchased"));
        copy->setAcquisitionDate(base.addDays(i % 365));
        copy->setAcquisitionSource(QStringLiteral("Store %1").arg(i % 20));
        copy->setPricePaid(Decimal::fromParts(1999 + i, 2));
        copy->setPriceCurrency(QStringLiteral("EUR"));
        copy->setOverallCondition(QStringLiteral("used"));
        copy->setBoxCondition(QStringLiteral("good"));
        copy->setBuiltStatus(QStringLiteral("built"));
        copy->setCompleteness(QStringLiteral("complete"));
        if (i % 10 == 0) {
            copy->setIsDisposed(true);
            copy->setDisposalType(QStringLiteral("sold"));
            copy->setDisposalDate(base.addDays(400));
            copy->setDisposalPrice(Decimal::fromParts(4550, 2));
        }
    }
    for (int i = 0; i < kWishlist; ++i) {
        auto *item = context.insert<WishlistItem>();
        item->setSetNumber(QStringLiteral("%1-1").arg(20000 + i));
        item->setSetName(QStringLiteral("Wish %1").arg(i));
        item->setYear(qint16(2000 + i % 20));
        item->setPieceCount(i);
        item->setDateAdded(base.addSecs(i));
    }
    if (!context.save())
        qFatal("cannot save the collection");
}

template <typename T> QList<T *> fetchAll(Context &context, const QString &sortKey, const QStringList &prefetch = {})
{
    FetchRequest request = T::fetchRequest();
    request.setSortDescriptors({ SortDescriptor(sortKey) });
    request.setRelationshipsToPrefetch(prefetch);
    auto objects = context.fetch<T>(request);
    if (!objects)
        qFatal("fetch failed");
    return *objects;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double secondsSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// Imports the file into the container and checks the counts; returns the seconds taken.
double timedImport(
    Container &container, const QString &file, int expectCreated, int expectUpdated, int expectWishlistAdded)
{
    QElapsedTimer timer;
    timer.start();
    auto document = CSVDocument::read(file);
    if (!document)
        qFatal("cannot read the file");
    std::optional<CSVExportImportService::ImportOutcome> result;
    QEventLoop loop;
    CSVExportImportService::startImport(
        document->csv(), container, nullptr, &loop, [&](const CSVExportImportService::ImportOutcome &outcome) {
            result = outcome;
            loop.quit();
        });
    loop.exec();
    const double seconds = secondsSince(timer);
    if (!*result)
        qFatal("import failed: %s", qPrintable(CSVExportImportService::description(result->error())));
    const CSVExportImportService::ImportResult &imported = **result;
    if (imported.created != expectCreated || imported.updated != expectUpdated
        || imported.wishlistAdded != expectWishlistAdded || !imported.errors.isEmpty())
        qFatal("unexpected import result: %d created, %d updated, %d wishlist items added, %d skipped",
            imported.created, imported.updated, imported.wishlistAdded, int(imported.errors.size()));
    return seconds;
}

// 10 MB of owned-copy lines of the file under its header, each with its notes as given (already escaped, or
// as typed).
std::string exchangeText(const std::function<std::string(int)> &notes)
{
    std::string text = CSVExportImportService::columnNames().join(u',').toStdString();
    for (int i = 0; text.size() < kReadBytes; ++i) {
        char id[37];
        std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", i + 1);
        text += '\n';
        text += id;
        text += ",10179-1,\"Millennium Falcon, UCS\",2007,Star Wars,5195,2023-12-24T18:30:00Z,true,5,";
        text += notes(i);
        text += ",purchased,2008-01-02T00:00:00Z,Store 7,499.99,EUR,used,fair,good,built,applied,complete,false,,,,,,"
                "false,,2010-12-31,owned";
    }
    return text;
}

// Cuts the text into records and fields as the import does (a line that a quoted field runs over is a line of
// its own with an id); returns how many records ended inside quotes.
std::size_t readLikeTheImport(const std::string &text)
{
    std::optional<CSVCodec::Header> names;
    const CSVSyntax::Records read
        = CSVSyntax::readRecords(text, [&names](std::string_view header, std::string_view line) {
              if (!names)
                  names.emplace(header);
              const CSVCodec::DataLine fields(line, *names);
              const auto id = fields.value(CSVCodec::Column::id);
              return id && KestrovaCore::Uuid::parse(*id);
          });
    const CSVCodec::Header header(read.records.front().text);
    std::size_t open = 0, fields = 0;
    for (std::size_t i = 1; i < read.records.size(); ++i) {
        if (CSVSyntax::endsInsideQuotes(read.records[i].text))
            ++open;
        else
            fields += CSVCodec::DataLine(read.records[i].text, header).fieldCountMismatch() ? 0 : 1;
    }
    if (!read.runOnFields.empty() || open + fields != read.records.size() - 1)
        qFatal("unexpected reading: %zu records, %zu open, %zu run on", read.records.size(), open,
            read.runOnFields.size());
    return open;
}

double timedRead(const std::string &text, std::size_t expectOpen)
{
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        if (readLikeTheImport(text) != expectOpen)
            qFatal("unexpected number of lines left open");
        times.push_back(secondsSince(timer));
    }
    return median(times);
}

void print(const char *what, double seconds, double target)
{
    std::printf("%-34s %8.3f s  %10.0f rows/s  (target <= %.1f s: %s)\n", what, seconds, kRows / seconds, target,
        seconds <= target ? "met" : "MISSED");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString sourcePath = dir.filePath(QStringLiteral("source.sqlite"));
    const QString file = dir.filePath(QStringLiteral("Kestrova-Inventory.csv"));
    auto source = openStore(sourcePath);
    fill(source->viewContext());

    std::vector<double> fetchTimes, textTimes, exportTimes, newImports, againImports;
    qint64 bytes = 0;
    for (int run = 0; run < kRuns; ++run) {
        // Export from a fresh view of the store: fetch (as the window's lists hold them), then the text.
        auto store = openStore(sourcePath);
        Context &view = store->viewContext();
        QElapsedTimer timer;
        timer.start();
        const auto copies
            = fetchAll<BrickSet>(view, QStringLiteral("catalogSet.setNumber"), { QStringLiteral("catalogSet") });
        const auto items = fetchAll<WishlistItem>(view, QStringLiteral("dateAdded"));
        fetchTimes.push_back(secondsSince(timer));
        timer.start();
        auto text = CSVExportImportService::exportCSV(copies, items);
        if (!text)
            qFatal("cannot read the collection");
        const CSVDocument document(*text);
        textTimes.push_back(secondsSince(timer));
        if (!document.write(file))
            qFatal("cannot write the file");
        exportTimes.push_back(secondsSince(timer));
        bytes = document.toBytes().size();

        auto fresh = openStore(dir.filePath(QStringLiteral("fresh-%1.sqlite").arg(run)));
        newImports.push_back(timedImport(*fresh, file, kCopies, 0, kWishlist));
        againImports.push_back(timedImport(*store, file, 0, kCopies, 0));
    }

    std::printf("CSV exchange: %d owned copies (%d catalog sets) + %d wishlist items; file %.1f MB; median of %d\n",
        kCopies, kSets, kWishlist, double(bytes) / 1e6, kRuns);
    std::printf(
        "%-34s %8.3f s  (not part of the export figure)\n", "fetch copies, sets and wishlist", median(fetchTimes));
    print("export (text + file write)", median(exportTimes), 0.3);
    std::printf("%-34s %8.3f s  (part of the export figure)\n", "  of which the text", median(textTimes));
    print("import into an empty store", median(newImports), 1.0);
    std::printf("%-34s %8.3f s  %10.0f rows/s  (no target)\n", "import into the same store", median(againImports),
        kRows / median(againImports));

    const std::string clean = exchangeText([](int i) {
        return CSVSyntax::escapeField("Bought at the \"spring\" fair,\nbox dented " + std::to_string(i));
    });
    const std::string stray = exchangeText([](int i) { return "\"Mint, sealed " + std::to_string(i); });
    const std::size_t strayLines = std::size_t(std::count(stray.begin(), stray.end(), '\n'));
    const double cleanRead = timedRead(clean, 0);
    const double strayRead = timedRead(stray, strayLines);
    std::printf("%-34s %8.3f s  (%.1f MB, no target)\n", "read (clean)", cleanRead, double(clean.size()) / 1e6);
    std::printf("%-34s %8.3f s  (%.1f MB, %.2f x clean; target <= 2 x: %s)\n", "read (a stray quote on every line)",
        strayRead, double(stray.size()) / 1e6, strayRead / cleanRead, strayRead <= 2 * cleanRead ? "met" : "MISSED");
    return 0;
}
