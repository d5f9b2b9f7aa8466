/*
 * Builds a catalog SQLite file from the twelve dump CSV files. build() deletes the old output,
 * creates the tables, then imports each entry of `tables` through the `imports` entry at the same
 * index, which holds its insert text and row binder. importTable streams one CSV, checks its
 * header with checkHeader, binds each row through a CSVRowFields reader whose make callback is
 * BindAll, and counts unreadable and refused rows inside one transaction. After the imports come
 * the indexes, the full-text table, the user version and an optional compaction, each step
 * reported through the progress callback.
 */
#include "Ostrande/RebrickableDatabaseBuilder.h"

#include "Ostrande/CSVFileReader.h"
#include "Ostrande/CSVRowFields_p.h"
#include "Ostrande/CatalogDatabaseFile.h"
#include "Ostrande/CatalogHost.h"
#include "Ostrande/DumpTableCheck.h"
#include "Ostrande/SQLiteConnection.h"

#include <algorithm>
#include <chrono>
#include <numeric>
#include <utility>

namespace Ostrande::RebrickableDatabaseBuilder {

// Only tableName and progress are set; fileSize and duration keep their zero defaults.
BuildPhase BuildPhase::importing(std::string tableName, double progress)
{
    BuildPhase phase;
    phase.kind = Kind::importing;
    phase.tableName = std::move(tableName);
    phase.progress = progress;
    return phase;
}

BuildPhase BuildPhase::creatingIndexes()
{
    BuildPhase phase;
    phase.kind = Kind::creatingIndexes;
    return phase;
}

BuildPhase BuildPhase::vacuuming()
{
    BuildPhase phase;
    phase.kind = Kind::vacuuming;
    return phase;
}

BuildPhase BuildPhase::complete(std::int64_t fileSize, double duration)
{
    BuildPhase phase;
    phase.kind = Kind::complete;
    phase.fileSize = fileSize;
    phase.duration = duration;
    return phase;
}

namespace {

using Row = std::span<const std::string_view>;

// Binds a row's converted fields, each to the next parameter. Texts are bound
// without a copy: they view the reader's buffer, which stays put until the
// statement is reset.
void bindField(SQLiteStatement &s, std::int64_t value)
{
    s.bindInt64(value);
}

void bindField(SQLiteStatement &s, bool value)
{
    s.bindBool(value);
}

void bindField(SQLiteStatement &s, std::string_view text)
{
    s.bindStaticText(text);
}

void bindField(SQLiteStatement &s, PartRelationship::RelationType type)
{
    s.bindStaticText(PartRelationship::rawValue(type));
}

// An empty optional binds NULL; a present one goes to the overload for its held type, so an
// optional text is bound as static text too.
template <typename Value> void bindField(SQLiteStatement &s, const std::optional<Value> &value)
{
    if (value)
        bindField(s, *value);
    else
        s.bindNull();
}

// A `make` for the CSVRowFields readers: binds every field, in order.
struct BindAll
{
    SQLiteStatement &statement;

