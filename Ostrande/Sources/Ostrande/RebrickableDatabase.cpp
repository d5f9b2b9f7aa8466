#include "Ostrande/RebrickableDatabase.h"

#include "Ostrande/CatalogDatabaseFile.h"
#include "Ostrande/SQLiteConnection.h"

#include <unordered_set>

#ifndef OSTRANDE_PACKAGED_CATALOG
#error "OSTRANDE_PACKAGED_CATALOG must name the packaged catalog relative to the program's folder"
#endif

namespace Ostrande {

namespace {

using Statement = SQLiteStatement;

const std::string setColumns = "SELECT set_num, name, year, theme_id, num_parts, img_url FROM sets";
const std::string partColumns = "SELECT part_num, name, part_cat_id, part_material FROM parts";
const std::string minifigColumns = "SELECT fig_num, name, num_parts, img_url FROM minifigs";
const std::string colorColumns = "SELECT id, name, rgb, is_trans FROM colors";
const std::string themeColumns = "SELECT id, name, parent_id FROM themes";
const std::string newestInventoryOfSet = "JOIN inventories i ON {alias}.inventory_id = i.id\n"
                                         "WHERE i.set_num = ?\n"
                                         "AND i.version = (SELECT MAX(i2.version) FROM inventories i2 "
                                         "WHERE i2.set_num = ?)";

std::string inventoryQuery(const std::string &select, const std::string &alias, const std::string &orderBy = {})
{
    std::string join = newestInventoryOfSet;
    join.replace(join.find("{alias}"), 7, alias);
    return select + "\n" + join + (orderBy.empty() ? "" : "\n" + orderBy);
}

RebrickableSet readSetRow(const Statement &s)
{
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

Theme readThemeRow(const Statement &s)
{
    return Theme(s.int64(0), s.string(1), s.optionalInt(2));
}

std::int64_t readFirstInteger(const Statement &s)
{
    return s.int64(0);
}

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
    return [pattern = "%" + text + "%", limit](Statement &s) {
        s.bindText(pattern);
        s.bindInt64(limit);
    };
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
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || program.empty())
        return {};
    return (program.parent_path() / OSTRANDE_PACKAGED_CATALOG).lexically_normal();
}

Result<std::shared_ptr<RebrickableDatabase>> RebrickableDatabase::openPackaged()
{
    std::error_code error;
    if (!std::filesystem::exists(packagedPath(), error))
        return Error::notFound();
    return open(packagedPath());
}

Result<std::optional<RebrickableSet>> RebrickableDatabase::set(const std::string &setNum) const
{
    return m_connection->queryOne<RebrickableSet>(setColumns + " WHERE set_num = ?", bindText(setNum), readSetRow);
}

Result<std::vector<RebrickableSet>> RebrickableDatabase::searchSets(const std::string &text, std::int64_t limit) const
{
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
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        path += (path.empty() ? "" : " > ") + *name;
    return path;
}

Result<std::optional<PartCategory>> RebrickableDatabase::partCategory(std::int64_t id) const
{
    return m_connection->queryOne<PartCategory>("SELECT id, name FROM part_categories WHERE id = ?", bindInteger(id),
        [](const Statement &s) { return PartCategory(s.int64(0), s.string(1)); });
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
            return PartRelationship(type.value_or(PartRelationship::RelationType::alternate), s.string(1), s.string(2));
        });
}

Result<std::vector<Element>> RebrickableDatabase::elements(const std::string &partNum) const
{
    return m_connection->query<Element>(
        "SELECT element_id, part_num, color_id, design_id FROM elements WHERE part_num = ?", bindText(partNum),
        [](const Statement &s) { return Element(s.string(0), s.string(1), s.int64(2), s.optionalString(3)); });
}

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

} // namespace Ostrande
