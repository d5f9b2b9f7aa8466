// Copying a catalog set and its parts inventory into the store.

#include "SyncTestSupport.h"

#include <QPointer>

#include <atomic>
#include <thread>

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

using SyncServiceSetTest = SyncFixture;

// Tests how a catalog set and its parts inventory are copied from a local Rebrickable catalog file
// into the store. The tests cover field mapping, placeholder part and colour rows for ids the
// catalog lacks, merging of regular and spare lines, a second sync of the same set, failures
// before and during writes, concurrent syncs of one number, delivery to a context on the GUI
// thread, and stop tokens. StoredLine and linesOf reduce a set's stored lines to plain values in a
// fixed order so they can be compared, while SyncLog and rowCount check the log and table sizes.
struct StoredLine
{
    QString part;
    qint32 color = 0;
    qint32 quantity = 0;
    bool spare = false;
    friend bool operator==(const StoredLine &, const StoredLine &) = default;
};

std::vector<StoredLine> linesOf(Context &context, const ObjectID &setID)
{
    std::vector<StoredLine> lines;
    FetchRequest request = CatalogSetPart::fetchRequest();
    // Only the lines of the given set are read.
    request.setPredicate(key(QStringLiteral("catalogSet")) == setID);
    const auto fetched = context.fetch<CatalogSetPart>(request);
    for (CatalogSetPart *line : fetched.value())
        lines.push_back(
            { line->catalogPart()->partNumber(), line->catalogColor()->colorID(), line->quantity(), line->isSpare() });
    // Sorting by part and then colour makes the comparison independent of fetch order.
    std::sort(lines.begin(), lines.end(),
        [](const StoredLine &a, const StoredLine &b) { return std::tie(a.part, a.color) < std::tie(b.part, b.color); });
    return lines;
}

TEST_F(SyncServiceSetTest, copiesTheSetAndItsNewestInventory)
{
    SyncLog log;
    // The number is trimmed and gets a "-1" suffix, so " 60246 " becomes 60246-1.
    const ObjectID id = syncOrFail(QStringLiteral(" 60246 "));
    ASSERT_FALSE(id.isNull());
    EXPECT_FALSE(id.isTemporary());

    auto context = reader();
    auto *set = context->existingObject<CatalogSet>(id);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->setNumber(), QStringLiteral("60246-1"));
    EXPECT_EQ(set->name(), QStringLiteral("Police Station"));
    EXPECT_EQ(set->year(), 2020);
    EXPECT_EQ(set->pieceCount(), 743);
    EXPECT_EQ(set->imageURL(), QStringLiteral("https://img.example/media/sets/60246-1.jpg"));
    EXPECT_EQ(set->themeName(), QStringLiteral("Police"));
    // The theme group joins the theme's parent chain with " > ".
    EXPECT_EQ(set->themeGroup(), QStringLiteral("City > Police"));
    EXPECT_TRUE(set->lastSyncDate().has_value());
    EXPECT_TRUE(set->partsSyncDate().has_value());

    // The log reports 4 parts but only three rows are stored, because the regular and spare lines
    // of black 3001 merge into one row.
    const std::vector<StoredLine> expected {
        { QStringLiteral("3001"), 0, 6, false },
        { QStringLiteral("3003"), 47, 4, false },
        { QStringLiteral("99999x"), 9999, 1, false },
    };
    EXPECT_EQ(linesOf(*context, id), expected);

    // A part and a colour the catalog lacks.
    FetchRequest parts = CatalogPart::fetchRequest();
    parts.setPredicate(key(QStringLiteral("partNumber")) == QStringLiteral("99999x"));
    const auto unknownPart = context->fetch<CatalogPart>(parts).value();
    ASSERT_EQ(unknownPart.size(), 1);
    // A part the catalog lacks gets its part number as its name.
    EXPECT_EQ(unknownPart.front()->name(), QStringLiteral("99999x"));
    FetchRequest colors = CatalogColor::fetchRequest();
    colors.setPredicate(key(QStringLiteral("colorID")) == 9999);
    const auto unknownColor = context->fetch<CatalogColor>(colors).value();
    ASSERT_EQ(unknownColor.size(), 1);
    // A colour the catalog lacks gets a placeholder name, black hex and no transparency.
    EXPECT_EQ(unknownColor.front()->name(), QStringLiteral("Unknown"));
    EXPECT_EQ(unknownColor.front()->hexCode(), QStringLiteral("000000"));
    EXPECT_FALSE(unknownColor.front()->isTransparent());

    colors.setPredicate(key(QStringLiteral("colorID")) == 47);
    const auto transClear = context->fetch<CatalogColor>(colors).value();
    ASSERT_EQ(transClear.size(), 1);
    EXPECT_EQ(transClear.front()->name(), QStringLiteral("Trans-Clear"));
    EXPECT_EQ(transClear.front()->hexCode(), QStringLiteral("FCFCFC"));
    EXPECT_TRUE(transClear.front()->isTransparent());

    EXPECT_EQ(rowCount<CatalogPart>(), 3);
    EXPECT_EQ(rowCount<CatalogColor>(), 3);
    EXPECT_TRUE(log.contains(QStringLiteral("Synced 4 parts for 60246-1")));
}

