/*
 * Adapts the catalog reader to Qt types for the rest of the application. Each query runs through
 * readOr, which picks the calling thread's connection, takes its lock and turns a failed call into
 * a logged empty result. The free helpers then convert the reader's records (UTF-8 std::string,
 * int64) into the QString-based result structs. open() fills both connections and probes the
 * schema version and full-text table once, and runSearch chooses full-text, year-only or LIKE
 * search from those two facts and the query. A process-wide slot guarded by g_slotMutex holds the
 * current handle for shared() and setShared().
 */
#include "RebrickableCatalog.h"

#include "Foundation/AppPaths.h"
#include "Foundation/Logging.h"
#include "Services/Network/WebAddress.h"

#include "KestrovaCore/SearchTokenizer.h"
#include "Ostrande/RebrickableDatabase.h"

#include <QChar>
#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <QThread>

#include <Ostrande/CatalogDatabaseFile.h>
#include <Ostrande/RebrickableDatabase.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace Kestrova {

namespace {

// Guards both g_slotLoaded and g_slot; shared() holds it while loadCatalog() runs, so threads
// reading the slot for the first time wait for that one load.
std::mutex g_slotMutex;
// Set after the first load even when it gave null, so a missing catalog is not searched for again
// on every read; afterwards only setShared() changes the slot.
bool g_slotLoaded = false;
std::shared_ptr<RebrickableCatalog> g_slot;

// Text up to the first NUL byte, ill-formed UTF-8 becoming U+FFFD.
QString text(const std::string &utf8)
{
    return QString::fromUtf8(utf8.c_str());
}

// None stays none; a present but empty string becomes an empty QString, not none.
std::optional<QString> optionalText(const std::optional<std::string> &utf8)
{
    if (!utf8)
        return std::nullopt;
    return text(*utf8);
}

RebrickableCatalog::CatalogSetResult toSetResult(const Ostrande::RebrickableSet &set)
{
    return { text(set.setNum()), text(set.name()), set.year(), set.themeID(), set.numParts(),
        optionalText(set.imgURL()) };
}

RebrickableCatalog::CatalogThemeResult toThemeResult(const Ostrande::Theme &theme)
{
    return { theme.id(), text(theme.name()), theme.parentID() };
}

std::vector<RebrickableCatalog::CatalogSetResult> toSetResults(const std::vector<Ostrande::RebrickableSet> &sets)
{
    std::vector<RebrickableCatalog::CatalogSetResult> results;
    results.reserve(sets.size());
    for (const auto &set : sets)
        results.push_back(toSetResult(set));
    return results;
}

RebrickableCatalog::CatalogPartResult toPartResult(const Ostrande::Part &part)
{
    return { text(part.partNum()), text(part.name()), part.partCatID() };
}

RebrickableCatalog::CatalogColorResult toColorResult(const Ostrande::Color &color)
{
    return { color.id(), text(color.name()), text(color.rgb()), color.isTransparent() };
}

// A stored relative picture address completed with the part-image prefix; with an invalid catalog host (an empty
// prefix) such a line has no picture.
RebrickableCatalog::CatalogInventoryPartResult toInventoryPartResult(
    const Ostrande::InventoryPart &part, const std::string &imagePrefix)
{
    std::optional<QString> image;
    // An absolute address (starting with "http") is kept whatever the host; any other needs the
    // prefix, and without it the line is still returned, with imgURL none.
    if (part.imgURL() && (!imagePrefix.empty() || part.imgURL()->starts_with("http")))
        image = text(Ostrande::CatalogDatabaseFile::resolvedPartImageURL(*part.imgURL(), imagePrefix));
    return { text(part.partNum()), part.colorID(), part.quantity(), part.isSpare(), image };
}

RebrickableCatalog::ThemeNode toThemeNode(const Ostrande::RebrickableDatabase::ThemeNode &node)
{
    // Recurses once per level of the tree; children keep the order the reader gave.
    RebrickableCatalog::ThemeNode converted { node.id, text(node.name), {} };
    converted.children.reserve(node.children.size());
    for (const auto &child : node.children)
        converted.children.push_back(toThemeNode(child));
    return converted;
}

QString trimmedQuery(const QString &text)
{
    // Converts through UTF-8 both ways, so the trimming is the shared tokenizer's rule applied to
    // bytes; the trimmed view is copied before the conversion back.
    return QString::fromStdString(std::string(KestrovaCore::trimmedWhiteSpace(text.toStdString())));
}

bool isAllNumeric(const QString &piece)
{
    // Works on code points, not UTF-16 units, so a digit above U+FFFF counts as one character;
    // QChar::isNumber also admits numeric characters that are not decimal digits.
    const QList<uint> scalars = piece.toUcs4();
    return std::all_of(scalars.begin(), scalars.end(), [](uint c) { return QChar::isDigit(c) || QChar::isNumber(c); });
}

std::optional<int> yearOf(const QString &piece)
{
    // Only ASCII digits form a year, unlike isAllNumeric: "1984" gives 1984, while "0042" (42) and
    // "3000" fall outside 1949..2100 and give none, so buildFTSQuery keeps them as numeric terms.
    if (piece.size() != 4)
        return std::nullopt;
    int year = 0;
    for (QChar c : piece) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        year = year * 10 + (c.unicode() - '0');
    }
    if (year < 1949 || year > 2100)
        return std::nullopt;
    return year;
}

