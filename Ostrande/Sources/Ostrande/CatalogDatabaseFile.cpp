/*
 * Holds the SQL that shapes the catalogue database, plus two checks on a finished file. The table,
 * index and full-text scripts are built on the first call and kept in static strings. The
 * full-text script copies rows from sets, so it indexes only what sets holds when it runs. The
 * part-image helpers strip a known address prefix for storage and put it back on reading.
 * firstEmptyTable() and checkNoTableShrank() open the files read-only and walk
 * RebrickableDatabaseBuilder::tables in its order.
 */
#include "Ostrande/CatalogDatabaseFile.h"

#include "Ostrande/DumpTableCheck.h"
#include "Ostrande/RebrickableDatabaseBuilder.h"
#include "Ostrande/SQLiteConnection.h"

namespace Ostrande::CatalogDatabaseFile {

const std::string &tableScript()
{
    static const std::string script
        = R"(    CREATE TABLE themes (id INTEGER PRIMARY KEY, name TEXT NOT NULL, parent_id INTEGER);
    CREATE TABLE colors (id INTEGER PRIMARY KEY, name TEXT NOT NULL, rgb TEXT NOT NULL, is_trans INTEGER NOT NULL DEFAULT 0);
    CREATE TABLE part_categories (id INTEGER PRIMARY KEY, name TEXT NOT NULL);
    CREATE TABLE parts (part_num TEXT PRIMARY KEY, name TEXT NOT NULL, part_cat_id INTEGER NOT NULL, part_material TEXT NOT NULL);
    CREATE TABLE part_relationships (rel_type TEXT NOT NULL, child_part_num TEXT NOT NULL, parent_part_num TEXT NOT NULL);
    CREATE TABLE elements (element_id TEXT PRIMARY KEY, part_num TEXT NOT NULL, color_id INTEGER NOT NULL, design_id TEXT);
    CREATE TABLE minifigs (fig_num TEXT PRIMARY KEY, name TEXT NOT NULL, num_parts INTEGER NOT NULL, img_url TEXT);
    CREATE TABLE sets (set_num TEXT PRIMARY KEY, name TEXT NOT NULL, year INTEGER NOT NULL, theme_id INTEGER NOT NULL, num_parts INTEGER NOT NULL, img_url TEXT);
    CREATE TABLE inventories (id INTEGER PRIMARY KEY, version INTEGER NOT NULL, set_num TEXT NOT NULL);
    CREATE TABLE inventory_parts (inventory_id INTEGER NOT NULL, part_num TEXT NOT NULL, color_id INTEGER NOT NULL, quantity INTEGER NOT NULL, is_spare INTEGER NOT NULL DEFAULT 0, img_url TEXT);
    CREATE TABLE inventory_sets (inventory_id INTEGER NOT NULL, set_num TEXT NOT NULL, quantity INTEGER NOT NULL);
    CREATE TABLE inventory_minifigs (inventory_id INTEGER NOT NULL, fig_num TEXT NOT NULL, quantity INTEGER NOT NULL);
)";
    return script;
}

const std::string &indexScript()
{
    static const std::string script = R"(    CREATE INDEX idx_sets_theme ON sets(theme_id);
    CREATE INDEX idx_sets_year ON sets(year);
    CREATE INDEX idx_sets_name ON sets(name);
    CREATE INDEX idx_sets_year_name ON sets(year DESC, name ASC);
    CREATE INDEX idx_sets_num_parts ON sets(num_parts);
    CREATE INDEX idx_parts_cat ON parts(part_cat_id);
    CREATE INDEX idx_parts_name ON parts(name);
    CREATE INDEX idx_inventories_set ON inventories(set_num);
    CREATE INDEX idx_inventory_parts_inv ON inventory_parts(inventory_id);
    CREATE INDEX idx_inventory_parts_part ON inventory_parts(part_num);
    CREATE INDEX idx_inventory_sets_inv ON inventory_sets(inventory_id);
    CREATE INDEX idx_inventory_minifigs_inv ON inventory_minifigs(inventory_id);
    CREATE INDEX idx_elements_part ON elements(part_num);
    CREATE INDEX idx_part_rel_child ON part_relationships(child_part_num);
    CREATE INDEX idx_part_rel_parent ON part_relationships(parent_part_num);
    CREATE INDEX idx_minifigs_name ON minifigs(name);
)";
    return script;
}

