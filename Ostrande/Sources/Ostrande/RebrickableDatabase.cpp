/*
 * Reads the catalogue from a SQLite file opened read-only and turns its rows into the module's
 * record values. Each query method builds its SQL from a shared column list. It hands the
 * connection a binder that fills the ? placeholders in order and a mapper that reads one row, and
 * it passes any Error on unchanged. Lists of keys go in as one JSON array text matched through
 * json_each, so a statement has a fixed number of parameters however long the list is. Sets can be
 * searched three ways: an FTS5 match on sets_fts, a filter by years, or a tokenized LIKE search.
 */
#include "Ostrande/RebrickableDatabase.h"

#include "Ostrande/CatalogDatabaseFile.h"
#include "Ostrande/SQLiteConnection.h"

#include <KestrovaCore/SearchTokenizer.h>

#include <functional>
#include <unordered_map>
#include <unordered_set>

#ifndef OSTRANDE_PACKAGED_CATALOG
#error "OSTRANDE_PACKAGED_CATALOG must name the packaged catalog relative to the program's folder"
#endif

namespace Ostrande {

namespace {

using Statement = SQLiteStatement;

// Each column list fixes the column order that the matching read...Row function reads by index, so
// adding or reordering a column means changing both together.
const std::string setColumns = "SELECT set_num, name, year, theme_id, num_parts, img_url FROM sets";
const std::string partColumns = "SELECT part_num, name, part_cat_id, part_material FROM parts";
const std::string minifigColumns = "SELECT fig_num, name, num_parts, img_url FROM minifigs";
const std::string colorColumns = "SELECT id, name, rgb, is_trans FROM colors";
const std::string themeColumns = "SELECT id, name, parent_id FROM themes";
// Keeps only rows of the highest inventory version of a set. Both ? take the same set number, so
// callers bind it twice. {alias} is replaced with the alias of the table being joined.
const std::string newestInventoryOfSet = "JOIN inventories i ON {alias}.inventory_id = i.id\n"
                                         "WHERE i.set_num = ?\n"
                                         "AND i.version = (SELECT MAX(i2.version) FROM inventories i2 "
                                         "WHERE i2.set_num = ?)";

std::string inventoryQuery(const std::string &select, const std::string &alias, const std::string &orderBy = {})
{
    std::string join = newestInventoryOfSet;
    // 7 is the length of "{alias}", and only its first occurrence is replaced. With alias "ip" the
    // join begins "JOIN inventories i ON ip.inventory_id = i.id".
    join.replace(join.find("{alias}"), 7, alias);
    return select + "\n" + join + (orderBy.empty() ? "" : "\n" + orderBy);
}

RebrickableSet readSetRow(const Statement &s)
{
    // optionalString reads a NULL img_url as no value.
    return RebrickableSet(s.string(0), s.string(1), s.int64(2), s.int64(3), s.int64(4), s.optionalString(5));
}

Part readPartRow(const Statement &s)
{
    return Part(s.string(0), s.string(1), s.int64(2), s.string(3));
}

Minifig readMinifigRow(const Statement &s)
{
    return Minifig(s.string(0), s.string(1), s.int64(2), s.optionalString(3));
}

Color readColorRow(const Statement &s)
{
    return Color(s.int64(0), s.string(1), s.string(2), s.boolean(3));
}

PartCategory readPartCategoryRow(const Statement &s)
{
    return PartCategory(s.int64(0), s.string(1));
}

Theme readThemeRow(const Statement &s)
{
    return Theme(s.int64(0), s.string(1), s.optionalInt(2));
}

std::int64_t readFirstInteger(const Statement &s)
{
    return s.int64(0);
}

// The lambda holds text by reference, so the binder must run while that string lives; each caller
// here passes it straight into a query call. times binds the same text to that many consecutive
// placeholders.
SQLiteConnection::Binder bindText(const std::string &text, int times = 1)
{
    return [&text, times](Statement &s) {
        for (int i = 0; i < times; ++i)
            s.bindText(text);
    };
}

SQLiteConnection::Binder bindInteger(std::int64_t value)
{
    return [value](Statement &s) { s.bindInt64(value); };
}

SQLiteConnection::Binder bindLikePattern(const std::string &text, std::int64_t limit)
{
    // The pattern is built once into the lambda, so it outlives the caller's text. Wrapping it in
    // % lets LIKE match the text anywhere in the column.
    return [pattern = "%" + text + "%", limit](Statement &s) {
        s.bindText(pattern);
        s.bindInt64(limit);
    };
}

// A list of integers as one JSON array text, for "IN (SELECT value FROM json_each(?))".
std::string jsonArray(const std::vector<std::int64_t> &values)
{
    // Example: {3, 17} gives "[3,17]". An empty list gives "[]", for which json_each yields no
    // rows, so the IN test matches nothing.
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i)
        text += (i ? "," : "") + std::to_string(values[i]);
    return text + "]";
}

// A list of texts (UTF-8) as one JSON array text: each a JSON string, with the quotation mark, the backslash and
// the control characters escaped.
std::string jsonArray(const std::vector<std::string> &values)
{
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        text += i ? ",\"" : "\"";
        for (const char ch : values[i]) {
            const auto c = static_cast<unsigned char>(ch);
            if (c == '"' || c == '\\') {
                text += '\\';
                text += ch;
            } else if (c < 0x20) {
                static const char hex[] = "0123456789abcdef";
                text += "\\u00";
                text += hex[c >> 4];
                text += hex[c & 0xF];
            } else {
                text += ch;
            }
        }
        text += '"';
    }
    return text + "]";
}