// Splits at white space and at hyphen-minus; empty pieces dropped.
QStringList splitSearchText(const QString &text)
{
    QStringList pieces;
    QString current;
    // Example: "castle 6080-1" gives "castle", "6080" and "1"; a run of separators such as " - "
    // makes no empty pieces.
    const QList<uint> scalars = text.toUcs4();
    for (uint c : scalars) {
        if (c == '-' || QChar::isSpace(c)) {
            if (!current.isEmpty())
                pieces << current;
            current.clear();
            continue;
        }
        // Appends one code point, which for a scalar above U+FFFF adds a surrogate pair.
        current += QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1);
    }
    if (!current.isEmpty())
        pieces << current;
    return pieces;
}

} // namespace

// Runs one call on the calling thread's connection, under its lock: the call's value, or `empty` when it failed
// (logged; the caller sees the empty result of its kind).
template <typename T, typename Call> T RebrickableCatalog::readOr(const char *what, T empty, Call &&call) const
{
    // The GUI thread alone uses m_guiConnection, so it queues only behind its own calls; every
    // other thread uses m_connection, and so does every thread when no QCoreApplication exists.
    const auto *app = QCoreApplication::instance();
    const Connection &connection = app && QThread::currentThread() == app->thread() ? m_guiConnection : m_connection;
    std::lock_guard guard(connection.lock);
    // The lock is held for the whole call, so no two threads run a connection's prepared
    // statements at once; `call` gets the reader by const reference and returns an expected-like
    // value.
    auto result = call(*connection.database);
    if (!result) {
        qCWarning(Logger::catalog(), "Catalog query %s failed: %s", what, result.error().description().c_str());
        // `empty` is returned as given, so each caller picks its own fallback: for
        // descendantThemeIDs it is the theme itself, not an empty list.
        return empty;
    }
    return T(std::move(*result));
}

std::shared_ptr<RebrickableCatalog> RebrickableCatalog::open(const QString &path, QString *error)
{
    // Built with new because the constructor is private, which std::make_shared cannot reach.
    std::shared_ptr<RebrickableCatalog> catalog(new RebrickableCatalog);
    catalog->m_path = path;
    // Both at once: the file a handle reads is the one it opened, also when a rebuild puts another in its place.
    for (Connection *connection : { &catalog->m_connection, &catalog->m_guiConnection }) {
        auto database = Ostrande::RebrickableDatabase::open(QFile::encodeName(path).toStdString());
        if (!database) {
            if (error)
                *error = QStringLiteral("Failed to open database");
            // A failure on the second connection still gives null; the first, already open, goes
            // with the discarded handle.
            return nullptr;
        }
        connection->database = std::move(*database);
    }
    // Read on the opening thread through readOr; a failed read is logged and leaves 0.
    catalog->m_schemaVersion = int(
        catalog->readOr("schema version", std::int64_t(0), [](const Database &db) { return db.schemaVersion(); }));
    // A failed probe leaves false, and runSearch then uses LIKE for every query on this handle.
    catalog->m_hasFTS
        = catalog->readOr("full-text probe", false, [](const Database &db) { return db.hasFullTextIndex(); });
    return catalog;
}