namespace {

// The SQL value of sets.name with every apostrophe removed, one replace() per character.
std::string nameWithoutApostrophes()
{
    // Each apostrophe text becomes a SQL literal with its single quotes doubled, and it wraps the
    // expression built so far. For two entries A and B the result is replace(replace(name, 'A',
    // ''), 'B', ''); an entry ' is written as ''''.
    std::string expression = "name";
    for (const std::string_view apostrophe : apostrophes) {
        std::string literal;
        for (const char c : apostrophe)
            literal += c == '\'' ? std::string("''") : std::string(1, c);
        expression = "replace(" + expression + ", '" + literal + "', '')";
    }
    return expression;
}

} // namespace

const std::string &fullTextScript()
{
    // content='' keeps only the index, not the texts, so matches come back as rowids, which are
    // taken from sets. remove_diacritics 2 lets letters with and without diacritics match.
    static const std::string script = R"(    CREATE VIRTUAL TABLE sets_fts USING fts5(
        set_num,
        name,
        content='',
        tokenize='unicode61 remove_diacritics 2'
    );
    INSERT INTO sets_fts(rowid, set_num, name) SELECT rowid, set_num, )"
        + nameWithoutApostrophes() + " FROM sets;\n";
    return script;
}

std::string_view storedPartImageURL(std::string_view url, std::string_view prefix)
{
    if (url.substr(0, prefix.size()) == prefix)
        return url.substr(prefix.size());
    return url;
}

std::string resolvedPartImageURL(std::string_view stored, std::string_view prefix)
{
    // The test covers both http and https. With the same prefix, "1.png" gives back the full
    // address.
    if (stored.substr(0, 4) == "http")
        return std::string(stored);
    return std::string(prefix) + std::string(stored);
}

Result<std::optional<std::string_view>> firstEmptyTable(const std::filesystem::path &path)
{
    auto opened = SQLiteConnection::open(path.string(), SQLiteConnection::OpenMode::readOnly);
    if (!opened)
        return opened.error();
    for (const auto &table : RebrickableDatabaseBuilder::tables) {
        // The names are the fixed table names, not outside input.
        const std::string sql = "SELECT EXISTS (SELECT 1 FROM " + std::string(table.name) + ")";
        auto holdsRows
            = (*opened)->queryOne<bool>(sql, {}, [](const SQLiteStatement &row) { return row.int64(0) != 0; });
        if (!holdsRows)
            return holdsRows.error();
        // A missing result row counts as empty, the same as a false EXISTS. The first table
        // without rows ends the walk.
        if (!holdsRows->value_or(false))
            return std::optional<std::string_view>(table.name);
    }
    return std::optional<std::string_view>();
}

namespace {

// The rows of one of the fixed tables (its name is not outside input).
Result<std::int64_t> rowCount(SQLiteConnection &db, std::string_view table)
{
    const std::string sql = "SELECT count(*) FROM " + std::string(table);
    auto count = db.queryOne<std::int64_t>(sql, {}, [](const SQLiteStatement &row) { return row.int64(0); });
    if (!count)
        return count.error();
    return count->value_or(0);
}

} // namespace

Result<void> checkNoTableShrank(const std::filesystem::path &previous, const std::filesystem::path &built)
{
    std::error_code ignored;
    // The non-throwing overload reports an error as no previous file. With nothing to compare, the
    // check passes.
    if (!std::filesystem::exists(previous, ignored))
        return {};
    auto previousDb = SQLiteConnection::open(previous.string(), SQLiteConnection::OpenMode::readOnly);
    // A previous file that does not open is also nothing to compare, whereas the built file must
    // open.
    if (!previousDb)
        return {};
    auto builtDb = SQLiteConnection::open(built.string(), SQLiteConnection::OpenMode::readOnly);
    if (!builtDb)
        return builtDb.error();
    for (const auto &table : RebrickableDatabaseBuilder::tables) {
        const auto before = rowCount(**previousDb, table.name);
        // A table that the previous file cannot count, such as one it lacks, is not compared.
        if (!before)
            continue;
        const auto now = rowCount(**builtDb, table.name);
        if (!now)
            return now.error();
        // The counts are passed as now, then before, with a file name built from the table's
        // csvName. The first table that DumpTableCheck rejects ends the check with its error.
        if (auto kept = DumpTableCheck::checkNotShrunk(
                std::string(table.csvName) + ".csv", *now, *before, "the previous catalog");
            !kept)
            return kept;
    }
    return {};
}

} // namespace Ostrande::CatalogDatabaseFile
