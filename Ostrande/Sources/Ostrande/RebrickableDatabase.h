#pragma once

#include "Ostrande/Color.h"
#include "Ostrande/Element.h"
#include "Ostrande/Inventory.h"
#include "Ostrande/InventoryMinifig.h"
#include "Ostrande/InventoryPart.h"
#include "Ostrande/InventorySet.h"
#include "Ostrande/Minifig.h"
#include "Ostrande/Part.h"
#include "Ostrande/PartCategory.h"
#include "Ostrande/PartRelationship.h"
#include "Ostrande/RebrickableSet.h"
#include "Ostrande/Result.h"
#include "Ostrande/Theme.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrande {

class SQLiteConnection;

// The module's own read-only query interface over a catalog database file
// (CatalogDatabaseFile): typed lookups and searches that give catalog records.
// Shared ownership; the file is closed when the last owner lets go.
//
// Queries fail with prepareFailed (for example when the file lacks a table) or
// executeFailed (a read error while stepping); otherwise they give their rows,
// an empty list or no value. Inventory queries read a set's newest inventory:
// the rows of every inventory of the set with its highest version. Inventory
// part records never carry an image link. LIKE searches match
// "%" + text + "%" with the text unescaped ("%" and "_" keep their LIKE
// meaning; ASCII letters match in any case).
//
// Not thread-safe: one caller at a time per reader (separate readers on one
// file may be used side by side).
class RebrickableDatabase
{
public:
    // Opens the file read-only (openFailed with SQLite's message).
    static Result<std::shared_ptr<RebrickableDatabase>> open(const std::filesystem::path &path);
    // Opens the packaged catalog (packagedPath()); notFound when it is absent.
    static Result<std::shared_ptr<RebrickableDatabase>> openPackaged();
    // The one place of a packaged catalog, "<prefix>/share/kestrova/rebrickable.sqlite" beside the
    // running program's "<prefix>/bin" (the install rule puts it there); empty when the program's
    // own path cannot be read.
    static std::filesystem::path packagedPath();

    Result<std::optional<RebrickableSet>> set(const std::string &setNum) const;
    // Newest year first, at most `limit`.
    Result<std::vector<RebrickableSet>> searchSets(const std::string &text, std::int64_t limit) const;
    Result<std::vector<RebrickableSet>> setsForTheme(std::int64_t themeID) const; // newest year first
    Result<std::vector<RebrickableSet>> setsForYear(std::int64_t year) const; // by name
    Result<std::optional<Part>> part(const std::string &partNum) const;
    Result<std::vector<Part>> searchParts(const std::string &text, std::int64_t limit) const;
    Result<std::vector<Color>> allColors() const; // by name
    Result<std::optional<Color>> color(std::int64_t id) const;
    Result<std::vector<Theme>> allThemes() const; // by name
    Result<std::optional<Theme>> theme(std::int64_t id) const;
    // The names from the root theme down to this one, joined with " > ": "" for
    // an id that no theme has. A cycle of parent links stops at the repeated id.
    Result<std::string> themePath(std::int64_t id) const;
    Result<std::optional<PartCategory>> partCategory(std::int64_t id) const;
    Result<std::optional<Minifig>> minifig(const std::string &figNum) const;
    Result<std::vector<Minifig>> searchMinifigs(const std::string &text, std::int64_t limit) const;
    Result<std::vector<InventoryPart>> inventoryParts(const std::string &setNum) const; // by part number
    Result<std::vector<InventoryMinifig>> inventoryMinifigs(const std::string &setNum) const;
    Result<std::vector<InventorySet>> inventorySets(const std::string &setNum) const;
    Result<std::optional<Inventory>> latestInventory(const std::string &setNum) const;
    // Every relationship in which the part is the child or the parent, each once.
    // A stored type other than the six codes reads as `alternate`.
    Result<std::vector<PartRelationship>> relationships(const std::string &partNum) const;
    Result<std::vector<Element>> elements(const std::string &partNum) const;
    Result<std::int64_t> setCount() const;
    Result<std::int64_t> partCount() const;
    Result<std::vector<std::int64_t>> distinctYears() const; // newest first

private:
    explicit RebrickableDatabase(std::shared_ptr<SQLiteConnection> connection);
    Result<std::int64_t> count(const std::string &sql) const;

    std::shared_ptr<SQLiteConnection> m_connection;
};

} // namespace Ostrande