// A part on a regular and a spare line of one colour makes one row holding the regular line's quantity,
// whichever line the catalog lists first.
TEST_F(SyncServiceSetTest, theRegularLineGivesTheRequiredQuantityInEitherOrder)
{
    for (const QString &number : { QStringLiteral("60246-1"), QStringLiteral("60247-1") }) {
        SCOPED_TRACE(number.toStdString());
        const auto catalogLines = catalog->fetchInventoryParts(number, Kestrova::SettingKeys::catalogHost.defaultValue);
        ASSERT_GE(catalogLines.size(), 2u);
        EXPECT_EQ(catalogLines[0].isSpare, number == QStringLiteral("60247-1")) << "the order this case is about";
        const ObjectID id = syncOrFail(number);
        auto context = reader();
        const auto lines = linesOf(*context, id);
        const auto black3001 = std::find_if(lines.begin(), lines.end(),
            [](const StoredLine &line) { return line.part == QStringLiteral("3001") && line.color == 0; });
        ASSERT_NE(black3001, lines.end());
        // The merged row takes quantity 6 from the regular line and is not marked spare.
        EXPECT_EQ(*black3001, (StoredLine { QStringLiteral("3001"), 0, 6, false }));
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                      [](const StoredLine &line) { return line.part == QStringLiteral("3001"); }),
            1);
    }
}

TEST_F(SyncServiceSetTest, aSecondSyncUpdatesInPlace)
{
    const ObjectID first = syncOrFail(QStringLiteral("60246"));
    const ObjectID second = syncOrFail(QStringLiteral("60246-1"));
    // "60246" and "60246-1" resolve to the same row.
    EXPECT_EQ(first, second);
    EXPECT_EQ(rowCount<CatalogSet>(), 1);
    EXPECT_EQ(rowCount<CatalogSetPart>(), 3);
    EXPECT_EQ(rowCount<CatalogPart>(), 3);
    EXPECT_EQ(rowCount<CatalogColor>(), 3);

    // The catalog changes: new name, no image, other quantities and a line less; the theme fields stay.
    {
        auto context = reader();
        auto *set = context->existingObject<CatalogSet>(first);
        // Theme fields edited in the store must survive the next sync.
        set->setThemeName(QStringLiteral("My theme"));
        set->setThemeGroup(QStringLiteral("My group"));
        ASSERT_TRUE(context->save().has_value());
    }
    catalog.reset();
    TempDir other;
    // The new catalog renames part 3001, changes the set's name, year and piece count, clears its
    // image, and keeps a single inventory line with quantity 7.
    catalog = RebrickableCatalog::open(QString::fromStdString(makeCatalogFile(other.path(), R"(
INSERT INTO themes VALUES (1, 'City', NULL), (2, 'Police', 1);
INSERT INTO colors VALUES (0, 'Black', '05131D', 0);
INSERT INTO parts VALUES ('3001', 'Brick 2 x 4 renamed', 11, 'Plastic');
INSERT INTO sets VALUES ('60246-1', 'Police HQ', 2021, 2, 800, NULL);
INSERT INTO inventories VALUES (11, 1, '60246-1');
INSERT INTO inventory_parts VALUES (11, '3001', 0, 7, 0, NULL);
)")
                                                                  .string()));
    ASSERT_TRUE(catalog);
    EXPECT_EQ(syncOrFail(QStringLiteral("60246-1")), first);

    auto context = reader();
    auto *set = context->existingObject<CatalogSet>(first);
    EXPECT_EQ(set->name(), QStringLiteral("Police HQ"));
    EXPECT_EQ(set->year(), 2021);
    EXPECT_EQ(set->pieceCount(), 800);
    EXPECT_FALSE(set->imageURL().has_value());
    EXPECT_EQ(set->themeName(), QStringLiteral("My theme"));
    EXPECT_EQ(set->themeGroup(), QStringLiteral("My group"));
    const auto lines = linesOf(*context, first);
    ASSERT_EQ(lines.size(), 3u); // lines gone from the catalog stay
    EXPECT_EQ(lines.front(), (StoredLine { QStringLiteral("3001"), 0, 7, false }));
    EXPECT_EQ(rowCount<CatalogSet>(), 1);
    // The renamed part updates its existing row rather than adding a new one.
    EXPECT_EQ(rowCount<CatalogPart>(key(QStringLiteral("name")) == QStringLiteral("Brick 2 x 4 renamed")), 1);
}

