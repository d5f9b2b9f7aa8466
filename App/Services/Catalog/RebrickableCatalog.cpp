#include "RebrickableCatalog.h"

#include "Foundation/AppPaths.h"
#include "Foundation/Logging.h"
#include "Foundation/Settings.h"

#include "KestrovaCore/SearchTokenizer.h"
#include "Ostrande/RebrickableDatabase.h"

#include <QChar>
#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace Kestrova {

namespace {

std::mutex g_slotMutex;
bool g_slotLoaded = false;
std::shared_ptr<RebrickableCatalog> g_slot;

bool fitsInt32(qint64 v)
{
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

// Text up to the first NUL byte, ill-formed UTF-8 becoming U+FFFD.
QString columnText(sqlite3_stmt *stmt, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    return text ? QString::fromUtf8(text) : QString();
}

std::optional<QString> optionalColumnText(sqlite3_stmt *stmt, int column)
{
    if (sqlite3_column_type(stmt, column) == SQLITE_NULL)
        return std::nullopt;
    return columnText(stmt, column);
}

qint64 columnInt(sqlite3_stmt *stmt, int column)
{
    return sqlite3_column_int(stmt, column);
}

RebrickableCatalog::CatalogSetResult readSet(sqlite3_stmt *stmt)
{
    return {columnText(stmt, 0), columnText(stmt, 1), columnInt(stmt, 2), columnInt(stmt, 3), columnInt(stmt, 4),
            optionalColumnText(stmt, 5)};
}

RebrickableCatalog::CatalogThemeResult readTheme(sqlite3_stmt *stmt)
{
    std::optional<qint64> parent;
    if (sqlite3_column_type(stmt, 2) != SQLITE_NULL)
        parent = columnInt(stmt, 2);
    return {columnInt(stmt, 0), columnText(stmt, 1), parent};
}

QString placeholders(std::size_t count)
{
    QStringList marks;
    for (std::size_t i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

QString trimmedQuery(const QString &text)
{
    return QString::fromStdString(std::string(KestrovaCore::trimmedWhiteSpace(text.toStdString())));
}

// FTS5 reads a bareword as a term only when every character is an ASCII letter
// or digit, "_", U+001A or a non-ASCII character, and the word is not one of
// its operators. Anything else is written as a quoted phrase.
bool isFTSBareword(const QString &piece)
{
    if (piece == QLatin1String("AND") || piece == QLatin1String("OR") || piece == QLatin1String("NOT")
        || piece == QLatin1String("NEAR"))
        return false;
    for (QChar c : piece) {
        const char16_t u = c.unicode();
        const bool ok = u >= 0x80 || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
                        || u == '_' || u == 0x1A;
        if (!ok)
            return false;
    }
    return true;
}

QString ftsTerm(const QString &piece)
{
    if (isFTSBareword(piece))
        return piece + QLatin1Char('*');
    QString quoted = piece;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1String("\"*");
}

bool isAllNumeric(const QString &piece)
{
    const QList<uint> scalars = piece.toUcs4();
    return std::all_of(scalars.begin(), scalars.end(), [](uint c) { return QChar::isDigit(c) || QChar::isNumber(c); });
}

std::optional<int> yearOf(const QString &piece)
{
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
    const QList<uint> scalars = text.toUcs4();
    for (uint c : scalars) {
        if (c == '-' || QChar::isSpace(c)) {
            if (!current.isEmpty())
                pieces << current;
            current.clear();
            continue;
        }
        current += QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1);
    }
    if (!current.isEmpty())
        pieces << current;
    return pieces;
}

} // namespace

std::shared_ptr<RebrickableCatalog> RebrickableCatalog::open(const QString &path, QString *error)
{
    std::shared_ptr<RebrickableCatalog> catalog(new RebrickableCatalog);
    catalog->m_path = path;
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK || !db) {
        if (db)
            sqlite3_close(db);
        if (error)
            *error = QStringLiteral("Failed to open database");
        return nullptr;
    }
    catalog->m_db = db;
    catalog->run(QStringLiteral("PRAGMA user_version"), {},
                 [&](sqlite3_stmt *stmt) { catalog->m_schemaVersion = sqlite3_column_int(stmt, 0); });
    catalog->run(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name='sets_fts'"), {},
                 [&](sqlite3_stmt *) { catalog->m_hasFTS = true; });
    return catalog;
}

RebrickableCatalog::~RebrickableCatalog()
{
    if (m_db)
        sqlite3_close(m_db);
}

QString RebrickableCatalog::defaultDatabasePath()
{
    return QDir(AppPaths::applicationFolder()).filePath(QStringLiteral("rebrickable.sqlite"));
}

QStringList RebrickableCatalog::candidatePaths()
{
    QStringList candidates{defaultDatabasePath()};
    // A catalog installed with the application: <prefix>/share/kestrova/rebrickable.sqlite.
    const std::filesystem::path packaged = Ostrande::RebrickableDatabase::packagedPath();
    if (!packaged.empty())
        candidates << QString::fromStdString(packaged.string());
    return candidates;
}

std::shared_ptr<RebrickableCatalog> RebrickableCatalog::loadCatalog()
{
    const QStringList candidates = candidatePaths();
    for (const QString &path : candidates) {
        if (!QFileInfo::exists(path))
            continue;
        QString error;
        if (auto catalog = open(path, &error)) {
            qCInfo(Logger::catalog(), "Rebrickable catalog loaded from: %s", qUtf8Printable(path));
            return catalog;
        }
        qCCritical(Logger::catalog(), "Failed to open catalog at %s: %s", qUtf8Printable(path), qUtf8Printable(error));
    }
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
        previous = std::move(g_slot);
        g_slot = std::move(catalog);
        g_slotLoaded = true;
    }
    // `previous` is released here, outside the mutex: closing a connection
    // never happens while others wait for the slot.
}

