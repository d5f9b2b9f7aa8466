#pragma once

#include "Ostrande/Result.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

namespace Ostrande {

// Builds a catalog database file (CatalogDatabaseFile) from a folder of the
// twelve dump CSV files ("<table>.csv", as RebrickableDownloader leaves them).
namespace RebrickableDatabaseBuilder {

// A step of a build, sent to the progress callback in this order: importing
// for each of the twelve tables (the share of the import done before it), then
// importing with the empty table name and 1.0, creatingIndexes, vacuuming,
// complete.
struct BuildPhase
{
    enum class Kind { importing, creatingIndexes, vacuuming, complete };

    Kind kind = Kind::importing;
    std::string tableName; // importing: the table whose import starts ("" after the last)
    double progress = 0; // importing: fraction 0...1 of the import done before it
    std::int64_t fileSize = 0; // complete: bytes of the finished file (0 when unknown)
    double duration = 0; // complete: seconds since the build started

    static BuildPhase importing(std::string tableName, double progress);
    static BuildPhase creatingIndexes();
    static BuildPhase vacuuming();
    static BuildPhase complete(std::int64_t fileSize, double duration);

    friend bool operator==(const BuildPhase &, const BuildPhase &) = default;
};

// One table of the import: its name, the base name of its CSV file and its
// share of the import's progress (the weights add up to 1,128,000).
struct Table
{
    std::string_view name;
    std::string_view csvName;
    double weight;
};

// The tables in import order (the download order of RebrickableDownloader).
inline constexpr std::array<Table, 12> tables { {
    { "themes", "themes", 700 },
    { "colors", "colors", 200 },
    { "part_categories", "part_categories", 100 },
    { "parts", "parts", 50000 },
    { "part_relationships", "part_relationships", 30000 },
    { "elements", "elements", 120000 },
    { "minifigs", "minifigs", 15000 },
    { "sets", "sets", 22000 },
    { "inventories", "inventories", 45000 },
    { "inventory_parts", "inventory_parts", 800000 },
    { "inventory_sets", "inventory_sets", 5000 },
    { "inventory_minifigs", "inventory_minifigs", 40000 },
} };

using ProgressCallback = std::function<void(const BuildPhase &)>;

// Builds the catalog at outputPath from csvFolder/<table>.csv, synchronously on
// the calling thread; progress (when given) is called on that thread between
// steps. catalogHost ("host[:port]") fixes the part-image prefix that is cut
// from inventory_parts.img_url; readers must use the same host.
//
// Whatever outputPath held is deleted first. Each table is imported in one
// transaction through one prepared statement, streaming its file; a row that
// its row parser drops, or that a key refuses (a repeated key: the first row of
// a key stays), is passed over. Any other failure ends the build with the first
// error: a CSV file that is missing, unreadable or not UTF-8 (fileError naming
// it), a failing statement or insert (openFailed, executeFailed, prepareFailed;
// a full disk fails the build, it never drops rows), or cancellation.
// On failure the half-built file stays at outputPath for the caller to delete;
// build into a temporary name and rename it over the live file on success.
//
// Cancellation (stop) is checked before each table and before the indexes (the
// check fails with Error::cancelled); the import of a table under way, the
// indexes, the full-text table and the compaction run to their end.
Result<void> build(const std::filesystem::path &csvFolder, const std::filesystem::path &outputPath,
    std::string_view catalogHost, const ProgressCallback &progress = {}, std::stop_token stop = {});

} // namespace RebrickableDatabaseBuilder

} // namespace Ostrande