RebrickableCatalog::~RebrickableCatalog() = default;

QString RebrickableCatalog::defaultDatabasePath()
{
    return QDir(AppPaths::applicationFolder()).filePath(QStringLiteral("rebrickable.sqlite"));
}

QStringList RebrickableCatalog::candidatePaths()
{
    QStringList candidates { defaultDatabasePath() };
    // A catalog installed with the application: <prefix>/share/kestrova/rebrickable.sqlite.
    const std::filesystem::path packaged = Ostrande::RebrickableDatabase::packagedPath();
    // An empty path means no packaged location is known, and only the application folder is tried.
    if (!packaged.empty())
        candidates << QString::fromStdString(packaged.string());
    return candidates;
}

std::shared_ptr<RebrickableCatalog> RebrickableCatalog::loadCatalog()
{
    const QStringList candidates = candidatePaths();
    for (const QString &path : candidates) {
        // A missing file is skipped without logging; one that exists but will not open is logged
        // as critical, and the next candidate is tried.
        if (!QFileInfo::exists(path))
            continue;
        QString error;
        if (auto catalog = open(path, &error)) {
            qCInfo(Logger::catalog(), "Rebrickable catalog loaded from: %s", qUtf8Printable(path));
            return catalog;
        }
        qCCritical(Logger::catalog(), "Failed to open catalog at %s: %s", qUtf8Printable(path), qUtf8Printable(error));
    }
    // Reached only when no candidate opened; the log lists every candidate in the form ["a", "b"].
    QStringList quoted;
    for (const QString &path : candidates)
        quoted << QLatin1Char('"') + path + QLatin1Char('"');
    qCCritical(Logger::catalog(), "Rebrickable catalog database not found. Searched: %s",
        qUtf8Printable(QLatin1Char('[') + quoted.join(QLatin1String(", ")) + QLatin1Char(']')));
    return nullptr;
}

std::shared_ptr<RebrickableCatalog> RebrickableCatalog::shared()
{
    std::lock_guard guard(g_slotMutex);
    if (!g_slotLoaded) {
        // loadCatalog() runs with the mutex held and does not touch the slot itself, so the lock
        // is never taken twice.
        g_slot = loadCatalog();
        g_slotLoaded = true;
    }
    return g_slot;
}

void RebrickableCatalog::setShared(std::shared_ptr<RebrickableCatalog> catalog)
{
    std::shared_ptr<RebrickableCatalog> previous;
    {
        std::lock_guard guard(g_slotMutex);
        // Handles that callers already hold stay open until they let go; only the slot's own
        // reference is replaced.
        previous = std::move(g_slot);
        g_slot = std::move(catalog);
        g_slotLoaded = true;
    }
    // `previous` is released here, outside the mutex: closing a connection
    // never happens while others wait for the slot.
}

QString RebrickableCatalog::partImageURLPrefix(const QString &catalogHost)
{
    // value_or gives the empty prefix when WebAddress rejects the host.
    return WebAddress::https(catalogHost, QStringLiteral("/media/parts/")).value_or(QString());
}

std::optional<RebrickableCatalog::CatalogThemeResult> RebrickableCatalog::lookupTheme(qint64 id) const
{
    // The reader's optional is the result type here, so a missing theme and a failed query both
    // give none.
    const auto theme
        = readOr("theme", std::optional<Ostrande::Theme>(), [&](const Database &db) { return db.theme(id); });
    if (!theme)
        return std::nullopt;
    return toThemeResult(*theme);
}

std::optional<RebrickableCatalog::CatalogColorResult> RebrickableCatalog::lookupColor(qint64 id) const
{
    const auto color
        = readOr("color", std::optional<Ostrande::Color>(), [&](const Database &db) { return db.color(id); });
    if (!color)
        return std::nullopt;
    return toColorResult(*color);
}

