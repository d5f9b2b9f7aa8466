#pragma once

#include "Ostrande/Result.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace Ostrande {

// Builds a catalog database file (CatalogDatabaseFile) from a folder of the
// twelve dump CSV files ("<table>.csv", as RebrickableDownloader leaves them).
namespace RebrickableDatabaseBuilder {

// A step of a build, sent to the progress callback in this order: importing
// for each of the twelve tables (the share of the import done before it), then
// importing with the empty table name and 1.0, creatingIndexes, vacuuming
// (the compaction: a VACUUM only when the file holds unused pages, which a
// build written in order does not), complete.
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

// One table of the import: its name, the base name of its CSV file, its
// share of the import's progress (the weights add up to 1,128,000) and the
// columns that its dump's header names first, in the row parser's order.
struct Table
{
    std::string_view name;
    std::string_view csvName;
    double weight;
    std::string_view columns;
};

// The tables in import order (the download order of RebrickableDownloader).
inline constexpr std::array<Table, 12> tables { {
    { "themes", "themes", 700, "id,name,parent_id" },
    { "colors", "colors", 200, "id,name,rgb,is_trans" },
    { "part_categories", "part_categories", 100, "id,name" },
    { "parts", "parts", 50000, "part_num,name,part_cat_id,part_material" },
    { "part_relationships", "part_relationships", 30000, "rel_type,child_part_num,parent_part_num" },
    { "elements", "elements", 120000, "element_id,part_num,color_id,design_id" },
    { "minifigs", "minifigs", 15000, "fig_num,name,num_parts,img_url" },
    { "sets", "sets", 22000, "set_num,name,year,theme_id,num_parts,img_url" },
    { "inventories", "inventories", 45000, "id,version,set_num" },
    { "inventory_parts", "inventory_parts", 800000, "inventory_id,part_num,color_id,quantity,is_spare,img_url" },
    { "inventory_sets", "inventory_sets", 5000, "inventory_id,set_num,quantity" },
    { "inventory_minifigs", "inventory_minifigs", 40000, "inventory_id,fig_num,quantity" },
} };

using ProgressCallback = std::function<void(const BuildPhase &)>;

// Whether a dump's header (its first row's field values) names the table's
// columns in order; more columns may follow, and a byte-order mark may stand
// in front of the first name. invalidDump naming `fileName` otherwise (also
// for an empty file: no header at all).
Result<void> checkHeader(const Table &table, const std::vector<std::string> &header, const std::string &fileName);

// What the import made of one dump file: its data rows, those its row parser
// could not read, and those a key refused (a repeated key: the first row stays).
struct TableCounts
{
    std::string_view table;
    std::int64_t rows = 0;
    std::int64_t unreadable = 0;
    std::int64_t refused = 0;

    std::int64_t dropped() const { return unreadable + refused; }
    friend bool operator==(const TableCounts &, const TableCounts &) = default;
};

// The counts of the twelve tables in import order. The builder reports no
// more: its callers log them.
struct BuildReport
{
    std::vector<TableCounts> tables;
};

// Builds the catalog at outputPath from csvFolder/<table>.csv, synchronously on
// the calling thread; progress (when given) is called on that thread between
// steps. catalogHost ("host[:port]") fixes the part-image prefix that is cut
// from inventory_parts.img_url; readers must use the same host.
//
// Whatever outputPath held is deleted first. Each table is imported in one
// transaction through one prepared statement, streaming its file; a row that
// its row parser drops, or that a key refuses (a repeated key: the first row of
// a key stays), is passed over and counted. Any other failure ends the build
// with the first error: a CSV file that is missing, unreadable or not UTF-8
// (fileError naming it); a dump that is not what it claims (invalidDump: its
// header does not name the table's columns in order (more columns after them
// are allowed), it has no data rows, more than half of its rows were dropped,
// or it ends inside a quoted field); a failing statement or insert
// (openFailed, executeFailed, prepareFailed; a full disk fails the build, it
// never drops rows); or cancellation.
// On failure the half-built file stays at outputPath for the caller to delete;
// build into a temporary name and rename it over the live file on success.
//
// Cancellation (stop) is checked before each table and before the indexes (the
// check fails with Error::cancelled); the import of a table under way, the
// indexes, the full-text table and the compaction run to their end.
Result<BuildReport> build(const std::filesystem::path &csvFolder, const std::filesystem::path &outputPath,
    std::string_view catalogHost, const ProgressCallback &progress = {}, std::stop_token stop = {});

} // namespace RebrickableDatabaseBuilder

} // namespace Ostrande
