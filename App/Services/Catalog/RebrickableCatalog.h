#pragma once

#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Ostrande {
class RebrickableDatabase;
}

namespace Kestrova {

// The application's read-only handle on the local catalog database
// ("rebrickable.sqlite"): a Qt-facing adapter over Ostrande's reader
// (Ostrande::RebrickableDatabase), which runs the statements and keeps them
// prepared. Shared by reference; any thread may call its queries. The handle
// holds two connections on the file, each used by one call at a time under its
// own lock: one for the GUI thread alone, so that the GUI thread never waits
// for a statement of another thread (a search, a parts copy), and one that the
// other threads take turns on. Queries never report errors: a failure gives the
// empty result of its kind (none, an empty list, 0, the empty text) and is
// logged.
//
// The process-wide slot shared() holds the current handle (or none when no
// catalog opens). Only the application object reaches it: it hands the slot to
// the rest as a provider (a function answering the current handle). Callers
// ask the provider once per operation and keep their reference only for that
// operation, so a rebuild reaches everybody at their next operation while work
// under way finishes on the handle it started with.
class RebrickableCatalog final
{
public:
    struct CatalogSetResult
    {
        QString setNum;
        QString name;
        qint64 year = 0;
        qint64 themeID = 0;
        qint64 numParts = 0;
        std::optional<QString> imgURL;

        const QString &id() const { return setNum; }
        friend bool operator==(const CatalogSetResult &, const CatalogSetResult &) = default;
    };

    struct ThemeNode
    {
        qint64 id = 0;
        QString name;
        std::vector<ThemeNode> children;

        friend bool operator==(const ThemeNode &, const ThemeNode &) = default;
    };

    struct FlatThemeResult
    {
        qint64 id = 0;
        QString name;
        QString path; // ancestors' names and its own, root first, joined by " > "
        qint64 setCount = 0;
        qint64 minYear = 0;
        qint64 maxYear = 0;

        friend bool operator==(const FlatThemeResult &, const FlatThemeResult &) = default;
    };

    struct CatalogInventoryPartResult
    {
        QString partNum;
        qint64 colorID = 0;
        qint64 quantity = 0;
        bool isSpare = false;
        std::optional<QString> imgURL;

        friend bool operator==(const CatalogInventoryPartResult &, const CatalogInventoryPartResult &) = default;
    };

    struct CatalogPartResult
    {
        QString partNum;
        QString name;
        qint64 partCatID = 0;

        friend bool operator==(const CatalogPartResult &, const CatalogPartResult &) = default;
    };

    struct CatalogColorResult
    {
        qint64 id = 0;
        QString name;
        QString rgb;
        bool isTransparent = false;

        friend bool operator==(const CatalogColorResult &, const CatalogColorResult &) = default;
    };

    // A line of a set's inventory with what lookupPart() and lookupColor() give for it, and the name that
    // lookupCategoryName() gives for its part's category (category 0 without a part).
    struct CatalogInventoryLineResult
    {
        CatalogInventoryPartResult line;
        std::optional<CatalogPartResult> part;
        std::optional<CatalogColorResult> color;
        std::optional<QString> categoryName;

        friend bool operator==(const CatalogInventoryLineResult &, const CatalogInventoryLineResult &) = default;
    };

    struct CatalogThemeResult
    {
        qint64 id = 0;
        QString name;
        std::optional<qint64> parentID;

        friend bool operator==(const CatalogThemeResult &, const CatalogThemeResult &) = default;
    };

    // The full-text expression for a search text and the years it holds.
    struct FTSQuery
    {
        std::optional<QString> expression;
        std::vector<int> years;
    };

    // Opens the file read-only and reads its user version and whether it has
    // the full-text table. Never creates a file. Null with `error` set to
    // "Failed to open database" when the connection cannot be opened.
    static std::shared_ptr<RebrickableCatalog> open(const QString &path, QString *error = nullptr);

    // The first candidate location that opens (the application's folder, then a
    // catalog installed with the application), or null. Logs what it did.
    static std::shared_ptr<RebrickableCatalog> loadCatalog();
    static QStringList candidatePaths();
    // "<application folder>/rebrickable.sqlite".
    static QString defaultDatabasePath();