// This goes after a column name; its single ? takes a JSON array text from jsonArray.
const std::string inList = " IN (SELECT value FROM json_each(?))";

// Reads the rows of `select` (a statement ending in the column to match) whose column holds one of `keys` into
// `found`, each by its key.
template <typename Record, typename Key, typename KeyOf>
Result<void> readByKeys(SQLiteConnection &connection, const std::string &select, const std::vector<Key> &keys,
    const SQLiteConnection::Mapper<Record> &read, KeyOf keyOf, std::unordered_map<Key, Record> &found)
{
    // One statement covers the whole key list. emplace keeps the first row when two rows share a
    // key and leaves entries already in found untouched.
    auto rows = connection.query<Record>(
        select + inList, [list = jsonArray(keys)](Statement &s) { s.bindText(list); }, read);
    if (!rows)
        return rows.error();
    for (Record &row : *rows)
        found.emplace(keyOf(row), std::move(row));
    return {};
}

// FTS5 reads a bareword as a term only when every character is an ASCII letter
// or digit, "_", U+001A or a non-ASCII character, and the word is not one of its
// operators.
bool isFullTextBareword(const std::string &piece)
{
    // Only these upper-case spellings are tested, so "and" in lower case still counts as a
    // bareword.
    if (piece == "AND" || piece == "OR" || piece == "NOT" || piece == "NEAR")
        return false;
    for (const char ch : piece) {
        const auto c = static_cast<unsigned char>(ch);
        const bool ok = c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == 0x1A;
        if (!ok)
            return false;
    }
    return true;
}

// Makes one prefix term. A bareword gets a trailing *, so "castle" gives castle*. Anything else
// goes in double quotes, with each inner quote doubled, before the *: a"b-c gives "a""b-c"*.
std::string fullTextPrefix(const std::string &piece)
{
    if (isFullTextBareword(piece))
        return piece + "*";
    std::string quoted = "\"";
    for (const char c : piece)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"*";
}

} // namespace

RebrickableDatabase::RebrickableDatabase(std::shared_ptr<SQLiteConnection> connection)
    : m_connection(std::move(connection))
{
}

Result<std::shared_ptr<RebrickableDatabase>> RebrickableDatabase::open(const std::filesystem::path &path)
{
    auto connection = SQLiteConnection::open(path.string(), SQLiteConnection::OpenMode::readOnly);
    if (!connection)
        return connection.error();
    // Asked for as the catalog's readers do; a read-only connection cannot
    // change the journal mode, which is fine.
    (void)(*connection)->execute("PRAGMA journal_mode=WAL");
    return std::shared_ptr<RebrickableDatabase>(new RebrickableDatabase(std::move(*connection)));
}

