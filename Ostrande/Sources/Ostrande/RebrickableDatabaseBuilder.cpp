#include "Ostrande/RebrickableDatabaseBuilder.h"

#include "Ostrande/CSVFileReader.h"
#include "Ostrande/CSVRowFields_p.h"
#include "Ostrande/CatalogDatabaseFile.h"
#include "Ostrande/CatalogHost.h"
#include "Ostrande/SQLiteConnection.h"

#include <chrono>
#include <numeric>
#include <utility>

namespace Ostrande::RebrickableDatabaseBuilder {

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

    template <typename... Fields> bool operator()(const Fields &...fields) const
    {
        (bindField(statement, fields), ...);
        return true;
    }
};

// Binds one dump row to the table's insert; false when the row parser drops it.
using RowBinder = bool (*)(Row row, SQLiteStatement &insert, std::string_view imagePrefix);

template <auto Reader> bool bindRow(Row row, SQLiteStatement &insert, std::string_view)
{
    return Reader(row, BindAll { insert }).has_value();
}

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

struct TableImport
{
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

Error withContext(const Error &error, std::string_view csvFile)
{
    return Error::executeFailed(error.detail() + " (importing " + std::string(csvFile) + ")", error.sqliteCode());
}

// Streams one dump file into its table, in one transaction.
Result<void> importTable(
    SQLiteConnection &db, const std::filesystem::path &csvPath, const TableImport &import, std::string_view imagePrefix)
{
    auto reader = CSVFileReader::open(csvPath);
    if (!reader)
        return reader.error();
    if (auto begin = db.execute("BEGIN TRANSACTION"); !begin)
        return begin;
    auto insert = db.prepare(import.insert);
    if (!insert)
        return insert.error();
    const std::string csvFile = csvPath.filename().string();
    for (;;) {
        const Result<bool> next = reader->next();
        if (!next)
            return next.error();
        if (!*next)
            break;
        if (!import.bind(reader->row(), *insert, imagePrefix)) {
            insert->reset();
            continue;
        }
        const Result<bool> step = insert->step();
        insert->reset();
        // A key that an earlier row holds: the first row of a key stays.
        if (!step && !step.error().isConstraintViolation())
            return withContext(step.error(), csvFile);
    }
    insert->finalize();
    return db.execute("COMMIT");
}

Result<void> removeOldFile(const std::filesystem::path &path)
{
    std::error_code error;
    std::filesystem::remove(path, error);
    if (error)
        return Error::fileError("Cannot replace " + path.string() + ": " + error.message());
    return {};
}

Result<void> executeEach(SQLiteConnection &db, std::initializer_list<const char *> statements)
{
    for (const char *sql : statements) {
        if (auto result = db.execute(sql); !result)
            return result;
    }
    return {};
}

std::int64_t fileSize(const std::filesystem::path &path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<std::int64_t>(size);
}

} // namespace

Result<void> build(const std::filesystem::path &csvFolder, const std::filesystem::path &outputPath,
    std::string_view catalogHost, const ProgressCallback &progress, std::stop_token stop)
{
    const auto start = std::chrono::steady_clock::now();
    const auto report = [&](const BuildPhase &phase) {
        if (progress)
            progress(phase);
    };
    if (auto removed = removeOldFile(outputPath); !removed)
        return removed;
    auto opened = SQLiteConnection::open(outputPath.string(), SQLiteConnection::OpenMode::create);
    if (!opened)
        return opened.error();
    SQLiteConnection &db = **opened;
    if (auto setUp = executeEach(db,
            { "PRAGMA journal_mode=OFF", "PRAGMA synchronous=OFF", "PRAGMA cache_size=-64000",
                "PRAGMA temp_store=MEMORY" });
        !setUp)
        return setUp;
    if (auto created = db.execute(CatalogDatabaseFile::tableScript()); !created)
        return created;

    const std::string imagePrefix = CatalogHost::partImageURLPrefix(catalogHost);
    const double totalWeight
        = std::accumulate(tables.begin(), tables.end(), 0.0, [](double sum, const Table &t) { return sum + t.weight; });
    double doneWeight = 0;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (stop.stop_requested())
            return Error::cancelled();
        report(BuildPhase::importing(std::string(tables[i].name), doneWeight / totalWeight));
        const auto csvPath = csvFolder / (std::string(tables[i].csvName) + ".csv");
        if (auto imported = importTable(db, csvPath, imports[i], imagePrefix); !imported)
            return imported;
        doneWeight += tables[i].weight;
    }
    report(BuildPhase::importing("", 1.0));

    if (stop.stop_requested())
        return Error::cancelled();
    report(BuildPhase::creatingIndexes());
    if (auto indexed = db.execute(CatalogDatabaseFile::indexScript()); !indexed)
        return indexed;
    if (auto fullText = db.execute(CatalogDatabaseFile::fullTextScript()); !fullText)
        return fullText;
    if (auto versioned = db.execute("PRAGMA user_version = " + std::to_string(CatalogDatabaseFile::userVersion));
        !versioned)
        return versioned;
    report(BuildPhase::vacuuming());
    // VACUUM copies the whole file into a temporary database and back: through a
    // temporary file rather than memory, which would add the file's size to the
    // peak memory (measured: no slower).
    if (auto vacuumed = executeEach(db, { "PRAGMA temp_store=FILE", "VACUUM" }); !vacuumed)
        return vacuumed;

    const std::chrono::duration<double> duration = std::chrono::steady_clock::now() - start;
    report(BuildPhase::complete(fileSize(outputPath), duration.count()));
    return {};
}

} // namespace Ostrande::RebrickableDatabaseBuilder