    // The fold binds the fields left to right, so the order in which the reader passes them must
    // match the order of the insert's "?" parameters. bindRow only checks whether the reader's
    // result has a value.
    template <typename... Fields> bool operator()(const Fields &...fields) const
    {
        (bindField(statement, fields), ...);
        return true;
    }
};

// Binds one dump row to the table's insert; false when the row parser drops it.
using RowBinder = bool (*)(Row row, SQLiteStatement &insert, std::string_view imagePrefix);

// The unnamed third parameter keeps the RowBinder signature; only inventory parts use the image
// prefix.
template <auto Reader> bool bindRow(Row row, SQLiteStatement &insert, std::string_view)
{
    return Reader(row, BindAll { insert }).has_value();
}

// A present image link is replaced by storedPartImageURL's stored form for this host's prefix
// before binding; an absent one still binds NULL.
bool bindInventoryPart(Row row, SQLiteStatement &insert, std::string_view imagePrefix)
{
    return CSVRowFields::readInventoryPart(row,
        [&](std::int64_t inventory, std::string_view part, std::int64_t color, std::int64_t quantity, bool spare,
            std::optional<std::string_view> image) {
            if (image)
                image = CatalogDatabaseFile::storedPartImageURL(*image, imagePrefix);
            return BindAll { insert }(inventory, part, color, quantity, spare, image);
        })
        .has_value();
}

// Pairs an insert statement with the function that binds one row to it.
struct TableImport
{
    // The elements entry uses INSERT OR IGNORE, so a repeated element_id steps without an error
    // and changes no row; importTable counts it as refused.
    const char *insert;
    RowBinder bind;
};

// The insert statement and row binding of each entry of `tables`, in the same order.
const std::array<TableImport, 12> imports { {
    { "INSERT INTO themes (id, name, parent_id) VALUES (?, ?, ?)", bindRow<CSVRowFields::readTheme<BindAll>> },
    { "INSERT INTO colors (id, name, rgb, is_trans) VALUES (?, ?, ?, ?)", bindRow<CSVRowFields::readColor<BindAll>> },
    { "INSERT INTO part_categories (id, name) VALUES (?, ?)", bindRow<CSVRowFields::readPartCategory<BindAll>> },
    { "INSERT INTO parts (part_num, name, part_cat_id, part_material) VALUES (?, ?, ?, ?)",
        bindRow<CSVRowFields::readPart<BindAll>> },
    { "INSERT INTO part_relationships (rel_type, child_part_num, parent_part_num) VALUES (?, ?, ?)",
        bindRow<CSVRowFields::readPartRelationship<BindAll>> },
    { "INSERT OR IGNORE INTO elements (element_id, part_num, color_id, design_id) VALUES (?, ?, ?, ?)",
        bindRow<CSVRowFields::readElement<BindAll>> },
    { "INSERT INTO minifigs (fig_num, name, num_parts, img_url) VALUES (?, ?, ?, ?)",
        bindRow<CSVRowFields::readMinifig<BindAll>> },
    { "INSERT INTO sets (set_num, name, year, theme_id, num_parts, img_url) VALUES (?, ?, ?, ?, ?, ?)",
        bindRow<CSVRowFields::readSet<BindAll>> },
    { "INSERT INTO inventories (id, version, set_num) VALUES (?, ?, ?)",
        bindRow<CSVRowFields::readInventory<BindAll>> },
    { "INSERT INTO inventory_parts (inventory_id, part_num, color_id, quantity, is_spare, img_url) "
      "VALUES (?, ?, ?, ?, ?, ?)",
        bindInventoryPart },
    { "INSERT INTO inventory_sets (inventory_id, set_num, quantity) VALUES (?, ?, ?)",
        bindRow<CSVRowFields::readInventoryLine<BindAll>> },
    { "INSERT INTO inventory_minifigs (inventory_id, fig_num, quantity) VALUES (?, ?, ?)",
        bindRow<CSVRowFields::readInventoryLine<BindAll>> },
} };

// Any failing insert becomes executeFailed with the file appended and SQLite's code kept: "disk
// I/O error" becomes "disk I/O error (importing sets.csv)".
Error withContext(const Error &error, std::string_view csvFile)
{
    return Error::executeFailed(error.detail() + " (importing " + std::string(csvFile) + ")", error.sqliteCode());
}

// The header's text for an error message, cut to a readable length.
std::string headerText(const std::vector<std::string> &header)
{
    std::string text;
    for (const auto &name : header)
        text += (text.empty() ? "" : ",") + name;
    // A 150-character header text is cut to its first 120 characters plus "...", which makes 123
    // characters.
    constexpr std::size_t limit = 120;
    if (text.size() > limit)
        text = text.substr(0, limit) + "...";
    return text;
}

} // namespace

Result<void> checkHeader(const Table &table, const std::vector<std::string> &header, const std::string &fileName)
{
    if (header.empty())
        return Error::invalidDump(fileName, "the file is empty");
    std::string_view expected = table.columns;
    bool matches = true;
    // Walks the expected names comma by comma and stops at the first mismatch or when they run
    // out, so header columns after them are never looked at. For "id,name": i=0 gives comma 2 and
    // compares "id", then drops 3 bytes; i=1 gives comma min(npos,4)=4 and compares "name", then
    // drops min(5,4)=4 bytes, leaving nothing.
    for (std::size_t i = 0; matches && !expected.empty(); ++i) {
        const std::size_t comma = std::min(expected.find(','), expected.size());
        // A header shorter than the list gives an empty name here and fails through the size test
        // below.
        std::string_view name = i < header.size() ? std::string_view(header[i]) : std::string_view();
        // A UTF-8 byte-order mark can only stand before the first field.
        if (i == 0 && name.starts_with("\xEF\xBB\xBF"))
            name.remove_prefix(3);
        matches = i < header.size() && name == expected.substr(0, comma);
        expected.remove_prefix(std::min(comma + 1, expected.size()));
    }
    if (matches)
        return {};
    return Error::invalidDump(fileName,
        "its header names the columns \"" + headerText(header) + "\", not \"" + std::string(table.columns) + "\"");
}

namespace {

// Streams one dump file into its table, in one transaction.
Result<TableCounts> importTable(SQLiteConnection &db, const std::filesystem::path &csvPath, const Table &table,
    const TableImport &import, std::string_view imagePrefix)
{
    auto reader = CSVFileReader::open(csvPath);
    if (!reader)
        return reader.error();
    const std::string csvFile = csvPath.filename().string();
    // The first next() makes the header readable and tells whether a data row follows. A file with
    // a header only leaves `more` false, so checkCounts sees zero rows.
    const Result<bool> first = reader->next();
    if (!first)
        return first.error();
    if (auto header = checkHeader(table, reader->header(), csvFile); !header)
        return header.error();
    // The whole table goes in one transaction, which is committed only after checkCounts accepts
    // the counts.
    if (auto begin = db.execute("BEGIN TRANSACTION"); !begin)
        return begin.error();
    auto insert = db.prepare(import.insert);
    if (!insert)
        return insert.error();
    TableCounts counts { table.name };
    for (bool more = *first; more;) {
        ++counts.rows;
        // A row its parser drops is counted, and the statement is reset so that the next row binds
        // from the first parameter.
        if (!import.bind(reader->row(), *insert, imagePrefix)) {
            ++counts.unreadable;
            insert->reset();
        } else {
            const Result<bool> step = insert->step();
            // A key that an earlier row holds: the first row of a key stays (the
            // elements insert ignores it and changes no row).
            const bool stored = step && db.changes() > 0;
            insert->reset();
            // A constraint violation (a repeated key) is only counted; any other step error, such
            // as a full disk, ends the import.
            if (!step && !step.error().isConstraintViolation())
                return withContext(step.error(), csvFile);
            if (!stored)
                ++counts.refused;
        }
        const Result<bool> next = reader->next();
        if (!next)
            return next.error();
        more = *next;
    }
    insert->finalize();
    // Can reject the whole file (no data rows, more than half dropped, or an end inside quotes)
    // before anything is committed.
    if (auto checked = DumpTableCheck::checkCounts(counts, reader->endedInsideQuotes(), csvFile); !checked)
        return checked.error();
    if (auto commit = db.execute("COMMIT"); !commit)
        return commit.error();
    return counts;
}

// A path that does not exist is not an error: remove only reports false for it.
Result<void> removeOldFile(const std::filesystem::path &path)
{
    std::error_code error;
    std::filesystem::remove(path, error);
    if (error)
        return Error::fileError("Cannot replace " + path.string() + ": " + error.message());
    return {};
}

// Runs the statements in order and stops at the first failure, returning it.
Result<void> executeEach(SQLiteConnection &db, std::initializer_list<const char *> statements)
{
    for (const char *sql : statements) {
        if (auto result = db.execute(sql); !result)
            return result;
    }
    return {};
}

// Compacts the file when it holds unused pages. A file written in order, table
// after table and each index after its table's data, has none: its VACUUM would
// copy the whole file into a temporary database and back for nothing.
Result<void> compact(SQLiteConnection &db)
{
    // A query that gives no row is treated as zero free pages by value_or below.
    auto freePages = db.queryOne<std::int64_t>(
        "PRAGMA freelist_count", nullptr, [](const SQLiteStatement &s) { return s.int64(0); });
    if (!freePages)
        return freePages.error();
    if (freePages->value_or(0) == 0)
        return {};
    // Through a temporary file rather than memory, which would add the file's
    // size to the peak memory (measured: no slower).
    return executeEach(db, { "PRAGMA temp_store=FILE", "VACUUM" });
}

// Returns 0 when the size cannot be read, which is what BuildPhase::complete reports as unknown.
std::int64_t fileSize(const std::filesystem::path &path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<std::int64_t>(size);
}

} // namespace

Result<BuildReport> build(const std::filesystem::path &csvFolder, const std::filesystem::path &outputPath,
    std::string_view catalogHost, const ProgressCallback &progress, std::stop_token stop)
{
    const auto start = std::chrono::steady_clock::now();
    const auto send = [&](const BuildPhase &phase) {
        if (progress)
            progress(phase);
    };
    if (auto removed = removeOldFile(outputPath); !removed)
        return removed.error();
    auto opened = SQLiteConnection::open(outputPath.string(), SQLiteConnection::OpenMode::create);
    if (!opened)
        return opened.error();
    SQLiteConnection &db = **opened;
    // With no journal and no syncing, the writes skip the rollback file and fsync. A negative
    // cache_size counts KiB, so -64000 gives about 64 MB of page cache.
    if (auto setUp = executeEach(db,
            { "PRAGMA journal_mode=OFF", "PRAGMA synchronous=OFF", "PRAGMA cache_size=-64000",
                "PRAGMA temp_store=MEMORY" });
        !setUp)
        return setUp.error();
    if (auto created = db.execute(CatalogDatabaseFile::tableScript()); !created)
        return created.error();

    const std::string imagePrefix = CatalogHost::partImageURLPrefix(catalogHost);
    // The weights add up to 1,128,000. Before inventory_parts, 283,000 is done, so that phase
    // reports about 0.251.
    const double totalWeight
        = std::accumulate(tables.begin(), tables.end(), 0.0, [](double sum, const Table &t) { return sum + t.weight; });
    double doneWeight = 0;
    BuildReport report;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (stop.stop_requested())
            return Error::cancelled();
        send(BuildPhase::importing(std::string(tables[i].name), doneWeight / totalWeight));
        const auto csvPath = csvFolder / (std::string(tables[i].csvName) + ".csv");
        // imports[i] belongs to tables[i]; the two arrays must keep the same order.
        auto imported = importTable(db, csvPath, tables[i], imports[i], imagePrefix);
        if (!imported)
            return imported.error();
        report.tables.push_back(*imported);
        doneWeight += tables[i].weight;
    }
    send(BuildPhase::importing("", 1.0));

    // This is the last cancellation check; from here on, the indexes, the full-text table, the
    // version and the compaction run to their end.
    if (stop.stop_requested())
        return Error::cancelled();
    send(BuildPhase::creatingIndexes());
    // The indexes are built once all data is in, after the last table's import.
    if (auto indexed = db.execute(CatalogDatabaseFile::indexScript()); !indexed)
        return indexed.error();
    if (auto fullText = db.execute(CatalogDatabaseFile::fullTextScript()); !fullText)
        return fullText.error();
    // The value written here is what RebrickableDatabase::schemaVersion() reads back.
    if (auto versioned = db.execute("PRAGMA user_version = " + std::to_string(CatalogDatabaseFile::userVersion));
        !versioned)
        return versioned.error();
    send(BuildPhase::vacuuming());
    if (auto compacted = compact(db); !compacted)
        return compacted.error();

    const std::chrono::duration<double> duration = std::chrono::steady_clock::now() - start;
    // The size is measured after any VACUUM, so it is the size of the finished file.
    send(BuildPhase::complete(fileSize(outputPath), duration.count()));
    return report;
}

} // namespace Ostrande::RebrickableDatabaseBuilder