std::filesystem::path RebrickableDatabase::packagedPath()
{
    std::error_code error;
    // /proc/self/exe is the Linux link to the running program; a link that cannot be read gives an
    // empty path.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || program.empty())
        return {};
    // lexically_normal folds any "." or ".." parts of the configured relative path without
    // touching the disk.
    return (program.parent_path() / OSTRANDE_PACKAGED_CATALOG).lexically_normal();
}

Result<std::shared_ptr<RebrickableDatabase>> RebrickableDatabase::openPackaged()
{
    std::error_code error;
    // The error_code overload keeps exists from throwing. An empty path from packagedPath, or any
    // filesystem error, ends as notFound.
    if (!std::filesystem::exists(packagedPath(), error))
        return Error::notFound();
    return open(packagedPath());
}

Result<std::optional<RebrickableSet>> RebrickableDatabase::set(const std::string &setNum) const
{
    // queryOne gives an empty optional when no set has that number.
    return m_connection->queryOne<RebrickableSet>(setColumns + " WHERE set_num = ?", bindText(setNum), readSetRow);
}

Result<std::vector<RebrickableSet>> RebrickableDatabase::searchSets(const std::string &text, std::int64_t limit) const
{
    // Matches the text anywhere in the name, puts the newest year first and returns at most limit
    // rows.
    return m_connection->query<RebrickableSet>(
        setColumns + " WHERE name LIKE ? ORDER BY year DESC LIMIT ?", bindLikePattern(text, limit), readSetRow);
}

Result<std::vector<RebrickableSet>> RebrickableDatabase::setsForTheme(std::int64_t themeID) const
{
    return m_connection->query<RebrickableSet>(
        setColumns + " WHERE theme_id = ? ORDER BY year DESC", bindInteger(themeID), readSetRow);
}

Result<std::vector<RebrickableSet>> RebrickableDatabase::setsForYear(std::int64_t year) const
{
    return m_connection->query<RebrickableSet>(
        setColumns + " WHERE year = ? ORDER BY name", bindInteger(year), readSetRow);
}

Result<std::optional<Part>> RebrickableDatabase::part(const std::string &partNum) const
{
    return m_connection->queryOne<Part>(partColumns + " WHERE part_num = ?", bindText(partNum), readPartRow);
}

Result<std::vector<Part>> RebrickableDatabase::searchParts(const std::string &text, std::int64_t limit) const
{
    return m_connection->query<Part>(
        partColumns + " WHERE name LIKE ? LIMIT ?", bindLikePattern(text, limit), readPartRow);
}

Result<std::vector<Color>> RebrickableDatabase::allColors() const
{
    // nullptr means the statement has no parameters to bind.
    return m_connection->query<Color>(colorColumns + " ORDER BY name", nullptr, readColorRow);
}

Result<std::optional<Color>> RebrickableDatabase::color(std::int64_t id) const
{
    return m_connection->queryOne<Color>(colorColumns + " WHERE id = ?", bindInteger(id), readColorRow);
}

Result<std::vector<Theme>> RebrickableDatabase::allThemes() const
{
    return m_connection->query<Theme>(themeColumns + " ORDER BY name", nullptr, readThemeRow);
}

Result<std::optional<Theme>> RebrickableDatabase::theme(std::int64_t id) const
{
    return m_connection->queryOne<Theme>(themeColumns + " WHERE id = ?", bindInteger(id), readThemeRow);
}

Result<std::string> RebrickableDatabase::themePath(std::int64_t id) const
{
    std::vector<std::string> names; // leaf first
    std::unordered_set<std::int64_t> visited;
    std::optional<std::int64_t> next = id;
    // Walks parent links upward. visited stops the walk when an id comes round again, and a
    // missing theme ends it, so an unknown id gives an empty string. Example: theme 7 with parent
    // 2, whose parent is null, gives "<name of 2> > <name of 7>".
    while (next && visited.insert(*next).second) {
        auto found = theme(*next);
        if (!found)
            return found.error();
        if (!*found)
            break;
        names.push_back((*found)->name());
        next = (*found)->parentID();
    }
    std::string path;
    // The names are joined in reverse so the root comes first.
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        path += (path.empty() ? "" : " > ") + *name;
    return path;
}

