// Several contexts over one store: the automatic merge into the view context, the per-property "last
// saver wins" rule, batch deletes, and saves from several threads.

#include "StoreTestSupport.h"

#include <Models/CachedPriceGuide.h>
#include <Models/PartInventoryEntry.h>
#include <Models/WishlistItem.h>

#include <QSignalSpy>
#include <QtConcurrent/QtConcurrentRun>

#include <thread>

using namespace Kestrova;
using KestrovaTest::StoreFixture;
using KestrovaTest::waitUntil;

class MergeTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        m_container = openStore();
        ASSERT_TRUE(m_container);
    }
    Context &view() { return m_container->viewContext(); }

    // Runs job in a background context on another thread and waits for it there (not for the GUI thread).
    void runInBackground(const std::function<void(Context &)> &job)
    {
        QFuture<void> done = m_container->performBackgroundTask(job);
        done.waitForFinished();
    }

    std::unique_ptr<Container> m_container;
};

TEST_F(MergeTest, BackgroundSaveShowsUpInViewContextWithoutExplicitMerge)
{
    auto *set = makeCatalogSet(view(), "6080-1", "King's Castle");
    saveOrFail(view());
    ASSERT_EQ(set->name(), "King's Castle");
    const ObjectID id = set->objectID();
    QSignalSpy spy(&view(), &Context::objectsDidChange);

    runInBackground([&](Context &background) {
        EXPECT_EQ(background.name(), "backgroundContext");
        auto *there = background.existingObject<CatalogSet>(id);
        ASSERT_TRUE(there);
        there->setName("Castle");
        auto *guide = background.insert<CachedPriceGuide>();
        guide->setConditionType("used");
        guide->setGuideType("sold");
        guide->setCatalogSet(there);
        auto *wish = background.insert<WishlistItem>();
        wish->setSetNumber("10305-1");
        wish->setDateAdded(QDateTime::currentDateTimeUtc());
        saveOrFail(background);
    });

    ASSERT_TRUE(waitUntil([&] { return set->name() == "Castle"; }));
    EXPECT_EQ(set->cachedPriceGuides().size(), 1) << "the inverse set follows the merge";
    EXPECT_EQ(KestrovaTest::storeCount(view(), WishlistItem::fetchRequest()), 1);
    EXPECT_GE(spy.count(), 1);
    EXPECT_FALSE(view().hasChanges()) << "merged values are not unsaved changes";
}

TEST_F(MergeTest, LastSaverWinsPerPropertyAndOtherPropertiesKeepStoredValues)
{
    auto *set = makeCatalogSet(view(), "6080-1", "King's Castle");
    set->setYear(1984);
    set->setThemeName("Castle");
    saveOrFail(view());
    const ObjectID id = set->objectID();

    // The view context edits the name; a background context edits name and year and saves first.
    set->setName("View name");
    runInBackground([&](Context &background) {
        auto *there = background.existingObject<CatalogSet>(id);
        there->setName("Background name");
        there->setYear(1985);
        saveOrFail(background);
    });
    ASSERT_TRUE(waitUntil([&] { return set->year() == 1985; }));
    EXPECT_EQ(set->name(), "View name") << "the unsaved value in memory wins the merge";

    // A third context with stale values changes only the theme.
    auto stale = m_container->newBackgroundContext();
    auto *staleSet = stale->existingObject<CatalogSet>(id);
    ASSERT_TRUE(staleSet);
    saveOrFail(view());
    staleSet->setThemeName("Knights");
    saveOrFail(*stale);

    auto fresh = m_container->newBackgroundContext();
    auto *stored = fresh->existingObject<CatalogSet>(id);
    EXPECT_EQ(stored->name(), "View name");
    EXPECT_EQ(stored->year(), 1985);
    EXPECT_EQ(stored->themeName(), "Knights");
}

