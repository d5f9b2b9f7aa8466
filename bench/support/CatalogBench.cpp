/*
 * Finds the folder of compressed Rebrickable tables, builds a SQLite catalog from it, and then
 * reads or extends that catalog for benchmarks. buildCatalog inflates each table into a work
 * folder and hands the CSV files to the database builder; largestInventories and
 * addSyntheticInventories both open the built file, so they can run only after it exists. Failures
 * print to stderr, prefixed with the caller's name, and give false or an empty vector.
 */
#include "CatalogBench.h"

#include <Ostrande/CatalogHost.h>
#include <Ostrande/RebrickableDatabaseBuilder.h>
#include <Ostrande/RebrickableDownloader.h>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fs = std::filesystem;

namespace KestrovaBench {

// A non-empty KESTROVA_DATA_DIR settles the answer: without sets.csv.gz in it the result is empty,
// and no search follows. Otherwise each folder upward from the working directory, then from the
// executable's folder, is tried; the error_code turns filesystem errors into false instead of
// exceptions.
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
            // The root is its own parent, so this ends the climb.
            if (dir == dir.parent_path())
                break;
        }
    }
    return std::nullopt;
}

// Stops at the first table that fails to inflate; the CSV folder is removed only after a
// successful build.
bool buildCatalog(const char *name, const fs::path &data, const fs::path &work, const fs::path &catalog)
{
    const fs::path csv = work / "csv";
    fs::create_directories(csv);
    for (const std::string_view table : Ostrande::RebrickableDownloader::tables) {
        const std::string file(table);
        const auto inflated
            = Ostrande::RebrickableDownloader::gunzipFile(data / (file + ".csv.gz"), csv / (file + ".csv"));
        if (!inflated) {
            std::fprintf(stderr, "%s: %s\n", name, inflated.error().description().c_str());
            return false;
        }
    }
    const auto built = Ostrande::RebrickableDatabaseBuilder::build(csv, catalog, Ostrande::CatalogHost::defaultHost);
    if (!built) {
        std::fprintf(stderr, "%s: %s\n", name, built.error().description().c_str());
        return false;
    }
    fs::remove_all(csv);
    return true;
}

// Counts part rows of the newest inventory version of each set, largest first and ties by set
// number, up to count sets; a file that cannot be opened or a query that cannot be prepared gives
// an empty vector.
std::vector<Inventory> largestInventories(const fs::path &catalog, int count)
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
        sqlite3_bind_int(statement, 1, count);
        while (sqlite3_step(statement) == SQLITE_ROW)
            found.push_back({ QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))),
                sqlite3_column_int64(statement, 1) });
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return found;
}

namespace {

bool exec(const char *name, sqlite3 *db, const std::string &sql)
{
    char *message = nullptr;
    const bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
    if (!ok)
        std::fprintf(stderr, "%s: %s\n", name, message ? message : "SQL failed");
    sqlite3_free(message);
    return ok;
}

} // namespace

// Each size n adds set prefix-n-1 (e.g. "syn-500-1"), an inventory one above the largest id, and
// the first n distinct part and colour pairs at quantity 1; the third statement's MAX(id) is the
// new inventory. The recorded size equals the rows added only when the catalog has at least n such
// pairs. All sizes share one transaction: on any failure COMMIT is skipped, closing discards the
// open transaction, and the result is empty.
std::vector<Inventory> addSyntheticInventories(
    const char *name, const fs::path &catalog, const std::string &prefix, const std::vector<int> &sizes)
{
    std::vector<Inventory> added;
    sqlite3 *db = nullptr;
    if (sqlite3_open(catalog.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return added;
    }
    bool ok = exec(name, db, "BEGIN");
    for (size_t i = 0; ok && i < sizes.size(); ++i) {
        const std::string n = std::to_string(sizes[i]);
        const std::string number = prefix + "-" + n + "-1";
        const std::string inventory = "(SELECT MAX(id) FROM inventories)";
        ok = exec(name, db,
                 "INSERT INTO sets (set_num, name, year, theme_id, num_parts, img_url) VALUES ('" + number
                     + "', 'Synthetic " + n + "', 2024, (SELECT MIN(id) FROM themes), " + n + ", NULL)")
            && exec(name, db,
                "INSERT INTO inventories (id, version, set_num) VALUES (" + inventory + " + 1, 1, '" + number + "')")
            && exec(name, db,
                "INSERT INTO inventory_parts (inventory_id, part_num, color_id, quantity, is_spare, img_url) "
                "SELECT "
                    + inventory
                    + ", part_num, color_id, 1, 0, NULL FROM "
                      "(SELECT DISTINCT part_num, color_id FROM inventory_parts ORDER BY part_num, color_id LIMIT "
                    + n + ")");
        if (ok)
            added.push_back({ QString::fromStdString(number), sizes[i] });
    }
    ok = ok && exec(name, db, "COMMIT");
    sqlite3_close(db);
    if (!ok)
        added.clear();
    return added;
}

} // namespace KestrovaBench