std::optional<RebrickableCatalog::CatalogPartResult> RebrickableCatalog::lookupPart(const QString &partNum) const
{
    const auto part = readOr(
        "part", std::optional<Ostrande::Part>(), [&](const Database &db) { return db.part(partNum.toStdString()); });
    if (!part)
        return std::nullopt;
    return toPartResult(*part);
}

std::optional<QString> RebrickableCatalog::lookupCategoryName(qint64 id) const
{
    const auto category = readOr("part category", std::optional<Ostrande::PartCategory>(),
        [&](const Database &db) { return db.partCategory(id); });
    if (!category)
        return std::nullopt;
    return text(category->name());
}

std::optional<RebrickableCatalog::CatalogSetResult> RebrickableCatalog::lookupSet(const QString &setNum) const
{
    const auto set = readOr("set", std::optional<Ostrande::RebrickableSet>(),
        [&](const Database &db) { return db.set(setNum.toStdString()); });
    if (!set)
        return std::nullopt;
    return toSetResult(*set);
}

qint64 RebrickableCatalog::countSets() const
{
    // A failed count reads as 0, the same as an empty catalog.
    return readOr("set count", std::int64_t(0), [&](const Database &db) { return db.setCount(); });
}

std::vector<RebrickableCatalog::CatalogInventoryPartResult> RebrickableCatalog::fetchInventoryParts(
    const QString &setNum, const QString &catalogHost) const
{
    // The prefix is built once for all lines of the inventory.
    const std::string prefix = partImageURLPrefix(catalogHost).toStdString();
    const auto parts = readOr("inventory", std::vector<Ostrande::InventoryPart>(),
        [&](const Database &db) { return db.inventoryPartsWithImages(setNum.toStdString()); });
    std::vector<CatalogInventoryPartResult> lines;
    lines.reserve(parts.size());
    for (const auto &part : parts)
        lines.push_back(toInventoryPartResult(part, prefix));
    return lines;
}