Result<std::optional<PartCategory>> RebrickableDatabase::partCategory(std::int64_t id) const
{
    return m_connection->queryOne<PartCategory>(
        "SELECT id, name FROM part_categories WHERE id = ?", bindInteger(id), readPartCategoryRow);
}

Result<std::optional<Minifig>> RebrickableDatabase::minifig(const std::string &figNum) const
{
    return m_connection->queryOne<Minifig>(minifigColumns + " WHERE fig_num = ?", bindText(figNum), readMinifigRow);
}

Result<std::vector<Minifig>> RebrickableDatabase::searchMinifigs(const std::string &text, std::int64_t limit) const
{
    return m_connection->query<Minifig>(
        minifigColumns + " WHERE name LIKE ? LIMIT ?", bindLikePattern(text, limit), readMinifigRow);
}

Result<std::vector<InventoryPart>> RebrickableDatabase::inventoryParts(const std::string &setNum) const
{
    static const std::string sql
        = inventoryQuery("SELECT ip.inventory_id, ip.part_num, ip.color_id, ip.quantity, ip.is_spare\n"
                         "FROM inventory_parts ip",
            "ip", "ORDER BY ip.part_num");
    // img_url is not selected here, so every line has no image address; inventoryPartsWithImages
    // reads it.
    return m_connection->query<InventoryPart>(sql, bindText(setNum, 2), [](const Statement &s) {
        return InventoryPart(s.int64(0), s.string(1), s.int64(2), s.int64(3), s.boolean(4), std::nullopt);
    });
}

Result<std::vector<InventoryMinifig>> RebrickableDatabase::inventoryMinifigs(const std::string &setNum) const
{
    static const std::string sql
        = inventoryQuery("SELECT im.inventory_id, im.fig_num, im.quantity\nFROM inventory_minifigs im", "im");
    return m_connection->query<InventoryMinifig>(sql, bindText(setNum, 2),
        [](const Statement &s) { return InventoryMinifig(s.int64(0), s.string(1), s.int64(2)); });
}

Result<std::vector<InventorySet>> RebrickableDatabase::inventorySets(const std::string &setNum) const
{
    static const std::string sql
        = inventoryQuery("SELECT isub.inventory_id, isub.set_num, isub.quantity\nFROM inventory_sets isub", "isub");
    return m_connection->query<InventorySet>(
        sql, bindText(setNum, 2), [](const Statement &s) { return InventorySet(s.int64(0), s.string(1), s.int64(2)); });
}

Result<std::optional<Inventory>> RebrickableDatabase::latestInventory(const std::string &setNum) const
{
    // Takes only the highest version, the same rule newestInventoryOfSet applies to the line
    // queries.
    return m_connection->queryOne<Inventory>(
        "SELECT id, version, set_num FROM inventories WHERE set_num = ? ORDER BY version DESC LIMIT 1",
        bindText(setNum), [](const Statement &s) { return Inventory(s.int64(0), s.int64(1), s.string(2)); });
}

Result<std::vector<PartRelationship>> RebrickableDatabase::relationships(const std::string &partNum) const
{
    return m_connection->query<PartRelationship>(
        "SELECT rel_type, child_part_num, parent_part_num FROM part_relationships "
        "WHERE child_part_num = ? OR parent_part_num = ?",
        bindText(partNum, 2), [](const Statement &s) {
            const auto type = PartRelationship::relationType(s.string(0));
            // A code outside the six known ones is read as alternate instead of failing the whole
            // query.
            return PartRelationship(type.value_or(PartRelationship::RelationType::alternate), s.string(1), s.string(2));
        });
}

Result<std::vector<Element>> RebrickableDatabase::elements(const std::string &partNum) const
{
    return m_connection->query<Element>(
        "SELECT element_id, part_num, color_id, design_id FROM elements WHERE part_num = ?", bindText(partNum),
        [](const Statement &s) { return Element(s.string(0), s.string(1), s.int64(2), s.optionalString(3)); });
}