TEST_F(MergeTest, BatchDeleteReportsIDsAndOtherContextsDropThoseObjects)
{
    auto *keep = makeCatalogSet(view(), "keep");
    auto *gone = makeCatalogSet(view(), "gone");
    BrickSet *keptCopy = makeCopy(view(), keep);
    BrickSet *goneCopy = makeCopy(view(), gone);
    auto *entry = view().insert<PartInventoryEntry>();
    entry->setBrickSet(goneCopy);
    saveOrFail(view());
    ASSERT_EQ(gone->brickSets().size(), 1);
    const ObjectID goneCopyID = goneCopy->objectID();
    const ObjectID entryID = entry->objectID();

    QList<ObjectID> deleted;
    runInBackground([&](Context &background) {
        FetchRequest request = BrickSet::fetchRequest();
        request.setPredicate(key("catalogSet.setNumber") == "gone");
        auto result = background.executeBatchDelete(request);
        ASSERT_TRUE(result);
        deleted = *result;
        EXPECT_EQ(background.existingObject(goneCopyID), nullptr);
    });
    EXPECT_TRUE(deleted.contains(goneCopyID));
    EXPECT_TRUE(deleted.contains(entryID)) << "cascaded rows are reported too";
    EXPECT_EQ(deleted.size(), 2);

    // The view context announces the merged deletions; the deleted objects are readable while that is
    // announced and freed once the event loop has come round, so they are looked at in the announcement.
    bool announced = false;
    QObject listener;
    QObject::connect(&view(), &Context::objectsDidChange, &listener, [&](const ObjectChanges &changes) {
        if (!changes.deleted.contains(goneCopyID))
            return;
        announced = true;
        EXPECT_TRUE(changes.deleted.contains(entryID));
        EXPECT_TRUE(goneCopy->isDeleted());
        EXPECT_TRUE(entry->isDeleted());
    });
    ASSERT_TRUE(waitUntil([&] { return announced; }));
    EXPECT_FALSE(keptCopy->isDeleted());
    EXPECT_EQ(view().existingObject(goneCopyID), nullptr);
    EXPECT_TRUE(gone->brickSets().isEmpty());
    EXPECT_EQ(KestrovaTest::storeCount(view(), BrickSet::fetchRequest()), 1);

    // A context that does not merge by itself drops them when told.
    auto other = m_container->newBackgroundContext();
    FetchRequest everything = CatalogSet::fetchRequest();
    auto sets = other->fetch<CatalogSet>(everything);
    ASSERT_TRUE(sets && sets->size() == 2);
    auto removed = view().executeBatchDelete(everything);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->size(), 2);
    EXPECT_EQ(keptCopy->catalogSet(), nullptr) << "the nullify rule clears the copy's link";
    other->mergeDeletedObjects(*removed);
    EXPECT_TRUE(sets->at(0)->isDeleted());
    EXPECT_EQ(KestrovaTest::storeCount(*other, everything), 0);
}

TEST_F(MergeTest, BackgroundJobNeverWaitsForTheGuiThread)
{
    makeCatalogSet(view(), "6080-1");
    saveOrFail(view());
    // The GUI thread blocks on the job (as the CSV import does); the job saves, which must not need the
    // GUI thread. A deadlock would hang here, so the wait is bounded.
    QFuture<void> job = m_container->performBackgroundTask([](Context &background) {
        for (int i = 0; i < 3; ++i) {
            auto *wish = background.insert<WishlistItem>();
            wish->setSetNumber(QString::number(i));
            wish->setDateAdded(QDateTime::currentDateTimeUtc());
            saveOrFail(background);
        }
    });
    QDeadlineTimer deadline(60000);
    while (!job.isFinished() && !deadline.hasExpired())
        QThread::msleep(5); // no event processing on purpose
    ASSERT_TRUE(job.isFinished());
    EXPECT_TRUE(waitUntil([&] { return KestrovaTest::storeCount(view(), WishlistItem::fetchRequest()) == 3; }));
}

TEST_F(MergeTest, SavesFromSeveralThreadsAllLand)
{
    constexpr int kThreads = 4;
    constexpr int kSaves = 20;
    std::vector<std::thread> threads;
    std::atomic<int> failures { 0 };
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            auto context = m_container->newBackgroundContext();
            for (int i = 0; i < kSaves; ++i) {
                auto *wish = context->insert<WishlistItem>();
                wish->setSetNumber(QStringLiteral("%1-%2").arg(t).arg(i));
                wish->setDateAdded(QDateTime::currentDateTimeUtc());
                if (!context->save())
                    ++failures;
                auto n = context->count(WishlistItem::fetchRequest());
                if (!n)
                    ++failures;
            }
        });
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(KestrovaTest::storeCount(view(), WishlistItem::fetchRequest()), kThreads * kSaves);
}

TEST_F(MergeTest, EditOfAnObjectDeletedElsewhereDoesNotBringItBack)
{
    auto *set = makeCatalogSet(view(), "6080-1", "King's Castle");
    saveOrFail(view());
    auto background = m_container->newBackgroundContext(); // does not merge by itself
    auto *there = background->existingObject<CatalogSet>(set->objectID());
    ASSERT_TRUE(there);

    view().deleteObject(set);
    saveOrFail(view());
    there->setName("Edited after the delete");
    QSignalSpy saved(background.get(), &Context::didSave);
    saveOrFail(*background);
    EXPECT_TRUE(there->isDeleted());
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(saved.first().at(0).value<ObjectChanges>().deleted, QList<ObjectID> { there->objectID() });
    EXPECT_EQ(KestrovaTest::storeCount(*m_container->newBackgroundContext(), CatalogSet::fetchRequest()), 0);
}

