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
#include <unordered_map>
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
// Statements are prepared once per reader and kept (the connection's statement
// cache); lists of ids, years and part numbers are bound as one JSON array
// parameter, so a statement's text does not depend on how many there are.
//
// Not thread-safe: one caller at a time per reader (separate readers on one
// file may be used side by side).
class RebrickableDatabase
{
public:
    // A theme with its kept children (themeTree()).
    struct ThemeNode
    {
        std::int64_t id = 0;
        std::string name;
        std::vector<ThemeNode> children;

        friend bool operator==(const ThemeNode &, const ThemeNode &) = default;
    };

    // The sets of one theme: how many, and their first and last year.
    struct ThemeSetStatistics
    {
        std::int64_t themeID = 0;
        std::int64_t setCount = 0;
        std::int64_t minYear = 0;
        std::int64_t maxYear = 0;
    };

    // The lines of a set's newest inventory (inventoryPartsWithImages()) and the catalog's records that they
    // name: their parts, their colours and the categories of those parts (category 0 for a line whose part
    // the catalog lacks), each record the catalog has once, by its key.
    struct InventoryRecords
    {
        std::vector<InventoryPart> lines;
        std::unordered_map<std::string, Part> parts; // by part number
        std::unordered_map<std::int64_t, Color> colors; // by id
        std::unordered_map<std::int64_t, PartCategory> categories; // by id
    };

    // One piece of a set search text (the caller splits and classifies the
    // text): a prefix of a set number or a name, or of a set number only.
    struct SearchTerm
    {
        std::string text; // UTF-8, without the full-text syntax characters " * ( ) { } : ^ ~
        bool setNumberOnly = false;
    };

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

    // The file's user version (its schema version).
    Result<std::int64_t> schemaVersion() const;
    // Whether the file has the full-text table of set numbers and names (sets_fts).
    Result<bool> hasFullTextIndex() const;

    // The lines of the set's newest inventory (as inventoryParts()) with their
    // stored image text (a full address or a file name below the part-image
    // folder; no value when NULL).
    Result<std::vector<InventoryPart>> inventoryPartsWithImages(const std::string &setNum) const;
    // The same lines with the records they name: four statements, however many lines and records there are.
    Result<InventoryRecords> inventoryRecords(const std::string &setNum) const;

    // Root themes in name order (byte-wise), each with its children in name
    // order; a theme with no sets and no kept children is dropped. A cycle of
    // parent links ends at the theme met again on the current path.
    Result<std::vector<ThemeNode>> themeTree() const;
    // Every theme that has sets, with their count and years (by theme id).
    Result<std::vector<ThemeSetStatistics>> themeSetStatistics() const;
    // The theme, its children, their children, ... (breadth-first, each id
    // once, in the database's order within a level). The given id comes first
    // even when no theme has it.
    Result<std::vector<std::int64_t>> descendantThemeIDs(std::int64_t themeID) const;

    // The three forms of the set search, at most `limit` sets. `themeIDs`, when
    // given, restricts the sets to those themes.
    // Full text: the expression (fullTextExpression()) over set numbers and
    // names, best match first (FTS5 rank); with years, only sets of those years.
    Result<std::vector<RebrickableSet>> searchSetsFullText(const std::string &expression,
        const std::vector<std::int64_t> &years, const std::vector<std::int64_t> *themeIDs, std::int64_t limit) const;
    // The sets of the years, newest year first, then by name.
    Result<std::vector<RebrickableSet>> searchSetsOfYears(
        const std::vector<std::int64_t> &years, const std::vector<std::int64_t> *themeIDs, std::int64_t limit) const;
    // LIKE: every token of the text (KestrovaCore::SearchTokenizer) within the
    // name or the set number (or, for a year token, the year), newest year
    // first, then by name. The tokens are not escaped: "%" and "_" keep their
    // LIKE meaning. An empty text matches every set.
    Result<std::vector<RebrickableSet>> searchSetsLike(
        const std::string &text, const std::vector<std::int64_t> *themeIDs, std::int64_t limit) const;

    // The full-text expression of the terms: each a prefix match, in the set
    // number and the name ("{set_num name}: ") or the set number only
    // ("{set_num}: "), joined by " AND "; no value without terms. A term that
    // FTS5 would not read as a bareword (any ASCII character other than a
    // letter, a digit or "_", or an operator word AND, OR, NOT, NEAR) is
    // written as a quoted phrase.
    static std::optional<std::string> fullTextExpression(const std::vector<SearchTerm> &terms);

private:
    explicit RebrickableDatabase(std::shared_ptr<SQLiteConnection> connection);
    Result<std::int64_t> count(const std::string &sql) const;

    std::shared_ptr<SQLiteConnection> m_connection;
};

} // namespace Ostrande