QString RebrickableCatalog::partImageURLPrefix()
{
    return QStringLiteral("https://") + Settings::shared().catalogHost() + QStringLiteral("/media/parts/");
}

bool RebrickableCatalog::run(const QString &sql, const std::vector<Param> &params,
                             const std::function<void(sqlite3_stmt *)> &onRow) const
{
    for (const Param &p : params)
        if (const auto *i = std::get_if<qint64>(&p); i && !fitsInt32(*i))
            return false;
    std::lock_guard guard(m_lock);
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, utf8.constData(), -1, &stmt, nullptr) != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        return false;
    }
    int index = 1;
    for (const Param &p : params) {
        if (const auto *i = std::get_if<qint64>(&p)) {
            sqlite3_bind_int(stmt, index++, static_cast<int>(*i));
        } else {
            const QByteArray text = std::get<QString>(p).toUtf8();
            sqlite3_bind_text(stmt, index++, text.constData(), text.size(), SQLITE_TRANSIENT);
        }
    }
    while (sqlite3_step(stmt) == SQLITE_ROW)
        onRow(stmt);
    sqlite3_finalize(stmt);
    return true;
}

std::optional<RebrickableCatalog::CatalogThemeResult> RebrickableCatalog::lookupTheme(qint64 id) const
{
    std::optional<CatalogThemeResult> result;
    run(QStringLiteral("SELECT id, name, parent_id FROM themes WHERE id = ?"), {id}, [&](sqlite3_stmt *stmt) {
        if (!result)
            result = readTheme(stmt);
    });
    return result;
}

std::optional<RebrickableCatalog::CatalogColorResult> RebrickableCatalog::lookupColor(qint64 id) const
{
    std::optional<CatalogColorResult> result;
    run(QStringLiteral("SELECT id, name, rgb, is_trans FROM colors WHERE id = ?"), {id}, [&](sqlite3_stmt *stmt) {
        if (!result)
            result = CatalogColorResult{columnInt(stmt, 0), columnText(stmt, 1), columnText(stmt, 2),
                                        columnInt(stmt, 3) != 0};
    });
    return result;
}

