// parts_sync_bench
//
// Builds the catalog database from the shared catalogue dumps (KESTROVA_DATA_DIR, else
// shared/data/rebrickable in a folder above the working folder or the executable) into a temporary folder
// with the downloader's gunzip and RebrickableDatabaseBuilder, then copies the ten largest parts
// inventories (lines of the newest inventory version of a set) into a fresh collection store file through
// CatalogSyncService::syncSetAndWait, largest first, and once more (the re-sync that updates in place).
//
// Per set it prints the lines, the wall time of the whole sync (set facts, catalog reads, parts copy and
// saves), the part of it spent reading the catalog (the inventory plus one look-up per distinct part and
// colour, measured alone just before), lines per second and microseconds per line. Equal microseconds per
// line across the ten sizes mean time grows linearly with the lines. Target: the largest inventory in
// under 300 ms. Skips with a message when the dumps are absent.

#include <Foundation/Settings.h>
#include <Models/CatalogSetPart.h>
#include <Models/CollectionModel.h>
#include <Services/Catalog/RebrickableCatalog.h>
#include <Services/Collection/CatalogSyncService.h>
#include <Store/Container.h>
#include <Store/Context.h>

#include <Ostrande/CatalogHost.h>
#include <Ostrande/RebrickableDatabaseBuilder.h>
#include <Ostrande/RebrickableDownloader.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSet>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace Kestrova;

namespace {

constexpr int kSets = 10;

std::optional<fs::path> dataFolder(const char *argv0)
{
    if (const char *env = std::getenv("KESTROVA_DATA_DIR"); env && *env)
        return fs::is_regular_file(fs::path(env) / "sets.csv.gz") ? std::optional<fs::path>(env) : std::nullopt;
    std::error_code ec;
    for (fs::path start : { fs::current_path(ec), fs::absolute(argv0, ec).parent_path() }) {
        for (fs::path dir = start; !dir.empty(); dir = dir.parent_path()) {
            const fs::path candidate = dir / "shared" / "data" / "rebrickable";
            if (fs::is_regular_file(candidate / "sets.csv.gz", ec))
                return candidate;
            if (dir == dir.parent_path())
                break;
        }
    }
    return std::nullopt;
}

bool buildCatalog(const fs::path &data, const fs::path &work, const fs::path &catalog)
{
    const fs::path csv = work / "csv";
    fs::create_directories(csv);
    for (const std::string_view table : Ostrande::RebrickableDownloader::tables) {
        const std::string name(table);
        const auto inflated
            = Ostrande::RebrickableDownloader::gunzipFile(data / (name + ".csv.gz"), csv / (name + ".csv"));
        if (!inflated) {
            std::fprintf(stderr, "parts_sync: %s\n", inflated.error().description().c_str());
            return false;
        }
    }
    const auto built = Ostrande::RebrickableDatabaseBuilder::build(csv, catalog, Ostrande::CatalogHost::defaultHost);
    if (!built) {
        std::fprintf(stderr, "parts_sync: %s\n", built.error().description().c_str());
        return false;
    }
    fs::remove_all(csv);
    return true;
}

struct Inventory
{
    QString setNumber;
    long long lines = 0;
};

// The sets with the most lines in their newest inventory version.
std::vector<Inventory> largestInventories(const fs::path &catalog)
{
    std::vector<Inventory> found;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(catalog.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return found;
    }
    const char *sql = "SELECT i.set_num, COUNT(*) AS n FROM inventories i "
                      "JOIN inventory_parts ip ON ip.inventory_id = i.id "
                      "JOIN sets s ON s.set_num = i.set_num "
                      "WHERE i.version = (SELECT MAX(i2.version) FROM inventories i2 WHERE i2.set_num = i.set_num) "
                      "GROUP BY i.set_num ORDER BY n DESC, i.set_num LIMIT ?";
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_int(statement, 1, kSets);
        while (sqlite3_step(statement) == SQLITE_ROW)
            found.push_back({ QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))),
                sqlite3_column_int64(statement, 1) });
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return found;
}

bool exec(sqlite3 *db, const std::string &sql)
{
    char *message = nullptr;
    const bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
    if (!ok)
        std::fprintf(stderr, "parts_sync: %s\n", message ? message : "SQL failed");
    sqlite3_free(message);
    return ok;
}