// Reads the integer in the first column of the first row; a statement that returns no row gives 0.
Result<std::int64_t> RebrickableDatabase::count(const std::string &sql) const
{
    auto value = m_connection->queryOne<std::int64_t>(sql, nullptr, readFirstInteger);
    if (!value)
        return value.error();
    return value->value_or(0);
}

Result<std::int64_t> RebrickableDatabase::setCount() const
{
    return count("SELECT COUNT(*) FROM sets");
}

Result<std::int64_t> RebrickableDatabase::partCount() const
{
    return count("SELECT COUNT(*) FROM parts");
}

Result<std::vector<std::int64_t>> RebrickableDatabase::distinctYears() const
{
    return m_connection->query<std::int64_t>(
        "SELECT DISTINCT year FROM sets ORDER BY year DESC", nullptr, readFirstInteger);
}

Result<std::int64_t> RebrickableDatabase::schemaVersion() const
{
    return count("PRAGMA user_version");
}

Result<bool> RebrickableDatabase::hasFullTextIndex() const
{
    // Only checks that a table named sets_fts exists, the table searchSetsFullText matches
    // against.
    auto found = count("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'sets_fts'");
    if (!found)
        return found.error();
    return *found > 0;
}

Result<std::vector<InventoryPart>> RebrickableDatabase::inventoryPartsWithImages(const std::string &setNum) const
{
    static const std::string sql
        = inventoryQuery("SELECT ip.inventory_id, ip.part_num, ip.color_id, ip.quantity, ip.is_spare, ip.img_url\n"
                         "FROM inventory_parts ip",
            "ip", "ORDER BY ip.part_num");
    return m_connection->query<InventoryPart>(sql, bindText(setNum, 2), [](const Statement &s) {
        return InventoryPart(s.int64(0), s.string(1), s.int64(2), s.int64(3), s.boolean(4), s.optionalString(5));
    });
}

Result<RebrickableDatabase::InventoryRecords> RebrickableDatabase::inventoryRecords(const std::string &setNum) const
{
    auto lines = inventoryPartsWithImages(setNum);
    if (!lines)
        return lines.error();
    InventoryRecords found;
    found.lines = std::move(*lines);
    // Each record once, whatever the number of lines that name it: one statement per kind of record.
    std::vector<std::string> partNums;
    std::vector<std::int64_t> colorIDs;
    std::unordered_set<std::string> seenParts;
    std::unordered_set<std::int64_t> seenColors;
    // partNums and colorIDs keep first-seen order, and the seen sets drop repeats so each key is
    // sent once.
    for (const InventoryPart &line : found.lines) {
        if (seenParts.insert(line.partNum()).second)
            partNums.push_back(line.partNum());
        if (seenColors.insert(line.colorID()).second)
            colorIDs.push_back(line.colorID());
    }
    // Each lookup fills its map keyed by part number or color id. A key with no catalog row simply
    // has no entry, so readers of InventoryRecords must expect a line whose part or color is
    // absent.
    if (auto read = readByKeys(
            *m_connection, partColumns + " WHERE part_num", partNums, SQLiteConnection::Mapper<Part>(readPartRow),
            [](const Part &part) { return part.partNum(); }, found.parts);
        !read)
        return read.error();
    if (auto read = readByKeys(
            *m_connection, colorColumns + " WHERE id", colorIDs, SQLiteConnection::Mapper<Color>(readColorRow),
            [](const Color &color) { return color.id(); }, found.colors);
        !read)
        return read.error();
    // The categories of the parts found, and category 0 for a line whose part the catalog lacks.
    std::vector<std::int64_t> categoryIDs;
    std::unordered_set<std::int64_t> seenCategories;
    for (const std::string &partNum : partNums) {
        const auto part = found.parts.find(partNum);
        // A part absent from found.parts counts as category 0, so category 0 is looked up whenever
        // some line's part is missing.
        if (const std::int64_t id = part == found.parts.end() ? 0 : part->second.partCatID();
            seenCategories.insert(id).second)
            categoryIDs.push_back(id);
    }
    if (auto read = readByKeys(
            *m_connection, std::string("SELECT id, name FROM part_categories WHERE id"), categoryIDs,
            SQLiteConnection::Mapper<PartCategory>(readPartCategoryRow),
            [](const PartCategory &category) { return category.id(); }, found.categories);
        !read)
        return read.error();
    return found;
}