std::optional<RebrickableCatalog::CatalogPartResult> RebrickableCatalog::lookupPart(const QString &partNum) const
{
    std::optional<CatalogPartResult> result;
    run(QStringLiteral("SELECT part_num, name, part_cat_id FROM parts WHERE part_num = ?"), {partNum},
        [&](sqlite3_stmt *stmt) {
            if (!result)
                result = CatalogPartResult{columnText(stmt, 0), columnText(stmt, 1), columnInt(stmt, 2)};
        });
    return result;
}

std::optional<QString> RebrickableCatalog::lookupCategoryName(qint64 id) const
{
    std::optional<QString> result;
    run(QStringLiteral("SELECT name FROM part_categories WHERE id = ?"), {id}, [&](sqlite3_stmt *stmt) {
        if (!result)
            result = columnText(stmt, 0);
    });
    return result;
}

std::optional<RebrickableCatalog::CatalogSetResult> RebrickableCatalog::lookupSet(const QString &setNum) const
{
    std::optional<CatalogSetResult> result;
    run(QStringLiteral("SELECT set_num, name, year, theme_id, num_parts, img_url FROM sets WHERE set_num = ?"),
        {setNum}, [&](sqlite3_stmt *stmt) {
            if (!result)
                result = readSet(stmt);
        });
    return result;
}

qint64 RebrickableCatalog::countSets() const
{
    qint64 count = 0;
    run(QStringLiteral("SELECT COUNT(*) FROM sets"), {}, [&](sqlite3_stmt *stmt) { count = sqlite3_column_int64(stmt, 0); });
    return count;
}

std::vector<RebrickableCatalog::CatalogInventoryPartResult>
RebrickableCatalog::fetchInventoryParts(const QString &setNum) const
{
    const QString prefix = partImageURLPrefix();
    std::vector<CatalogInventoryPartResult> lines;
    run(QStringLiteral("SELECT ip.part_num, ip.color_id, ip.quantity, ip.is_spare, ip.img_url\n"
                       "FROM inventory_parts ip\n"
                       "JOIN inventories i ON ip.inventory_id = i.id\n"
                       "WHERE i.set_num = ?\n"
                       "AND i.version = (SELECT MAX(i2.version) FROM inventories i2 WHERE i2.set_num = ?)\n"
                       "ORDER BY ip.part_num"),
        {setNum, setNum}, [&](sqlite3_stmt *stmt) {
            std::optional<QString> image = optionalColumnText(stmt, 4);
            if (image && !image->startsWith(QLatin1String("http")))
                image = prefix + *image;
            lines.push_back({columnText(stmt, 0), columnInt(stmt, 1), columnInt(stmt, 2), columnInt(stmt, 3) != 0,
                             image});
        });
    return lines;
}

std::vector<RebrickableCatalog::CatalogThemeResult> RebrickableCatalog::allThemesByName() const
{
    std::vector<CatalogThemeResult> themes;
    run(QStringLiteral("SELECT id, name, parent_id FROM themes ORDER BY name"), {},
        [&](sqlite3_stmt *stmt) { themes.push_back(readTheme(stmt)); });
    return themes;
}

