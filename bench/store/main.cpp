// Measures the collection store on the work of a large collection and the same work done with plain
// prepared SQLite statements in the same run:
//   save    insert 10,000 owned copies linked to 2,000 catalog sets and save them (one transaction)
//   fetch   fetch the 10,000 copies with a key-path predicate (through catalogSet) and a sort through
//           the to-one path, in a fresh context (every object made from its row)
//   live    a save of one edited copy in the view context while five live lists of the 10,000 copies are
//           open (different sorts, two through catalogSet), until every list has followed it: the first save
//           after the store opened and the ones after it, with the part until the lists had followed; the
//           same with the collection's set list open; and the same one-row update committed by plain SQLite
// Each figure is the median of several runs on fresh files in a temporary folder.

#include <Foundation/NotificationCenter.h>
#include <Foundation/Settings.h>
#include <Models/BrickSet.h>
#include <Models/CatalogSet.h>
#include <Models/CollectionModel.h>
#include <Store/Container.h>
#include <Store/Context.h>
#include <Store/FetchedResultsModel.h>
#include <Store/KeyPath.h>
#include <ViewModels/OwnedSetsModel.h>
#include <ViewModels/SetListViewModel.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThreadPool>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Kestrova;
using KestrovaCore::Decimal;

namespace {

constexpr int kSets = 2000;
constexpr int kCopies = 10000;
constexpr int kRuns = 9;
constexpr double kTargetRatio = 1.5; // store against plain SQLite, for the save and the fetch

struct Data
{
    std::vector<QString> setNumbers, setNames;
    std::vector<QUuid> ids;
    std::vector<QDateTime> added;
};

Data makeData()
{
    Data data;
    for (int i = 0; i < kSets; ++i) {
        data.setNumbers.push_back(QStringLiteral("%1-1").arg(10000 + i));
        data.setNames.push_back(QStringLiteral("Set %1").arg((i * 7919) % kSets));
    }
    for (int i = 0; i < kCopies; ++i) {
        data.ids.push_back(QUuid::createUuid());
        data.added.push_back(QDateTime::fromMSecsSinceEpoch(1600000000000 + i * 1000LL, Qt::UTC));
    }
    return data;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

const Predicate &fetchPredicate()
{
    static const Predicate predicate = key("isTrashed") == false && key("catalogSet.year") >= 1990;
    return predicate;
}

// The store: insert and save. Returns {insert + save, save alone}.
std::pair<double, double> storeSave(const QString &path, const Data &data)
{
    auto container = Container::open(CollectionModel::model(), path);
    if (!container)
        qFatal("cannot open store");
    Context &context = (*container)->viewContext();
    const Decimal paid = Decimal::parse("19.99").value();
    QElapsedTimer timer;
    timer.start();
    std::vector<CatalogSet *> sets;
    for (int i = 0; i < kSets; ++i) {
        auto *set = context.insert<CatalogSet>();
        set->setSetNumber(data.setNumbers[size_t(i)]);
        set->setName(data.setNames[size_t(i)]);
        set->setYear(qint16(1990 + i % 30));
        set->setPieceCount(100 + i);
        sets.push_back(set);
    }
    for (int i = 0; i < kCopies; ++i) {
        auto *copy = context.insert<BrickSet>();
        copy->setId(data.ids[size_t(i)]);
        copy->setDateAdded(data.added[size_t(i)]);
        copy->setAcquisitionType(QStringLiteral("purchased"));
        copy->setPricePaid(paid);
        copy->setCatalogSet(sets[size_t(i % kSets)]);
    }
    QElapsedTimer saveTimer;
    saveTimer.start();
    if (!context.save())
        qFatal("save failed");
    return { msSince(timer), msSince(saveTimer) };
}

double storeFetch(const QString &path, int *found)
{
    auto container = Container::open(CollectionModel::model(), path);
    auto context = (*container)->newBackgroundContext();
    FetchRequest request = BrickSet::fetchRequest();
    request.setPredicate(fetchPredicate());
    request.setSortDescriptors({ SortDescriptor("catalogSet.name"), SortDescriptor("dateAdded") });
    QElapsedTimer timer;
    timer.start();
    auto copies = context->fetch<BrickSet>(request);
    const double ms = msSince(timer);
    *found = copies ? int(copies->size()) : -1;
    return ms;
}

// The live figures of one run: the first save after the store opened and the median of the saves after
// it, each until every list had followed; and, of each, the part until the lists had followed (they
// follow inside save(), before its write).
struct LiveFigures
{
    double first = 0, following = 0, listsFirst = 0, listsFollowing = 0;
};

constexpr int kFollowingSaves = 10;

// Edits one copy's date (a year on, then back, and so on) and saves it, 1 + kFollowingSaves times, each
// time until the `lists` lists have followed. `followed` counts the lists that followed; `listsAt` is
// set when the last one did.
LiveFigures timeSaves(Context &context, BrickSet *copy, int lists, int &followed, double &listsAt, QElapsedTimer &timer)
{
    LiveFigures figures;
    std::vector<double> totals, listTimes;
    for (int save = 0; save <= kFollowingSaves; ++save) {
        followed = 0;
        listsAt = -1;
        timer.start();
        copy->setDateAdded(copy->dateAdded().addYears(save % 2 ? -1 : 1));
        if (!context.save())
            qFatal("save failed");
        while (followed < lists)
            QCoreApplication::processEvents();
        const double ms = msSince(timer);
        if (save == 0) {
            figures.first = ms;
            figures.listsFirst = listsAt;
        } else {
            totals.push_back(ms);
            listTimes.push_back(listsAt);
        }
    }
    figures.following = median(totals);
    figures.listsFollowing = median(listTimes);
    return figures;
}

// Five live lists over the saved store, then one copy edited (its date, which two lists sort by) and
// saved: the time from the edit until every list has followed it.
LiveFigures liveListsSave(const QString &path, int *listed)
{
    auto container = Container::open(CollectionModel::model(), path);
    Context &context = (*container)->viewContext();
    const std::vector<std::vector<SortDescriptor>> sorts {
        { SortDescriptor("dateAdded") },
        { SortDescriptor("dateAdded", SortDescriptor::Order::descending) },
        { SortDescriptor("catalogSet.name"), SortDescriptor("dateAdded") },
        { SortDescriptor("catalogSet.year"), SortDescriptor("pricePaid") },
        { SortDescriptor("acquisitionType"), SortDescriptor("id") },
    };
    std::vector<std::unique_ptr<FetchedResultsModel>> lists;
    int followed = 0;
    double listsAt = -1;
    QElapsedTimer timer;
    for (const auto &sort : sorts) {
        FetchRequest request = BrickSet::fetchRequest();
        request.setPredicate(fetchPredicate());
        request.setSortDescriptors(QList<SortDescriptor>(sort.begin(), sort.end()));
        lists.push_back(std::make_unique<FetchedResultsModel>(context, request));
        QObject::connect(lists.back().get(), &FetchedResultsModel::resultsChanged, [&] {
            if (++followed == int(sorts.size()))
                listsAt = msSince(timer);
        });
    }
    *listed = 0;
    for (const auto &list : lists)
        *listed += list->rowCount();
    auto *copy = static_cast<BrickSet *>(lists.front()->objectAt(kCopies / 2));
    const LiveFigures figures = timeSaves(context, copy, int(lists.size()), followed, listsAt, timer);
    copy->setDateAdded(copy->dateAdded().addYears(1));
    if (!context.save())
        qFatal("save failed");
    if (lists.front()->objectAt(kCopies - 1) != copy)
        qFatal("the list sorted by date did not follow");
    return figures;
}

// The collection's set list (one row per set number, over a live list of every copy) open on the saved
// store, then one copy edited and saved: the time from the edit until the set list has followed it.
LiveFigures setListSave(const QString &path, int *rows)
{
    auto container = Container::open(CollectionModel::model(), path);
    Context &context = (*container)->viewContext();
    QThreadPool pool;
    SetListViewModel viewModel({ Settings::shared(), NotificationCenter::shared(),
        [] { return std::shared_ptr<RebrickableCatalog>(); }, pool });
    OwnedSetsModel list(context, viewModel);
    *rows = list.rowCount();
    if (list.fetchedCount() != kCopies)
        qFatal("the set list did not fetch every copy");
    int followed = 0;
    double listsAt = -1;
    QElapsedTimer timer;
    QObject::connect(&list, &OwnedSetsModel::resultsChanged, [&] {
        ++followed;
        listsAt = msSince(timer);
    });
    return timeSaves(context, list.brickSetAt(*rows / 2), 1, followed, listsAt, timer);
}

void exec(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("%s: %s", sql, sqlite3_errmsg(db));
}

void bindText(sqlite3_stmt *statement, int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// Plain SQLite on the store's own tables (made by the store, then left to plain statements), with the
// store's connection settings: the same rows, all columns bound as the store binds them.
double plainSave(const QString &path, const Data &data)
{
    (void)Container::open(CollectionModel::model(), path); // the schema only
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    exec(db, "PRAGMA synchronous = FULL");
    QElapsedTimer timer;
    timer.start();
    exec(db, "BEGIN IMMEDIATE");
    sqlite3_stmt *insertSet = nullptr;
    sqlite3_prepare_v2(db,
        "INSERT INTO CatalogSet (setNumber, name, themeGroup, themeName, year, pieceCount, imageURL, "
        "thumbnailURL, retailPrice, retailPriceCurrency, dateFirstAvailable, dateLastAvailable, "
        "lastSyncDate, partsSyncDate) VALUES (?, ?, NULL, NULL, ?, ?, NULL, NULL, NULL, NULL, NULL, "
        "NULL, NULL, NULL)",
        -1, &insertSet, nullptr);
    std::vector<qint64> setKeys;
    for (int i = 0; i < kSets; ++i) {
        bindText(insertSet, 1, data.setNumbers[size_t(i)]);
        bindText(insertSet, 2, data.setNames[size_t(i)]);
        sqlite3_bind_int(insertSet, 3, 1990 + i % 30);
        sqlite3_bind_int(insertSet, 4, 100 + i);
        sqlite3_step(insertSet);
        sqlite3_reset(insertSet);
        setKeys.push_back(sqlite3_last_insert_rowid(db));
    }
    sqlite3_stmt *insertCopy = nullptr;
    sqlite3_prepare_v2(db,
        "INSERT INTO BrickSet (id, dateAdded, isFavorite, notes, rating, acquisitionType, pricePaid, "
        "priceCurrency, acquisitionDate, acquisitionSource, overallCondition, boxCondition, "
        "instructionsCondition, builtStatus, stickerStatus, completeness, isDisposed, disposalType, "
        "isTrashed, trashedDate, disposalDate, disposalPrice, disposalCurrency, disposalNotes, "
        "catalogSet) VALUES (?, ?, 0, NULL, 0, ?, ?, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
        "NULL, 0, NULL, 0, NULL, NULL, NULL, NULL, NULL, ?)",
        -1, &insertCopy, nullptr);
    const QString paid = QString::fromStdString(Decimal::parse("19.99")->toString());
    for (int i = 0; i < kCopies; ++i) {
        bindText(insertCopy, 1, data.ids[size_t(i)].toString(QUuid::WithoutBraces));
        sqlite3_bind_int64(insertCopy, 2, data.added[size_t(i)].toMSecsSinceEpoch());
        bindText(insertCopy, 3, QStringLiteral("purchased"));
        bindText(insertCopy, 4, paid);
        sqlite3_bind_int64(insertCopy, 5, setKeys[size_t(i % kSets)]);
        sqlite3_step(insertCopy);
        sqlite3_reset(insertCopy);
    }
    exec(db, "COMMIT");
    const double ms = msSince(timer);
    sqlite3_finalize(insertSet);
    sqlite3_finalize(insertCopy);
    sqlite3_close(db);
    return ms;
}

struct PlainCopy
{
    qint64 key;
    QString id;
    qint64 dateAdded;
    QString acquisitionType, pricePaid;
    bool isTrashed;
    qint64 catalogSet;
};

double plainFetch(const QString &path, int *found)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt *statement = nullptr;
    QElapsedTimer timer;
    timer.start();
    sqlite3_prepare_v2(db,
        "SELECT t0._pk, t0.id, t0.dateAdded, t0.acquisitionType, t0.pricePaid, t0.isTrashed, "
        "t0.catalogSet FROM BrickSet t0 LEFT JOIN CatalogSet t1 ON t1._pk = t0.catalogSet "
        "WHERE t0.isTrashed = ? AND t1.year >= ? ORDER BY t1.name ASC, t0.dateAdded ASC, t0._pk ASC",
        -1, &statement, nullptr);
    sqlite3_bind_int(statement, 1, 0);
    sqlite3_bind_int(statement, 2, 1990);
    std::vector<PlainCopy> rows;
    auto text = [statement](int column) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
            sqlite3_column_bytes(statement, column));
    };
    while (sqlite3_step(statement) == SQLITE_ROW)
        rows.push_back({ sqlite3_column_int64(statement, 0), text(1), sqlite3_column_int64(statement, 2), text(3),
            text(4), sqlite3_column_int(statement, 5) != 0, sqlite3_column_int64(statement, 6) });
    const double ms = msSince(timer);
    *found = int(rows.size());
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return ms;
}