TEST_F(SyncServiceSetTest, setsShareTheirPartAndColourRows)
{
    syncOrFail(QStringLiteral("60246-1"));
    // 60139-1 reuses the part and colour rows of 60246-1, so its 2 lines bring the line count to 5
    // without adding parts or colours.
    const ObjectID other = syncOrFail(QStringLiteral("60139-1"));
    EXPECT_EQ(rowCount<CatalogPart>(), 3);
    EXPECT_EQ(rowCount<CatalogColor>(), 3);
    auto context = reader();
    EXPECT_EQ(linesOf(*context, other).size(), 2u);
    EXPECT_EQ(rowCount<CatalogSetPart>(), 5);
}

TEST_F(SyncServiceSetTest, aThemeMissingFromTheCatalogLeavesNoNameAndAnEmptyGroup)
{
    SyncLog log;
    const ObjectID id = syncOrFail(QStringLiteral("1234-1"));
    auto context = reader();
    auto *set = context->existingObject<CatalogSet>(id);
    EXPECT_FALSE(set->themeName().has_value());
    // A missing theme gives a null name but an empty, non-null group.
    EXPECT_EQ(set->themeGroup(), QString(""));
    // No inventory at all: still a parts sync date, and 0 parts reported.
    EXPECT_TRUE(set->partsSyncDate().has_value());
    EXPECT_TRUE(log.contains(QStringLiteral("Synced 0 parts for 1234-1")));
}

TEST_F(SyncServiceSetTest, failuresBeforeAnyWriteLeaveTheStoreUntouched)
{
    struct Case
    {
        const char *number;
        bool withCatalog;
        const char *message;
    };
    // Cases in order: no catalog; an unknown number completed to 9999-1; and a blank number that
    // trims to empty and becomes "-1".
    const Case cases[] = {
        { "60246-1", false, "Rebrickable catalog database not available" },
        { "9999", true, "Set 9999-1 not found" },
        { "   ", true, "Set -1 not found" },
    };
    const auto kept = catalog;
    for (const Case &c : cases) {
        // The fixture hands the service whatever this member holds, so null stands for a missing
        // catalog.
        catalog = c.withCatalog ? kept : nullptr;
        const auto result = service->syncSetAndWait(QString::fromLatin1(c.number));
        ASSERT_FALSE(result.has_value()) << c.number;
        EXPECT_EQ(CatalogSyncService::describe(result.error()), QString::fromLatin1(c.message));
        EXPECT_EQ(rowCount<CatalogSet>(), 0);
    }
}

TEST_F(SyncServiceSetTest, aFailedSetSaveFailsTheCallWithTheStoreError)
{
    // The trigger aborts every insert of a set, so the call must fail with a StoreError.
    execOnStore(R"(CREATE TRIGGER refuse BEFORE INSERT ON "CatalogSet" BEGIN SELECT RAISE(ABORT, 'refused'); END;)");
    const auto result = service->syncSetAndWait(QStringLiteral("60246-1"));
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(std::holds_alternative<StoreError>(result.error()));
    EXPECT_EQ(rowCount<CatalogSet>(), 0);
    // No part rows exist, so parts are not written before the set is saved.
    EXPECT_EQ(rowCount<CatalogPart>(), 0);
}

TEST_F(SyncServiceSetTest, aFailedPartsSaveIsLoggedAndTheSetStillReturned)
{
    // Only the insert of set lines fails here. The set itself is kept, but no part or colour row
    // from that run survives, so they are saved together with the lines.
    execOnStore(
        R"(CREATE TRIGGER refuse BEFORE INSERT ON "CatalogSetPart" BEGIN SELECT RAISE(ABORT, 'refused'); END;)");
    SyncLog log;
    const ObjectID id = syncOrFail(QStringLiteral("60246-1"));
    EXPECT_FALSE(id.isNull());
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to sync parts for 60246-1")));
    EXPECT_EQ(rowCount<CatalogSet>(), 1);
    EXPECT_EQ(rowCount<CatalogPart>(), 0); // nothing of the failed run
    EXPECT_EQ(rowCount<CatalogColor>(), 0);
    auto context = reader();
    // A failed parts save leaves the parts sync date empty.
    EXPECT_FALSE(context->existingObject<CatalogSet>(id)->partsSyncDate().has_value());
}