Result<std::vector<RebrickableDatabase::ThemeNode>> RebrickableDatabase::themeTree() const
{
    // Themes come ordered by name, so the roots and each list of children keep name order.
    auto themes = allThemes();
    if (!themes)
        return themes.error();
    std::unordered_set<std::int64_t> withSets;
    auto read = m_connection->query<std::int64_t>("SELECT DISTINCT theme_id FROM sets", nullptr, readFirstInteger);
    if (!read)
        return read.error();
    withSets.insert(read->begin(), read->end());

    // These pointers into *themes stay valid because the vector is not changed after this point.
    std::vector<const Theme *> roots;
    std::unordered_map<std::int64_t, std::vector<const Theme *>> children;
    for (const Theme &theme : *themes) {
        // A theme whose parent id names no existing theme is filed under that id but never reached
        // from a root, so it is left out of the tree.
        if (theme.parentID())
            children[*theme.parentID()].push_back(&theme);
        else
            roots.push_back(&theme);
    }

    // Depth-first; `visiting` holds the ids on the current path, so a cycle of
    // parent links (which a sound catalogue never has) ends instead of looping.
    std::unordered_set<std::int64_t> visiting;
    // std::function lets the lambda call itself.
    std::function<std::optional<ThemeNode>(const Theme &)> build = [&](const Theme &theme) -> std::optional<ThemeNode> {
        if (!visiting.insert(theme.id()).second)
            return std::nullopt;
        ThemeNode node { theme.id(), theme.name(), {} };
        if (const auto it = children.find(theme.id()); it != children.end())
            for (const Theme *child : it->second)
                if (auto childNode = build(*child))
                    node.children.push_back(std::move(*childNode));
        visiting.erase(theme.id());
        // A theme is dropped when it has no sets and no kept children, which prunes whole empty
        // branches. Example: a root with no sets whose only child has sets is kept, holding that
        // child.
        if (node.children.empty() && !withSets.count(theme.id()))
            return std::nullopt;
        return node;
    };
    std::vector<ThemeNode> tree;
    for (const Theme *root : roots)
        if (auto node = build(*root))
            tree.push_back(std::move(*node));
    return tree;
}

Result<std::vector<RebrickableDatabase::ThemeSetStatistics>> RebrickableDatabase::themeSetStatistics() const
{
    return m_connection->query<ThemeSetStatistics>(
        "SELECT theme_id, COUNT(*), MIN(year), MAX(year) FROM sets GROUP BY theme_id", nullptr, [](const Statement &s) {
            // One row per theme_id that has sets: the id, the number of sets, the first year and
            // the last year.
            return ThemeSetStatistics { s.int64(0), s.int64(1), s.int64(2), s.int64(3) };
        });
}

Result<std::vector<std::int64_t>> RebrickableDatabase::descendantThemeIDs(std::int64_t themeID) const
{
    // Breadth-first. result starts with themeID itself, even when no such theme exists, and each
    // round asks for all children of the current level in one statement. Example: 1 with children
    // 2 and 3, and 4 under 2, gives [1, 2, 3, 4].
    std::vector<std::int64_t> result { themeID };
    std::unordered_set<std::int64_t> seen { themeID };
    std::vector<std::int64_t> level { themeID };
    while (!level.empty()) {
        auto children = m_connection->query<std::int64_t>(
            "SELECT id FROM themes WHERE parent_id" + inList,
            [list = jsonArray(level)](Statement &s) { s.bindText(list); }, readFirstInteger);
        if (!children)
            return children.error();
        std::vector<std::int64_t> next;
        for (const std::int64_t id : *children)
            if (seen.insert(id).second)
                next.push_back(id);
        result.insert(result.end(), next.begin(), next.end());
        level = std::move(next);
    }
    return result;
}

