#pragma once

#include "Ostrande/Result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Ostrande {

// The catalog database file: one SQLite 3 file (UTF-8, default page size, no
// journal or WAL file beside it) holding the twelve dump tables, sixteen
// indexes and the FTS5 table sets_fts over sets (set_num, name; contentless:
// the index alone, under the rowid of sets, whose row readers join for the
// values; tokenizer unicode61 without diacritics). Written
// whole by RebrickableDatabaseBuilder and never changed afterwards; readers open
// it read-only.
//
// Tables (columns in order; "?" marks a column that may be NULL):
//   themes (id INTEGER PRIMARY KEY, name, parent_id?)       NULL parent: a top-level theme
//   colors (id INTEGER PRIMARY KEY, name, rgb, is_trans 0/1)
//   part_categories (id INTEGER PRIMARY KEY, name)
//   parts (part_num TEXT PRIMARY KEY, name, part_cat_id, part_material)
//   part_relationships (rel_type "P"/"R"/"B"/"M"/"T"/"A", child_part_num, parent_part_num)
//   elements (element_id TEXT PRIMARY KEY, part_num, color_id, design_id?)
//   minifigs (fig_num TEXT PRIMARY KEY, name, num_parts, img_url?)          full address
//   sets (set_num TEXT PRIMARY KEY, name, year, theme_id, num_parts, img_url?) full address
//   inventories (id INTEGER PRIMARY KEY, version, set_num)  readers take a set's highest version
//   inventory_parts (inventory_id, part_num, color_id, quantity, is_spare 0/1, img_url?)
//                                                           img_url in the stored form below
//   inventory_sets (inventory_id, set_num, quantity)
//   inventory_minifigs (inventory_id, fig_num, quantity)
// A key holds the first dump row that carried it; the four tables without a key
// keep every row, equal rows included. References between tables are plain
// values: nothing checks that the referred row exists.
namespace CatalogDatabaseFile {

// The live file's name in the application's folder (and of a packaged catalog).
inline constexpr std::string_view fileName = "rebrickable.sqlite";

// The schema version in the header ("PRAGMA user_version"); a catalog of version
// 1 or less needs a new build.
//   2: sets_fts indexes set names as they are; an apostrophe splits a word
//      ("King's" is the two words "king" and "s").
//   3: sets_fts indexes set names without apostrophes (apostrophes below), so
//      "King's" is the one word "kings"; everything else as in 2. Its content
//      table is sets, which keeps the apostrophes: a check of the index
//      against its content finds them missing.
//   4: sets_fts is contentless: it holds the index alone, so nothing it is
//      checked against differs from what it indexed; its words, rowids and
//      queries as in 3.
// A reader matches the words of a query to the file's version: without
// apostrophes from version 3 on (apostrophesDroppedSince), as typed before.
inline constexpr int userVersion = 4;
inline constexpr int apostrophesDroppedSince = 3;

// The characters taken out of set names in the full-text index (and out of the
// words of a query against it): the apostrophe ' and the right single quotation
// mark U+2019, both as UTF-8.
inline constexpr std::string_view apostrophes[] = { "'", "\xE2\x80\x99" };

// The three schema scripts: ";"-separated statements, one per line.
const std::string &tableScript(); // the twelve CREATE TABLE statements
const std::string &indexScript(); // the sixteen CREATE INDEX statements
// CREATE VIRTUAL TABLE sets_fts, then its fill from sets. The index holds each
// name without apostrophes while sets keeps the name as it is; the table keeps
// no text of its own and reads none from sets, so its full-text checks
// ("integrity-check", PRAGMA integrity_check) compare the index with itself.
const std::string &fullTextScript();

// inventory_parts.img_url is stored short: an address that begins with `prefix`
// (CatalogHost::partImageURLPrefix; an exact, case-sensitive match) is stored
// as the rest below it; any other address is stored whole. The result views
// into `url`.
std::string_view storedPartImageURL(std::string_view url, std::string_view prefix);

// The address of a stored value: `prefix` put back in front unless the value
// begins with "http". Builder and reader must use the same prefix.
std::string resolvedPartImageURL(std::string_view stored, std::string_view prefix);

// The first of the twelve tables (in import order) that holds no row in the
// catalog file at `path`, opened read-only; no value when every table holds
// rows. openFailed or executeFailed when the file cannot be read as a catalog.
Result<std::optional<std::string_view>> firstEmptyTable(const std::filesystem::path &path);

// Whether the catalog file at `built` keeps at least half of the rows of every
// table of the catalog file at `previous` (DumpTableCheck::checkNotShrunk):
// invalidDump naming the first table's dump file ("sets.csv") that lost more.
// Nothing is compared when `previous` is absent or cannot be read as a catalog,
// or for a table it lacks; openFailed or executeFailed when `built` cannot be read.
Result<void> checkNoTableShrank(const std::filesystem::path &previous, const std::filesystem::path &built);

} // namespace CatalogDatabaseFile

} // namespace Ostrande