// Plain SQLite: the same one-row update committed on a connection with the store's settings that has read
// the rows: the first commit after opening, and the median of the ones after it.
LiveFigures plainUpdates(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    exec(db, "PRAGMA journal_mode = WAL");
    exec(db, "PRAGMA synchronous = FULL");
    exec(db, "SELECT count(*) FROM BrickSet t0 LEFT JOIN CatalogSet t1 ON t1._pk = t0.catalogSet");
    sqlite3_stmt *update = nullptr;
    sqlite3_prepare_v2(db, "UPDATE BrickSet SET dateAdded = dateAdded + ? WHERE _pk = ?", -1, &update, nullptr);
    LiveFigures figures;
    std::vector<double> following;
    for (int save = 0; save <= kFollowingSaves; ++save) {
        QElapsedTimer timer;
        timer.start();
        exec(db, "BEGIN IMMEDIATE");
        sqlite3_bind_int64(update, 1, save % 2 ? -31536000000LL : 31536000000LL);
        sqlite3_bind_int64(update, 2, kCopies / 2);
        if (sqlite3_step(update) != SQLITE_DONE)
            qFatal("update failed: %s", sqlite3_errmsg(db));
        sqlite3_reset(update);
        exec(db, "COMMIT");
        (save == 0 ? figures.first : following.emplace_back()) = msSince(timer);
    }
    figures.following = median(following);
    sqlite3_finalize(update);
    sqlite3_close(db);
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    // The set list's settings go to the temporary folder, not to the user's.
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    QCoreApplication app(argc, argv);
    const Data data = makeData();
    std::vector<double> storeTotal, storeSaveOnly, plain, storeFetches, plainFetches;
    std::vector<LiveFigures> live, setList, plainLive;
    int liveListed = 0;
    int setListRows = 0;
    int storeFound = 0;
    int plainFound = 0;
    for (int run = 0; run < kRuns; ++run) {
        const QString storePath = dir.filePath(QStringLiteral("store-%1.sqlite").arg(run));
        const QString plainPath = dir.filePath(QStringLiteral("plain-%1.sqlite").arg(run));
        const auto [total, saveOnly] = storeSave(storePath, data);
        storeTotal.push_back(total);
        storeSaveOnly.push_back(saveOnly);
        plain.push_back(plainSave(plainPath, data));
        storeFetches.push_back(storeFetch(storePath, &storeFound));
        plainFetches.push_back(plainFetch(storePath, &plainFound));
        live.push_back(liveListsSave(storePath, &liveListed));
        setList.push_back(setListSave(storePath, &setListRows));
        plainLive.push_back(plainUpdates(plainPath));
    }
    const auto medianOf = [](const std::vector<LiveFigures> &runs, double LiveFigures::*field) {
        std::vector<double> values;
        for (const LiveFigures &figures : runs)
            values.push_back(figures.*field);
        return median(values);
    };
    const auto printLive = [&](const std::vector<LiveFigures> &runs) {
        std::printf("first %6.2f ms, then %6.2f ms (target < 5 ms)\n", medianOf(runs, &LiveFigures::first),
            medianOf(runs, &LiveFigures::following));
        std::printf(
            "         of which until the lists had followed (before the write): first %5.2f ms, then %5.2f ms\n",
            medianOf(runs, &LiveFigures::listsFirst), medianOf(runs, &LiveFigures::listsFollowing));
    };
    std::printf("bench_store: %d owned copies linked to %d catalog sets, median of %d runs\n", kCopies, kSets, kRuns);
    std::printf("  save   store (insert + save): %8.1f ms   of which save(): %8.1f ms\n", median(storeTotal),
        median(storeSaveOnly));
    const auto ratio = [](double value) { return value <= kTargetRatio ? "met" : "MISSED"; };
    const double saveRatio = median(storeTotal) / median(plain);
    std::printf("         plain prepared SQLite: %8.1f ms   ratio store/plain: %.2fx (target <= %.1fx: %s)\n",
        median(plain), saveRatio, kTargetRatio, ratio(saveRatio));
    std::printf("  fetch  store (%d objects, key-path predicate, sort through catalogSet): %6.1f ms (target < 50 ms)\n",
        storeFound, median(storeFetches));
    const double fetchRatio = median(storeFetches) / median(plainFetches);
    std::printf("         plain prepared SQLite (%d rows, same query): %6.1f ms   ratio: %.2fx (target <= %.1fx: %s)\n",
        plainFound, median(plainFetches), fetchRatio, kTargetRatio, ratio(fetchRatio));
    std::printf("  live   save of one edited copy, 5 live lists (%d rows) updated: ", liveListed);
    printLive(live);
    std::printf("         the same, the set list open (%d rows of %d copies): ", setListRows, kCopies);
    printLive(setList);
    const double plainFirst = medianOf(plainLive, &LiveFigures::first);
    const double plainFollowing = medianOf(plainLive, &LiveFigures::following);
    std::printf("         plain prepared SQLite, the one-row update committed: first %6.2f ms, then %6.2f ms   "
                "ratio (5 lists): %.2fx, %.2fx\n",
        plainFirst, plainFollowing, medianOf(live, &LiveFigures::first) / plainFirst,
        medianOf(live, &LiveFigures::following) / plainFollowing);
    return storeFound == kCopies && liveListed == 5 * kCopies && plainFound == kCopies && setListRows == kSets ? 0 : 1;
}