std::vector<RebrickableCatalog::CatalogInventoryLineResult> RebrickableCatalog::fetchInventoryLines(
    const QString &setNum, const QString &catalogHost) const
{
    const std::string prefix = partImageURLPrefix(catalogHost).toStdString();
    // Lines and the records they name come from one reader call, within a single hold of the
    // connection lock.
    const auto records = readOr("inventory lines", Database::InventoryRecords(),
        [&](const Database &db) { return db.inventoryRecords(setNum.toStdString()); });
    // Each record is converted once; the lines that name it share its texts.
    QHash<QString, CatalogPartResult> parts;
    for (const auto &[partNum, part] : records.parts)
        parts.insert(text(partNum), toPartResult(part));
    QHash<qint64, CatalogColorResult> colors;
    for (const auto &[id, color] : records.colors)
        colors.insert(id, toColorResult(color));
    QHash<qint64, QString> categories;
    for (const auto &[id, category] : records.categories)
        categories.insert(id, text(category.name()));
    std::vector<CatalogInventoryLineResult> lines;
    lines.reserve(records.lines.size());
    for (const auto &row : records.lines) {
        CatalogInventoryLineResult line { toInventoryPartResult(row, prefix), std::nullopt, std::nullopt,
            std::nullopt };
        // A line whose part or colour is missing from the records keeps none for it.
        if (const auto part = parts.constFind(line.line.partNum); part != parts.constEnd())
            line.part = *part;
        if (const auto color = colors.constFind(line.line.colorID); color != colors.constEnd())
            line.color = *color;
        if (const auto category = categories.constFind(line.part ? line.part->partCatID : 0);
            category != categories.constEnd())
            line.categoryName = *category;
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<RebrickableCatalog::CatalogThemeResult> RebrickableCatalog::allThemesByName() const
{
    // Order is the reader's; fetchFlatThemes uses it as the tie order of its stable sort.
    const auto themes
        = readOr("themes", std::vector<Ostrande::Theme>(), [&](const Database &db) { return db.allThemes(); });
    std::vector<CatalogThemeResult> results;
    results.reserve(themes.size());
    for (const auto &theme : themes)
        results.push_back(toThemeResult(theme));
    return results;
}

std::vector<RebrickableCatalog::ThemeNode> RebrickableCatalog::fetchThemeTree() const
{
    const auto tree = readOr("theme tree", std::vector<Ostrande::RebrickableDatabase::ThemeNode>(),
        [&](const Database &db) { return db.themeTree(); });
    std::vector<ThemeNode> nodes;
    nodes.reserve(tree.size());
    for (const auto &node : tree)
        nodes.push_back(toThemeNode(node));
    return nodes;
}

std::vector<RebrickableCatalog::FlatThemeResult> RebrickableCatalog::fetchFlatThemes() const
{
    struct ThemeStats
    {
        qint64 count = 0;
        qint64 minYear = 0;
        qint64 maxYear = 0;
    };
    const std::vector<CatalogThemeResult> themes = allThemesByName();
    // These are pointers into `themes`, which is not changed afterwards, so they stay valid for
    // the whole method; with a duplicate id the first theme wins.
    std::unordered_map<qint64, const CatalogThemeResult *> byID;
    for (const CatalogThemeResult &theme : themes)
        byID.emplace(theme.id, &theme);
    std::unordered_map<qint64, ThemeStats> stats;
    // A failed statistics query leaves `stats` empty, so the method returns an empty list.
    const auto statistics = readOr("theme statistics", std::vector<Ostrande::RebrickableDatabase::ThemeSetStatistics>(),
        [&](const Database &db) { return db.themeSetStatistics(); });
    for (const auto &entry : statistics)
        stats[entry.themeID] = ThemeStats { entry.setCount, entry.minYear, entry.maxYear };

    auto buildThemePath = [&](const CatalogThemeResult &theme) {
        QStringList names { theme.name };
        // The theme's own id counts as seen from the start, so a parent chain leading back to it
        // stops instead of looping. A parent missing from `byID` ends the path there. Example:
        // "Ninjago" whose parent is "Action", itself without a parent, gives "Action > Ninjago".
        std::unordered_set<qint64> seen { theme.id };
        std::optional<qint64> parent = theme.parentID;
        while (parent && seen.insert(*parent).second) {
            const auto it = byID.find(*parent);
            if (it == byID.end())
                break;
            names.prepend(it->second->name);
            parent = it->second->parentID;
        }
        return names.join(QLatin1String(" > "));
    };

    std::vector<FlatThemeResult> flat;
    for (const CatalogThemeResult &theme : themes) {
        const auto it = stats.find(theme.id);
        // A theme without statistics is left out even when its children have sets.
        if (it == stats.end())
            continue;
        flat.push_back(
            { theme.id, theme.name, buildThemePath(theme), it->second.count, it->second.minYear, it->second.maxYear });
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Compared case-insensitively in the current locale; stable_sort keeps name order among equal
    // paths.
    std::stable_sort(flat.begin(), flat.end(),
        [&](const FlatThemeResult &a, const FlatThemeResult &b) { return collator.compare(a.path, b.path) < 0; });
    return flat;
}

QString RebrickableCatalog::resolveThemePath(qint64 themeID) const
{
    QStringList names;
    std::unordered_set<qint64> seen;
    std::optional<qint64> current = themeID;
    // Each ancestor costs one lookupTheme query; a failed lookup ends the walk like an unknown id,
    // keeping the names gathered so far.
    while (current && seen.insert(*current).second) {
        const auto theme = lookupTheme(*current);
        if (!theme)
            break;
        names.prepend(theme->name);
        current = theme->parentID;
    }
    return names.join(QLatin1String(" > "));
}

std::vector<qint64> RebrickableCatalog::descendantThemeIDs(qint64 themeID) const
{
    // On failure the list holds the theme alone, so a theme search still filters by that theme.
    const auto ids = readOr("theme descendants", std::vector<std::int64_t> { themeID },
        [&](const Database &db) { return db.descendantThemeIDs(themeID); });
    return std::vector<qint64>(ids.begin(), ids.end());
}

RebrickableCatalog::Apostrophes RebrickableCatalog::apostrophesOf(int schemaVersion)
{
    return schemaVersion >= Ostrande::CatalogDatabaseFile::apostrophesDroppedSince ? Apostrophes::dropped
                                                                                   : Apostrophes::kept;
}

RebrickableCatalog::FTSQuery RebrickableCatalog::buildFTSQuery(const QString &text, Apostrophes apostrophes)
{
    // These characters are removed wherever they appear, without splitting there, so "lego:castle"
    // becomes the single piece "legocastle".
    QString removed = QStringLiteral("\"*(){}:^~");
    if (apostrophes == Apostrophes::dropped)
        for (const std::string_view apostrophe : Ostrande::CatalogDatabaseFile::apostrophes)
            removed += QString::fromUtf8(apostrophe.data(), qsizetype(apostrophe.size()));
    QString cleaned;
    const QList<uint> scalars = text.toUcs4();
    for (uint c : scalars) {
        const QString character = QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1);
        // One code point at a time, so a character made of two UTF-16 units is kept or removed
        // whole.
        if (!removed.contains(character))
            cleaned += character;
    }
    FTSQuery query;
    std::vector<Ostrande::RebrickableDatabase::SearchTerm> terms;
    // Example: "castle 6080-1 1984" gives the word term "castle", the numeric terms "6080" (past
    // 2100) and "1" (not four digits), and the year 1984.
    for (const QString &piece : splitSearchText(cleaned)) {
        if (!isAllNumeric(piece)) {
            terms.push_back({ piece.toStdString(), false });
        } else if (const auto year = yearOf(piece)) {
            query.years.push_back(*year);
        } else {
            // Numeric pieces that are not years stay terms, marked true where word pieces are
            // marked false.
            terms.push_back({ piece.toStdString(), true });
        }
    }
    // When the reader gives no expression, `expression` stays none and runSearch falls back on the
    // years, or on LIKE.
    if (const auto expression = Ostrande::RebrickableDatabase::fullTextExpression(terms))
        query.expression = QString::fromStdString(*expression);
    return query;
}

std::vector<RebrickableCatalog::CatalogSetResult> RebrickableCatalog::searchSets(const QString &query, int limit) const
{
    return runSearch(nullptr, query, limit);
}

std::vector<RebrickableCatalog::CatalogSetResult> RebrickableCatalog::searchSetsInTheme(
    qint64 themeID, const QString &query, int limit) const
{
    const std::vector<qint64> themeIDs = descendantThemeIDs(themeID);
    return runSearch(&themeIDs, query, limit);
}

std::vector<RebrickableCatalog::CatalogSetResult> RebrickableCatalog::runSearch(
    const std::vector<qint64> *themeIDs, const QString &query, int limit) const
{
    using Sets = std::vector<Ostrande::RebrickableSet>;
    std::optional<std::vector<std::int64_t>> themeList;
    // The copy converts the ids to the reader's int64 type; a null `themeIDs` keeps `themes` null,
    // the form searchSets passes for no theme filter.
    if (themeIDs)
        themeList.emplace(themeIDs->begin(), themeIDs->end());
    const std::vector<std::int64_t> *themes = themeList ? &*themeList : nullptr;
    const QString trimmed = trimmedQuery(query);
    // An empty query, or a file without the full-text table, goes straight to LIKE with the
    // trimmed text, which may be empty.
    if (!trimmed.isEmpty() && m_hasFTS) {
        const FTSQuery fts = buildFTSQuery(trimmed, apostrophesOf(m_schemaVersion));
        const std::vector<std::int64_t> years(fts.years.begin(), fts.years.end());
        if (fts.expression)
            return toSetResults(readOr("full-text search", Sets(), [&](const Database &db) {
                return db.searchSetsFullText(fts.expression->toStdString(), years, themes, limit);
            }));
        // A query of years alone, such as "1984 1985", lists the sets of those years.
        if (!years.empty())
            return toSetResults(readOr(
                "year search", Sets(), [&](const Database &db) { return db.searchSetsOfYears(years, themes, limit); }));
    }
    // Also reached when removing punctuation leaves neither terms nor years; LIKE then gets the
    // trimmed text as typed.
    return toSetResults(readOr(
        "search", Sets(), [&](const Database &db) { return db.searchSetsLike(trimmed.toStdString(), themes, limit); }));
}

} // namespace Kestrova