std::vector<RebrickableCatalog::ThemeNode> RebrickableCatalog::fetchThemeTree() const
{
    const std::vector<CatalogThemeResult> themes = allThemesByName();
    std::unordered_set<qint64> withSets;
    run(QStringLiteral("SELECT DISTINCT theme_id FROM sets"), {},
        [&](sqlite3_stmt *stmt) { withSets.insert(columnInt(stmt, 0)); });

    std::vector<const CatalogThemeResult *> roots;
    std::unordered_map<qint64, std::vector<const CatalogThemeResult *>> children;
    for (const CatalogThemeResult &theme : themes) {
        if (theme.parentID)
            children[*theme.parentID].push_back(&theme);
        else
            roots.push_back(&theme);
    }

    // Depth-first; `visiting` holds the ids on the current path so a cycle of
    // parent links (which a sound catalogue never has) ends instead of looping.
    std::unordered_set<qint64> visiting;
    std::function<std::optional<ThemeNode>(const CatalogThemeResult &)> build =
        [&](const CatalogThemeResult &theme) -> std::optional<ThemeNode> {
        if (!visiting.insert(theme.id).second)
            return std::nullopt;
        ThemeNode node{theme.id, theme.name, {}};
        if (auto it = children.find(theme.id); it != children.end()) {
            for (const CatalogThemeResult *child : it->second)
                if (auto childNode = build(*child))
                    node.children.push_back(std::move(*childNode));
        }
        visiting.erase(theme.id);
        if (node.children.empty() && !withSets.contains(theme.id))
            return std::nullopt;
        return node;
    };

    std::vector<ThemeNode> tree;
    for (const CatalogThemeResult *root : roots)
        if (auto node = build(*root))
            tree.push_back(std::move(*node));
    return tree;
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
    std::unordered_map<qint64, const CatalogThemeResult *> byID;
    for (const CatalogThemeResult &theme : themes)
        byID.emplace(theme.id, &theme);
    std::unordered_map<qint64, ThemeStats> stats;
    run(QStringLiteral("SELECT theme_id, COUNT(*), MIN(year), MAX(year) FROM sets GROUP BY theme_id"), {},
        [&](sqlite3_stmt *stmt) {
            stats[columnInt(stmt, 0)] = ThemeStats{columnInt(stmt, 1), columnInt(stmt, 2), columnInt(stmt, 3)};
        });

    auto buildThemePath = [&](const CatalogThemeResult &theme) {
        QStringList names{theme.name};
        std::unordered_set<qint64> seen{theme.id};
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
        if (it == stats.end())
            continue;
        flat.push_back({theme.id, theme.name, buildThemePath(theme), it->second.count, it->second.minYear,
                        it->second.maxYear});
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(flat.begin(), flat.end(), [&](const FlatThemeResult &a, const FlatThemeResult &b) {
        return collator.compare(a.path, b.path) < 0;
    });
    return flat;
}

QString RebrickableCatalog::resolveThemePath(qint64 themeID) const
{
    QStringList names;
    std::unordered_set<qint64> seen;
    std::optional<qint64> current = themeID;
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
    std::vector<qint64> result{themeID};
    std::unordered_set<qint64> seen{themeID};
    std::vector<qint64> level{themeID};
    while (!level.empty()) {
        std::vector<Param> params(level.begin(), level.end());
        std::vector<qint64> next;
        const bool ok = run(QStringLiteral("SELECT id FROM themes WHERE parent_id IN (") + placeholders(level.size())
                                + QLatin1Char(')'),
                            params, [&](sqlite3_stmt *stmt) {
                                const qint64 id = columnInt(stmt, 0);
                                if (seen.insert(id).second)
                                    next.push_back(id);
                            });
        if (!ok)
            break;
        result.insert(result.end(), next.begin(), next.end());
        level = std::move(next);
    }
    return result;
}

RebrickableCatalog::FTSQuery RebrickableCatalog::buildFTSQuery(const QString &text)
{
    QString cleaned;
    const QList<uint> scalars = text.toUcs4();
    for (uint c : scalars) {
        switch (c) {
        case '"': case '*': case '(': case ')': case '{': case '}': case ':': case '^': case '~':
            continue;
        default:
            cleaned += QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1);
        }
    }
    FTSQuery query;
    QStringList terms;
    for (const QString &piece : splitSearchText(cleaned)) {
        if (!isAllNumeric(piece)) {
            terms << QStringLiteral("{set_num name}: ") + ftsTerm(piece);
        } else if (const auto year = yearOf(piece)) {
            query.years.push_back(*year);
        } else {
            terms << QStringLiteral("{set_num}: ") + ftsTerm(piece);
        }
    }
    if (!terms.isEmpty())
        query.expression = terms.join(QLatin1String(" AND "));
    return query;
}

std::vector<RebrickableCatalog::CatalogSetResult> RebrickableCatalog::searchSets(const QString &query, int limit) const
{
    return runSearch(nullptr, query, limit);
}

std::vector<RebrickableCatalog::CatalogSetResult> RebrickableCatalog::searchSetsInTheme(qint64 themeID,
                                                                                       const QString &query,
                                                                                       int limit) const
{
    if (!fitsInt32(themeID))
        return {};
    const std::vector<qint64> themeIDs = descendantThemeIDs(themeID);
    return runSearch(&themeIDs, query, limit);
}