Result<std::vector<RebrickableSet>> RebrickableDatabase::searchSetsFullText(const std::string &expression,
    const std::vector<std::int64_t> &years, const std::vector<std::int64_t> *themeIDs, std::int64_t limit) const
{
    std::string sql = "SELECT s.set_num, s.name, s.year, s.theme_id, s.num_parts, s.img_url\n"
                      "FROM sets_fts fts\n"
                      "JOIN sets s ON s.rowid = fts.rowid\n"
                      "WHERE sets_fts MATCH ?";
    // A null themeIDs means no theme filter, while a non-null empty list matches no set. An empty
    // years list means any year.
    if (themeIDs)
        sql += "\nAND s.theme_id" + inList;
    if (!years.empty())
        sql += " AND s.year" + inList;
    // rank is FTS5's relevance order for the MATCH.
    sql += "\nORDER BY rank\nLIMIT ?";
    return m_connection->query<RebrickableSet>(
        sql,
        [&](Statement &s) {
            s.bindText(expression);
            if (themeIDs)
                s.bindText(jsonArray(*themeIDs));
            if (!years.empty())
                s.bindText(jsonArray(years));
            s.bindInt64(limit);
        },
        readSetRow);
}

Result<std::vector<RebrickableSet>> RebrickableDatabase::searchSetsOfYears(
    const std::vector<std::int64_t> &years, const std::vector<std::int64_t> *themeIDs, std::int64_t limit) const
{
    std::string sql = setColumns + " WHERE ";
    if (themeIDs)
        sql += "theme_id" + inList + " AND ";
    // The year filter always applies, so an empty years list gives no rows.
    sql += "year" + inList + " ORDER BY year DESC, name ASC LIMIT ?";
    return m_connection->query<RebrickableSet>(
        sql,
        [&](Statement &s) {
            if (themeIDs)
                s.bindText(jsonArray(*themeIDs));
            s.bindText(jsonArray(years));
            s.bindInt64(limit);
        },
        readSetRow);
}

Result<std::vector<RebrickableSet>> RebrickableDatabase::searchSetsLike(
    const std::string &text, const std::vector<std::int64_t> *themeIDs, std::int64_t limit) const
{
    // Each token adds a clause that must hold, so every token has to match. A token carrying a
    // year may also match through the year column.
    const std::vector<KestrovaCore::SearchTokenizer::Token> tokens = KestrovaCore::SearchTokenizer::tokenize(text);
    std::string clauses;
    for (const auto &token : tokens)
        clauses += std::string(clauses.empty() ? "" : " AND ") + "(name LIKE ? OR set_num LIKE ?"
            + (token.year ? " OR year = ?" : "") + ")";
    std::string sql = setColumns;
    if (themeIDs)
        sql += " WHERE theme_id" + inList + (clauses.empty() ? "" : " AND " + clauses);
    else if (!clauses.empty())
        sql += " WHERE " + clauses;
    sql += " ORDER BY year DESC, name ASC LIMIT ?";
    return m_connection->query<RebrickableSet>(
        sql,
        [&](Statement &s) {
            // The bind order follows the SQL: the theme list, then for each token the pattern for
            // name, the pattern for set_num and its year if it has one, then limit.
            if (themeIDs)
                s.bindText(jsonArray(*themeIDs));
            for (const auto &token : tokens) {
                const std::string pattern = "%" + token.text + "%";
                s.bindText(pattern);
                s.bindText(pattern);
                if (token.year)
                    s.bindInt64(*token.year);
            }
            s.bindInt64(limit);
        },
        readSetRow);
}

std::optional<std::string> RebrickableDatabase::fullTextExpression(const std::vector<SearchTerm> &terms)
{
    // No terms give no expression instead of an empty MATCH.
    if (terms.empty())
        return std::nullopt;
    std::string expression;
    // Terms are joined with AND, and setNumberOnly limits a term to the set_num column. Example:
    // {"abc", true} and {"castle", false} give {set_num}: abc* AND {set_num name}: castle*.
    for (const SearchTerm &term : terms)
        expression += std::string(expression.empty() ? "" : " AND ")
            + (term.setNumberOnly ? "{set_num}: " : "{set_num name}: ") + fullTextPrefix(term.text);
    return expression;
}

} // namespace Ostrande