// The view context holds a set's copies loaded; another context moves into that set a copy the view
// context never loaded. The loaded set must follow.
TEST_F(MergeTest, ToManySetsFollowALinkMovedElsewhereForObjectsNotLoadedHere)
{
    ObjectID copyID;
    ObjectID fromID;
    ObjectID toID;
    {
        auto writer = m_container->newBackgroundContext();
        auto *from = makeCatalogSet(*writer, "6080-1", "King's Castle");
        auto *to = makeCatalogSet(*writer, "10305-1", "Lion Knights' Castle");
        auto *copy = makeCopy(*writer, from);
        saveOrFail(*writer);
        copyID = copy->objectID();
        fromID = from->objectID();
        toID = to->objectID();
    }
    auto *from = view().existingObject<CatalogSet>(fromID);
    auto *to = view().existingObject<CatalogSet>(toID);
    ASSERT_TRUE(from && to);
    // Loaded (empty) before the move; the copy itself is not registered here.
    EXPECT_EQ(to->brickSets().size(), 0);

    auto mover = m_container->newBackgroundContext();
    auto *copy = mover->existingObject<BrickSet>(copyID);
    auto *target = mover->existingObject<CatalogSet>(toID);
    ASSERT_TRUE(copy && target);
    copy->setCatalogSet(target);
    saveOrFail(*mover);

    ASSERT_TRUE(waitUntil([&] { return to->brickSets().size() == 1; })) << "the moved copy never appeared";
    EXPECT_EQ(to->brickSets().first()->objectID(), copyID);
    EXPECT_TRUE(from->brickSets().isEmpty());
}

// Two threads save the same property of one object many times; whatever order their saves land in,
// once every merge has run the view context shows the value the store holds.
TEST_F(MergeTest, ViewContextEndsWithTheStoredValueAfterConcurrentSaves)
{
    auto *set = makeCatalogSet(view(), "6080-1", "start");
    saveOrFail(view());
    const ObjectID id = set->objectID();
    ASSERT_EQ(set->name(), "start");

    constexpr int kThreads = 2;
    constexpr int kSaves = 150;
    std::atomic<int> failures { 0 };
    std::atomic<int> finished { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            auto context = m_container->newBackgroundContext();
            auto *there = context->existingObject<CatalogSet>(id);
            if (!there) {
                ++failures;
                ++finished;
                return;
            }
            for (int i = 0; i < kSaves; ++i) {
                there->setName(QStringLiteral("thread %1 save %2").arg(t).arg(i));
                if (!context->save())
                    ++failures;
            }
            ++finished;
        });
    // The GUI thread merges while the saves go on, as it would in the application.
    ASSERT_TRUE(waitUntil([&] { return finished.load() == kThreads; }));
    for (auto &thread : threads)
        thread.join();
    KestrovaTest::drainEvents();
    ASSERT_EQ(failures.load(), 0);

    auto reader = m_container->newBackgroundContext();
    auto *stored = reader->existingObject<CatalogSet>(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(set->name(), stored->name());
}

// A context links a new copy to a set that another context deleted meanwhile: the stored copy has no set,
// and a fetch for copies without a set finds it.
TEST_F(MergeTest, LinkToAnObjectDeletedElsewhereIsStoredAsNoLink)
{
    auto *set = makeCatalogSet(view(), "6080-1", "King's Castle");
    saveOrFail(view());
    auto background = m_container->newBackgroundContext();
    auto *there = background->existingObject<CatalogSet>(set->objectID());
    ASSERT_TRUE(there);

    view().deleteObject(set);
    saveOrFail(view());
    auto *copy = makeCopy(*background, there);
    saveOrFail(*background);

    auto reader = m_container->newBackgroundContext();
    auto *stored = reader->existingObject<BrickSet>(copy->objectID());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->catalogSet(), nullptr);
    FetchRequest withoutSet = BrickSet::fetchRequest();
    withoutSet.setPredicate(key("catalogSet") == nullptr);
    EXPECT_EQ(KestrovaTest::storeCount(*reader, withoutSet), 1);
}

// The view context saves its own edit while the merge of an older background save of the same property
// is still queued: the view context keeps showing the value it saved last, which is the stored one.
TEST_F(MergeTest, OlderMergeDoesNotOverwriteTheViewContextsLaterSave)
{
    auto *set = makeCatalogSet(view(), "6080-1", "start");
    saveOrFail(view());
    const ObjectID id = set->objectID();
    {
        auto background = m_container->newBackgroundContext();
        auto *there = background->existingObject<CatalogSet>(id);
        ASSERT_TRUE(there);
        there->setName("background");
        there->setYear(1984);
        saveOrFail(*background);
    }
    // The background save's merge is queued and has not run yet.
    set->setName("view");
    saveOrFail(view());
    KestrovaTest::drainEvents();

    auto reader = m_container->newBackgroundContext();
    auto *stored = reader->existingObject<CatalogSet>(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name(), "view");
    EXPECT_EQ(set->name(), "view");
    EXPECT_EQ(set->year(), 1984) << "the properties the view context did not save still merge";
}