std::vector<RebrickableCatalog::CatalogSetResult>
RebrickableCatalog::runSearch(const std::vector<qint64> *themeIDs, const QString &query, int limit) const
{
    static const QString columns = QStringLiteral("SELECT set_num, name, year, theme_id, num_parts, img_url FROM sets");
    std::vector<CatalogSetResult> results;
    auto collect = [&](sqlite3_stmt *stmt) { results.push_back(readSet(stmt)); };
    std::vector<Param> params;
    auto addAll = [&](const auto &values) {
        for (auto v : values)
            params.emplace_back(static_cast<qint64>(v));
    };
    const QString trimmed = trimmedQuery(query);

    if (!trimmed.isEmpty() && m_hasFTS) {
        const FTSQuery fts = buildFTSQuery(trimmed);
        const QString yearFilter = fts.years.empty()
                                       ? QString()
                                       : QStringLiteral(" AND s.year IN (") + placeholders(fts.years.size())
                                             + QLatin1Char(')');
        if (fts.expression) {
            QString sql = QStringLiteral("SELECT s.set_num, s.name, s.year, s.theme_id, s.num_parts, s.img_url\n"
                                         "FROM sets_fts fts\n"
                                         "JOIN sets s ON s.rowid = fts.rowid\n"
                                         "WHERE sets_fts MATCH ?");
            params.emplace_back(*fts.expression);
            if (themeIDs) {
                sql += QStringLiteral("\nAND s.theme_id IN (") + placeholders(themeIDs->size()) + QLatin1Char(')');
                addAll(*themeIDs);
            }
            sql += yearFilter + QStringLiteral("\nORDER BY rank\nLIMIT ?");
            addAll(fts.years);
            params.emplace_back(static_cast<qint64>(limit));
            run(sql, params, collect);
            return results;
        }
        if (!fts.years.empty()) {
            QString sql = columns + QStringLiteral(" WHERE ");
            if (themeIDs) {
                sql += QStringLiteral("theme_id IN (") + placeholders(themeIDs->size()) + QStringLiteral(") AND ");
                addAll(*themeIDs);
            }
            sql += QStringLiteral("year IN (") + placeholders(fts.years.size())
                   + QStringLiteral(") ORDER BY year DESC, name ASC LIMIT ?");
            addAll(fts.years);
            params.emplace_back(static_cast<qint64>(limit));
            run(sql, params, collect);
            return results;
        }
    }

    // LIKE on the trimmed text, one clause per token.
    QStringList clauses;
    std::vector<Param> likeParams;
    for (const auto &token : KestrovaCore::SearchTokenizer::tokenize(trimmed.toStdString())) {
        const QString pattern = QLatin1Char('%') + QString::fromStdString(token.text) + QLatin1Char('%');
        likeParams.emplace_back(pattern);
        likeParams.emplace_back(pattern);
        if (token.year) {
            clauses << QStringLiteral("(name LIKE ? OR set_num LIKE ? OR year = ?)");
            likeParams.emplace_back(static_cast<qint64>(*token.year));
        } else {
            clauses << QStringLiteral("(name LIKE ? OR set_num LIKE ?)");
        }
    }
    QString sql = columns;
    if (themeIDs) {
        sql += QStringLiteral(" WHERE theme_id IN (") + placeholders(themeIDs->size()) + QLatin1Char(')');
        addAll(*themeIDs);
        if (!clauses.isEmpty())
            sql += QStringLiteral(" AND ") + clauses.join(QLatin1String(" AND "));
    } else if (!clauses.isEmpty()) {
        sql += QStringLiteral(" WHERE ") + clauses.join(QLatin1String(" AND "));
    }
    sql += QStringLiteral(" ORDER BY year DESC, name ASC LIMIT ?");
    params.insert(params.end(), likeParams.begin(), likeParams.end());
    params.emplace_back(static_cast<qint64>(limit));
    run(sql, params, collect);
    return results;
}

} // namespace Kestrova