    // The process-wide slot. The first read runs loadCatalog() (once, even when
    // several threads read at once) and remembers its result, none included.
    static std::shared_ptr<RebrickableCatalog> shared();
    // Replaces the slot's handle: the catalog database service does, through
    // the application object, after a rebuild.
    static void setShared(std::shared_ptr<RebrickableCatalog> catalog);

    // "https://" + catalogHost (the "catalogHost" setting) + "/media/parts/":
    // what the builder cut from part-image addresses and what
    // fetchInventoryParts puts back. Empty when catalogHost is not
    // "host[:port]": such parts then have no image.
    static QString partImageURLPrefix(const QString &catalogHost);

    ~RebrickableCatalog();
    RebrickableCatalog(const RebrickableCatalog &) = delete;
    RebrickableCatalog &operator=(const RebrickableCatalog &) = delete;

    int schemaVersion() const { return m_schemaVersion; }
    bool hasFTS() const { return m_hasFTS; }
    QString path() const { return m_path; }

    // Lookups and counts.
    std::optional<CatalogThemeResult> lookupTheme(qint64 id) const;
    std::optional<CatalogColorResult> lookupColor(qint64 id) const;
    std::optional<CatalogPartResult> lookupPart(const QString &partNum) const;
    std::optional<QString> lookupCategoryName(qint64 id) const;
    std::optional<CatalogSetResult> lookupSet(const QString &setNum) const;
    qint64 countSets() const;

    // The lines of the set's inventory with the highest version, by part number;
    // stored part-image addresses completed with partImageURLPrefix(catalogHost).
    std::vector<CatalogInventoryPartResult> fetchInventoryParts(
        const QString &setNum, const QString &catalogHost) const;
    // The same lines, each with its part, colour and category: four queries in
    // all, where a look-up of each would cost a query per part and colour.
    std::vector<CatalogInventoryLineResult> fetchInventoryLines(
        const QString &setNum, const QString &catalogHost) const;

    // Root themes in name order (byte-wise), each with its children; themes with
    // no sets and no kept children are dropped.
    std::vector<ThemeNode> fetchThemeTree() const;
    // Every theme with sets of its own, with its path, sorted by path
    // (locale-aware, case-insensitive).
    std::vector<FlatThemeResult> fetchFlatThemes() const;
    // Names from the root down to the theme, joined by " > "; empty for an
    // unknown id. Stops at a theme met twice.
    QString resolveThemePath(qint64 themeID) const;

    // Set search: full-text with prefix terms (plus a year filter), or years
    // alone, or LIKE when there is no full-text table or nothing usable.
    std::vector<CatalogSetResult> searchSets(const QString &query, int limit) const;
    // The same within a theme and every theme below it.
    std::vector<CatalogSetResult> searchSetsInTheme(qint64 themeID, const QString &query, int limit) const;

    // The theme, its children, their children, ... (breadth-first; each id once).
    std::vector<qint64> descendantThemeIDs(qint64 themeID) const;

    // How the words of a query meet the file's full-text index: a catalog of
    // schema version 3 or later indexes names without apostrophes, so they are
    // taken out of the query's words too ("king's" and "kings" both find
    // "King's Castle"); an older file indexes an apostrophe as a word break, and
    // a word that holds one is matched as that phrase, as typed.
    enum class Apostrophes { dropped, kept };
    // The apostrophe rule of a file of that schema version.
    static Apostrophes apostrophesOf(int schemaVersion);

    static FTSQuery buildFTSQuery(const QString &text, Apostrophes apostrophes = Apostrophes::dropped);

private:
    using Database = Ostrande::RebrickableDatabase;
    // One connection on the file and the lock under which its callers take turns.
    struct Connection
    {
        std::shared_ptr<Database> database;
        mutable std::mutex lock;
    };

    RebrickableCatalog() = default;

    template <typename T, typename Call> T readOr(const char *what, T empty, Call &&call) const;
    std::vector<CatalogThemeResult> allThemesByName() const;
    std::vector<CatalogSetResult> runSearch(const std::vector<qint64> *themeIDs, const QString &query, int limit) const;

    Connection m_connection; // every thread but the GUI thread
    Connection m_guiConnection; // the GUI thread
    int m_schemaVersion = 0;
    bool m_hasFTS = false;
    QString m_path;
};

} // namespace Kestrova