// Adds sets "parts-sync-<n>-1" whose inventory is the first n distinct (part, colour) pairs of the
// catalogue, for a series of sizes beyond the real inventories. Smallest first.
std::vector<Inventory> addSyntheticInventories(const fs::path &catalog, const std::vector<int> &sizes)
{
    std::vector<Inventory> added;
    sqlite3 *db = nullptr;
    if (sqlite3_open(catalog.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return added;
    }
    bool ok = exec(db, "BEGIN");
    for (size_t i = 0; ok && i < sizes.size(); ++i) {
        const std::string n = std::to_string(sizes[i]);
        const std::string number = "parts-sync-" + n + "-1";
        const std::string inventory = "(SELECT MAX(id) FROM inventories)";
        ok = exec(db,
                 "INSERT INTO sets (set_num, name, year, theme_id, num_parts, img_url) VALUES ('" + number
                     + "', 'Synthetic " + n + "', 2024, (SELECT MIN(id) FROM themes), " + n + ", NULL)")
            && exec(db,
                "INSERT INTO inventories (id, version, set_num) VALUES (" + inventory + " + 1, 1, '" + number + "')")
            && exec(db,
                "INSERT INTO inventory_parts (inventory_id, part_num, color_id, quantity, is_spare, img_url) "
                "SELECT "
                    + inventory
                    + ", part_num, color_id, 1, 0, NULL FROM "
                      "(SELECT DISTINCT part_num, color_id FROM inventory_parts ORDER BY part_num, color_id LIMIT "
                    + n + ")");
        if (ok)
            added.push_back({ QString::fromStdString(number), sizes[i] });
    }
    ok = ok && exec(db, "COMMIT");
    sqlite3_close(db);
    if (!ok)
        added.clear();
    return added;
}

// Milliseconds to read what the parts copy reads of the catalog: the inventory and each distinct part and
// colour once.
double catalogReadMs(const RebrickableCatalog &catalog, const QString &setNumber)
{
    QElapsedTimer timer;
    timer.start();
    QSet<QString> parts;
    QSet<qint64> colors;
    for (const auto &line : catalog.fetchInventoryParts(setNumber, Settings::catalogHostDefault)) {
        if (!parts.contains(line.partNum)) {
            parts.insert(line.partNum);
            (void)catalog.lookupPart(line.partNum);
        }
        if (!colors.contains(line.colorID)) {
            colors.insert(line.colorID);
            (void)catalog.lookupColor(line.colorID);
        }
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

int storedLines(Container &container)
{
    auto context = container.newBackgroundContext();
    const auto n = context->count(CatalogSetPart::fetchRequest());
    return n ? *n : -1;
}

// Syncs every set once; false when a sync fails.
bool syncPass(const char *title, CatalogSyncService &service, const RebrickableCatalog &catalog,
    const std::vector<Inventory> &sets, double *largestMs)
{
    std::printf(
        "\n%s\n%-18s %7s %10s %12s %12s %10s\n", title, "set", "lines", "sync ms", "catalog ms", "lines/s", "us/line");
    double minPerLine = 1e300, maxPerLine = 0;
    long long totalLines = 0;
    double totalMs = 0;
    const long long mostLines = std::max_element(sets.begin(), sets.end(), [](const auto &a, const auto &b) {
        return a.lines < b.lines;
    })->lines;
    for (const Inventory &set : sets) {
        const double readMs = catalogReadMs(catalog, set.setNumber);
        QElapsedTimer timer;
        timer.start();
        const auto result = service.syncSetAndWait(set.setNumber);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (!result) {
            std::printf("%-18s failed: %s\n", qPrintable(set.setNumber),
                qPrintable(CatalogSyncService::describe(result.error())));
            return false;
        }
        const double perLine = ms * 1000.0 / double(set.lines);
        minPerLine = std::min(minPerLine, perLine);
        maxPerLine = std::max(maxPerLine, perLine);
        totalLines += set.lines;
        totalMs += ms;
        if (set.lines == mostLines)
            *largestMs = ms;
        std::printf("%-18s %7lld %10.1f %12.1f %12.0f %10.1f\n", qPrintable(set.setNumber), set.lines, ms, readMs,
            double(set.lines) * 1000.0 / ms, perLine);
    }
    std::printf("all: %lld lines in %.1f ms, %.0f lines/s; us/line from %.1f to %.1f\n", totalLines, totalMs,
        double(totalLines) * 1000.0 / totalMs, minPerLine, maxPerLine);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("com.kestrova.app.sync.info=false"));
    const auto data = dataFolder(argv[0]);
    if (!data) {
        std::printf("parts_sync: skipped: no catalogue dumps (set KESTROVA_DATA_DIR or put them in "
                    "shared/data/rebrickable above this folder)\n");
        return 0;
    }
    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "parts_sync: no temporary folder\n");
        return 1;
    }
    const fs::path folder = work.path().toStdString();
    const fs::path catalogFile = folder / "rebrickable.sqlite";
    QElapsedTimer buildTimer;
    buildTimer.start();
    if (!buildCatalog(*data, folder, catalogFile))
        return 1;
    std::printf("catalog built from %s in %.1f s\n", data->c_str(), double(buildTimer.elapsed()) / 1000.0);

    const std::vector<Inventory> sets = largestInventories(catalogFile);
    const std::vector<Inventory> synthetic = addSyntheticInventories(catalogFile, { 1000, 2000, 4000, 8000, 16000 });
    const std::shared_ptr<RebrickableCatalog> catalog
        = RebrickableCatalog::open(QString::fromStdString(catalogFile.string()));
    if (!catalog || sets.empty() || synthetic.empty()) {
        std::fprintf(stderr, "parts_sync: the built catalog cannot be read\n");
        return 1;
    }
    auto container
        = Container::open(CollectionModel::model(), QString::fromStdString((folder / "Kestrova.sqlite").string()));
    if (!container) {
        std::fprintf(stderr, "parts_sync: %s\n", qPrintable(container.error().description()));
        return 1;
    }
    CatalogSyncService service(
        **container, [&] { return catalog; }, [](bool) { return nullptr; },
        [] { return Settings::catalogHostDefault; });

    double firstLargest = 0, againLargest = 0;
    if (!syncPass("first sync into a fresh store (inserts)", service, *catalog, sets, &firstLargest))
        return 1;
    if (!syncPass("second sync of the same sets (updates in place)", service, *catalog, sets, &againLargest))
        return 1;
    double largestSynthetic = 0;
    if (!syncPass("synthetic inventories of growing size (first sync, same store)", service, *catalog, synthetic,
            &largestSynthetic))
        return 1;
    std::printf("\nstored parts lines: %d\n", storedLines(**container));
    std::printf("largest inventory (%s, %lld lines): %.1f ms first, %.1f ms again; target under 300 ms: %s\n",
        qPrintable(sets.front().setNumber), sets.front().lines, firstLargest, againLargest,
        std::max(firstLargest, againLargest) < 300 ? "met" : "missed");
    return 0;
}