TEST_F(SyncServiceSetTest, partsOfASetDeletedMeanwhileAreNotWritten)
{
    const ObjectID id = syncOrFail(QStringLiteral("60139-1"));
    {
        auto context = reader();
        context->deleteObject(context->existingObject<CatalogSet>(id));
        ASSERT_TRUE(context->save().has_value());
    }
    const int parts = rowCount<CatalogPart>();
    SyncLog log;
    // Parts are copied onto the id of a deleted set. The log still reports the 4 lines read from
    // the catalog, but nothing is written.
    service->syncParts(QStringLiteral("60246-1"), id);
    EXPECT_EQ(rowCount<CatalogPart>(), parts);
    EXPECT_EQ(rowCount<CatalogSetPart>(), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("Synced 4 parts for 60246-1")));
}

TEST_F(SyncServiceSetTest, partsSyncWithoutCatalogIsLogged)
{
    const ObjectID id = syncOrFail(QStringLiteral("60246-1"));
    catalog.reset();
    SyncLog log;
    service->syncParts(QStringLiteral("60246-1"), id);
    EXPECT_TRUE(log.contains(QStringLiteral("Catalog unavailable for parts sync of 60246-1")));
}

// Several syncs of one new set number at once, spelled two ways, on several threads.
TEST_F(SyncServiceSetTest, overlappingSyncsOfOneNumberMakeOneSetAndOneInventory)
{
    constexpr int calls = 8;
    std::vector<ObjectID> ids(calls);
    std::vector<std::thread> threads;
    std::atomic<int> ready { 0 };
    for (int i = 0; i < calls; ++i) {
        // Each thread spins until all eight are ready, so the syncs start together.
        threads.emplace_back([&, i] {
            ++ready;
            while (ready < calls)
                std::this_thread::yield();
            // Odd threads use the short spelling and even threads the full one.
            const auto result = service->syncSetAndWait(i % 2 ? QStringLiteral("60246") : QStringLiteral("60246-1"));
            if (result)
                ids[size_t(i)] = *result;
        });
    }
    for (auto &thread : threads)
        thread.join();
    for (const ObjectID &id : ids)
        EXPECT_EQ(id, ids.front());
    EXPECT_EQ(rowCount<CatalogSet>(), 1);
    EXPECT_EQ(rowCount<CatalogSetPart>(), 3);
    EXPECT_EQ(rowCount<CatalogPart>(), 3);
    EXPECT_EQ(rowCount<CatalogColor>(), 3);
}

TEST_F(SyncServiceSetTest, asynchronousSyncsDeliverOnTheGuiThreadWhileTheContextLives)
{
    QObject context;
    std::vector<CatalogSyncService::SetResult> results;
    bool onGuiThread = true;
    // "nope" matches no set, so two of the three results hold a value.
    for (const char *number : { "60246", "60139-1", "nope" }) {
        service->syncSet(QString::fromLatin1(number), &context, [&](const CatalogSyncService::SetResult &result) {
            onGuiThread = onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
            results.push_back(result);
        });
    }
    ASSERT_TRUE(waitUntil([&] { return results.size() == 3; }));
    EXPECT_TRUE(onGuiThread);
    EXPECT_EQ(std::count_if(results.begin(), results.end(), [](const auto &r) { return r.has_value(); }), 2);

    // A context that goes before the result arrives gets nothing.
    auto *gone = new QObject;
    bool delivered = false;
    // This context is deleted before the result can arrive, so its callback must never run.
    service->syncSet(QStringLiteral("8860-1"), gone, [&](const CatalogSyncService::SetResult &) { delivered = true; });
    delete gone;
    bool marker = false;
    service->syncSet(QStringLiteral("8860-1"), &context, [&](const CatalogSyncService::SetResult &) { marker = true; });
    ASSERT_TRUE(waitUntil([&] { return marker; }));
    // processEvents flushes any delivery still queued before the check.
    service->cancelAll();
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);
    // The rows are 60246-1, 60139-1 and 8860-1: the sync whose context went away still stores its
    // set, and only the delivery is dropped.
    EXPECT_EQ(rowCount<CatalogSet>(), 3);
}

TEST_F(SyncServiceSetTest, aStoppedSyncWritesNothing)
{
    std::stop_source stop;
    // The token is stopped before the call, so the sync fails with a cancelled message and writes
    // nothing.
    stop.request_stop();
    const auto result = service->syncSetAndWait(QStringLiteral("60246-1"), stop.get_token());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(CatalogSyncService::describe(result.error()), QStringLiteral("Sync of 60246-1 cancelled"));
    EXPECT_EQ(rowCount<CatalogSet>(), 0);

    // A parts copy stopped before it starts saves nothing either.
    const ObjectID id = syncOrFail(QStringLiteral("60139-1"));
    const int lines = rowCount<CatalogSetPart>();
    // The same stopped token makes the parts copy save no lines.
    service->syncParts(QStringLiteral("60246-1"), id, stop.get_token());
    EXPECT_EQ(rowCount<CatalogSetPart>(), lines);
}

} // namespace
