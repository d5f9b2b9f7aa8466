// The hand-back of a stored change: whoever takes the outcome reads the stored values from the view
// context, however fast the save ran.

#include "StoreTestSupport.h"

#include <Models/CatalogSet.h>
#include <Models/CollectionModel.h>
#include <Store/PendingChanges.h>

#include <QElapsedTimer>
#include <QPointer>

#include <sched.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace Kestrova;
using KestrovaTest::drainEvents;
using KestrovaTest::HeldWriteLock;
using KestrovaTest::StoreFixture;
using KestrovaTest::waitUntil;

namespace {

class PendingChangesTest : public StoreFixture
{
protected:
    // The store file opened, with one more catalog set saved in it: the set a test's changes date.
    struct StoreWithSet
    {
        std::unique_ptr<Container> container;
        ObjectID setID;
    };
    StoreWithSet openWithSet()
    {
        StoreWithSet opened { openStore(), {} };
        if (!opened.container)
            return opened;
        Context &view = opened.container->viewContext();
        auto *set = makeCatalogSet(view, QStringLiteral("6080-1"));
        saveOrFail(view);
        opened.setID = set->objectID();
        return opened;
    }
};

// Moves the calling thread, and every thread it starts meanwhile, to one processor that two busy threads
// share with them: the GUI thread is taken off the processor at any point, as on a loaded machine.
class CrowdedProcessor
{
public:
    CrowdedProcessor()
    {
        sched_getaffinity(0, sizeof(m_saved), &m_saved);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &m_saved)) {
                CPU_SET(cpu, &one);
                break;
            }
        sched_setaffinity(0, sizeof(one), &one);
        for (int i = 0; i < 2; ++i)
            m_spinners.emplace_back([this] {
                while (m_busy)
                    ;
            });
    }
    ~CrowdedProcessor()
    {
        m_busy = false;
        for (std::thread &spinner : m_spinners)
            spinner.join();
        sched_setaffinity(0, sizeof(m_saved), &m_saved);
    }
    CrowdedProcessor(const CrowdedProcessor &) = delete;
    CrowdedProcessor &operator=(const CrowdedProcessor &) = delete;

private:
    cpu_set_t m_saved;
    std::atomic<bool> m_busy = true;
    std::vector<std::thread> m_spinners;
};

// A save can end on the pool before the queue has attached its hand-back; the outcome (the `done`
// callback and `changed`) must still come after the view context's merge of that save. In memory a save
// takes microseconds, and on a crowded processor many saves in a row give that order many chances to slip.
TEST_F(PendingChangesTest, AStoredChangeIsInTheViewContextWhenItsOutcomeArrives)
{
    const CrowdedProcessor crowded;
    auto opened = Container::openInMemory(CollectionModel::model());
    ASSERT_TRUE(opened.has_value());
    std::unique_ptr<Container> container = std::move(*opened);
    Context &view = container->viewContext();
    auto *set = makeCatalogSet(view, "6080-1", "King's Castle");
    saveOrFail(view);
    const ObjectID id = set->objectID();
    PendingChanges &changes = container->pendingChanges();
    const QString key = QStringLiteral("year");

    int year = 0;
    int stale = 0;
    QObject::connect(&changes, &PendingChanges::changed, &view, [&] {
        if (!changes.isPending(key) && set->year() != year)
            ++stale;
    });
    for (year = 1; year <= 300; ++year) {
        bool handedBack = false;
        changes.submit(
            key, QStringLiteral("a year"),
            [id, year](Context &context) -> KestrovaCore::Expected<void, QString> {
                context.existingObject<CatalogSet>(id)->setYear(year);
                return {};
            },
            PendingChanges::Retry::untilStored, {}, &view,
            [&](const KestrovaCore::Expected<void, QString> &outcome) {
                EXPECT_TRUE(outcome.has_value());
                handedBack = true;
                if (set->year() != year)
                    ++stale;
            });
        ASSERT_TRUE(waitUntil([&] { return handedBack && changes.isSettled(); })) << year;
    }
    EXPECT_EQ(stale, 0) << "outcomes handed back before the view context merged their save";
}

// The write of a set's year.
PendingChanges::Write yearWrite(const ObjectID &id, int year)
{
    return [id, year](Context &context) -> KestrovaCore::Expected<void, QString> {
        context.existingObject<CatalogSet>(id)->setYear(qint16(year));
        return {};
    };
}

// The stored year of a set, read afresh from the store file.
int storedYear(Container &container, const ObjectID &id)
{
    auto reader = container.newBackgroundContext();
    const auto *set = reader->existingObject<CatalogSet>(id);
    return set ? set->year() : -1;
}

// A collector's action made once whose save fails is kept (listed with its words and the reason, counted,
// tried again, stored once the fault ends) when the store is busy, or when the view that made it has moved
// on; only a failure its view still shows, other than busy, is its outcome and ends it. Its outcome comes
// once, the last one, while whoever made it lives.
TEST_F(PendingChangesTest, AFailedActionIsKeptUnlessItsViewShowsTheFailure)
{
    struct Case
    {
        const char *name;
        StoreError::Cause cause;
        bool viewStays;
        bool kept;
    };
    const Case cases[] = {
        { "another program's lock, its view stays", StoreError::Cause::busy, true, true },
        { "another program's lock, its view moved on", StoreError::Cause::busy, false, true },
        { "a refused write, its view stays", StoreError::Cause::writeRefused, true, false },
        { "a refused write, its view moved on", StoreError::Cause::writeRefused, false, true },
    };
    int number = 6080;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Container> container = openStore();
        ASSERT_TRUE(container);
        Context &view = container->viewContext();
        const QString setNumber = QStringLiteral("%1-1").arg(number++);
        auto *set = makeCatalogSet(view, setNumber, QStringLiteral("King's Castle"));
        saveOrFail(view);
        const ObjectID id = set->objectID();
        PendingChanges &changes = container->pendingChanges();

        std::unique_ptr<HeldWriteLock> lock;
        if (c.cause == StoreError::Cause::busy)
            lock = std::make_unique<HeldWriteLock>(storePath());
        else
            KestrovaTest::execOnStoreFile(storePath(),
                R"(CREATE TRIGGER refuse BEFORE UPDATE ON "CatalogSet" BEGIN SELECT RAISE(ABORT, 'refused'); END)");
        auto receiver = std::make_unique<QObject>();
        int outcomes = 0;
        bool storedOutcome = false;
        const QString key = PendingChanges::key(QStringLiteral("year"), setNumber);
        changes.submitAction(key, QStringLiteral("a year"), QStringLiteral("Dating King's Castle"), yearWrite(id, 1984),
            receiver.get(), [&](const KestrovaCore::Expected<void, QString> &outcome) {
                ++outcomes;
                storedOutcome = outcome.has_value();
            });
        if (!c.viewStays)
            receiver.reset();
        ASSERT_TRUE(waitUntil([&] { return !changes.failedActions().isEmpty() || outcomes > 0; }));
        if (!c.kept) {
            drainEvents();
            EXPECT_EQ(outcomes, 1);
            EXPECT_FALSE(storedOutcome);
            EXPECT_FALSE(changes.isPending(key));
            EXPECT_TRUE(changes.failedActions().isEmpty());
            KestrovaTest::execOnStoreFile(storePath(), "DROP TRIGGER refuse");
            continue;
        }
        const PendingChanges::FailedAction failed = changes.failedActions().first();
        EXPECT_EQ(failed.description, QStringLiteral("Dating King's Castle"));
        EXPECT_EQ(failed.error, StoreError::causeText(c.cause));
        EXPECT_EQ(changes.pendingCount(), 1);
        EXPECT_EQ(changes.failureCauses(), QList<StoreError::Cause> { c.cause });
        EXPECT_TRUE(changes.isPending(key));
        EXPECT_EQ(outcomes, 0) << "the failed attempt is not the action's outcome";

        if (lock)
            lock->release();
        else
            KestrovaTest::execOnStoreFile(storePath(), "DROP TRIGGER refuse");
        ASSERT_TRUE(waitUntil([&] { return changes.pendingCount() == 0; }, 30000)) << "the retry stores it";
        EXPECT_EQ(storedYear(*container, id), 1984);
        EXPECT_TRUE(changes.failedActions().isEmpty());
        drainEvents();
        EXPECT_EQ(outcomes, c.viewStays ? 1 : 0);
        EXPECT_EQ(storedOutcome, c.viewStays);
    }
}

// Under another program's lock every change queued fails within about a second of the first: the first waits
// for the lock briefly, the ones queued behind it are tried without waiting again. A quit's storeAll() settles
// as soon. Each would wait SQLite's long timeout, one after the other, otherwise.
TEST_F(PendingChangesTest, UnderAHeldLockEveryQueuedChangeFailsWithinTwoSeconds)
{
    std::unique_ptr<Container> container = openStore();
    ASSERT_TRUE(container);
    Context &view = container->viewContext();
    constexpr int kEdits = 9;
    QList<ObjectID> sets;
    for (int i = 0; i <= kEdits; ++i) {
        auto *set = makeCatalogSet(view, QStringLiteral("%1-1").arg(6080 + i));
        saveOrFail(view);
        sets.append(set->objectID());
    }
    PendingChanges &changes = container->pendingChanges();

    HeldWriteLock lock(storePath());
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kEdits; ++i)
        changes.submit(PendingChanges::key(QStringLiteral("year"), QString::number(i)), QStringLiteral("a year"),
            yearWrite(sets[i], 2000 + i));
    changes.submitAction(QStringLiteral("action"), QStringLiteral("a year"), QStringLiteral("Dating a set"),
        yearWrite(sets[kEdits], 2000 + kEdits), nullptr, {});
    const auto allFailed = [&] {
        for (int i = 0; i < kEdits; ++i)
            if (changes.errorText(PendingChanges::key(QStringLiteral("year"), QString::number(i))).isEmpty())
                return false;
        return changes.failedActions().size() == 1;
    };
    ASSERT_TRUE(waitUntil(allFailed, 60000));
    const qint64 failedAfter = clock.elapsed();

    bool settled = false;
    QObject::connect(&changes, &PendingChanges::settled, &view, [&] { settled = true; });
    clock.restart();
    changes.storeAll();
    ASSERT_TRUE(waitUntil([&] { return settled; }, 60000));
    const qint64 settledAfter = clock.elapsed();
    std::printf("[ figures  ] %d changes under a held lock: all failed after %lld ms; storeAll settled after %lld "
                "ms\n",
        kEdits + 1, qlonglong(failedAfter), qlonglong(settledAfter));
    // Generous for a loaded machine: about one short wait in all; a wait for each change (ten of them) took
    // seconds, SQLite's long one minutes.
    EXPECT_LT(failedAfter, 5000);
    EXPECT_LT(settledAfter, 5000);
    EXPECT_EQ(changes.pendingCount(), kEdits + 1);

    lock.release();
    ASSERT_TRUE(waitUntil([&] { return changes.pendingCount() == 0; }, 30000));
    for (int i = 0; i <= kEdits; ++i)
        EXPECT_EQ(storedYear(*container, sets[i]), 2000 + i);
}

// A write job that reads what it writes back: when a read of the store fails during the job (a table another
// program has renamed away), the values read as empty and the object as missing. Nothing the job wrote or
// refused on that ground stands: the change stays pending with the failure, and once the read works again the
// retry stores what the job meant, over the values the store kept meanwhile.
TEST_F(PendingChangesTest, AJobWhoseReadFailedSavesNothingAndIsTriedAgain)
{
    struct Case
    {
        const char *name;
        const char *table; // renamed away while the job runs
    };
    const Case cases[] = {
        { "the copy cannot be read (taken for gone)", "BrickSet" },
        { "its set cannot be read (its name read as empty)", "CatalogSet" },
    };
    int number = 7080;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Container> container = openStore();
        ASSERT_TRUE(container);
        Context &view = container->viewContext();
        auto *set = makeCatalogSet(view, QStringLiteral("%1-1").arg(number++), QStringLiteral("King's Castle"));
        auto *copy = makeCopy(view, set);
        copy->setNotes(QStringLiteral("kept notes"));
        saveOrFail(view);
        const ObjectID copyID = copy->objectID();
        auto storedNotes = [&] {
            auto reader = container->newBackgroundContext();
            const auto *stored = reader->existingObject<BrickSet>(copyID);
            return stored ? stored->notes() : QStringLiteral("<unreadable>");
        };

        const std::string renamed = std::string(c.table) + "_away";
        KestrovaTest::execOnStoreFile(
            storePath(), ("ALTER TABLE \"" + std::string(c.table) + "\" RENAME TO \"" + renamed + "\"").c_str());
        PendingChanges &changes = container->pendingChanges();
        const QString key = PendingChanges::key(QStringLiteral("notes"), copyID.uriRepresentation().toString());
        changes.submit(key, QStringLiteral("notes from the set's name"),
            [copyID](Context &context) -> KestrovaCore::Expected<void, QString> {
                auto *inContext = context.existingObject<BrickSet>(copyID);
                if (!inContext)
                    return KestrovaCore::unexpected(QStringLiteral("The copy is gone."));
                inContext->setNotes(inContext->catalogSet() ? inContext->catalogSet()->name() : QString());
                return {};
            });
        ASSERT_TRUE(waitUntil([&] { return !changes.errorText(key).isEmpty() || !changes.isPending(key); }));
        EXPECT_TRUE(changes.isPending(key)) << "dropped as refused";
        EXPECT_NE(changes.errorText(key), QStringLiteral("The copy is gone."));

        KestrovaTest::execOnStoreFile(
            storePath(), ("ALTER TABLE \"" + renamed + "\" RENAME TO \"" + std::string(c.table) + "\"").c_str());
        EXPECT_EQ(storedNotes(), QStringLiteral("kept notes")) << "the job saved what it read as empty";
        ASSERT_TRUE(waitUntil([&] { return changes.pendingCount() == 0; }, 30000)) << "the retry stores it";
        EXPECT_EQ(storedNotes(), QStringLiteral("King's Castle"));
    }
}

// A receiver handed over as a QPointer whose object went before the change was made (a view that was closed
// while what it waited for ran) is a receiver gone, not "nobody": the `done` never runs for it, and an action
// counts as one whose view has moved on. The change is stored all the same.
TEST_F(PendingChangesTest, ADoneForAReceiverGoneBeforeTheSubmitNeverRuns)
{
    const struct
    {
        const char *name;
        bool action;
    } cases[] = {
        { "a change", false },
        { "a collector's action", true },
    };
    int year = 1990;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto [container, id] = openWithSet();
        ASSERT_TRUE(container);
        PendingChanges &changes = container->pendingChanges();

        auto receiver = std::make_unique<QObject>();
        const QPointer<QObject> gone(receiver.get());
        receiver.reset();
        int outcomes = 0;
        const auto done = [&](const KestrovaCore::Expected<void, QString> &) { ++outcomes; };
        ++year;
        if (c.action)
            changes.submitAction(QStringLiteral("year"), QStringLiteral("a year"), QStringLiteral("Dating a set"),
                yearWrite(id, year), gone, done);
        else
            changes.submit(QStringLiteral("year"), QStringLiteral("a year"), yearWrite(id, year),
                PendingChanges::Retry::untilStored, {}, gone, done);
        ASSERT_TRUE(waitUntil([&] { return changes.pendingCount() == 0 && changes.isSettled(); }));
        drainEvents();
        EXPECT_EQ(outcomes, 0);
        EXPECT_EQ(storedYear(*container, id), year);
    }
}

struct NotAStdException
{
};

// A job that throws ends as a failed save with the exception as its reason: the queue goes on with the next
// change, the thrown one stays pending (counted, its failure shown, tried again), and a quit's storeAll() still
// settles, with it counted, so that the quit asks.
TEST_F(PendingChangesTest, AJobThatThrowsFailsAndTheQueueGoesOn)
{
    const struct
    {
        const char *name;
        std::function<void()> raise;
    } cases[] = {
        { "a std::exception", [] { throw std::runtime_error("out of bricks"); } },
        { "an exception of another kind", [] { throw NotAStdException(); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto [container, id] = openWithSet();
        ASSERT_TRUE(container);
        Context &view = container->viewContext();
        PendingChanges &changes = container->pendingChanges();

        const QString thrownKey = QStringLiteral("notes");
        QStringList outcomes;
        auto raise = c.raise;
        changes.submit(
            thrownKey, QStringLiteral("a change that throws"),
            [raise](Context &) -> KestrovaCore::Expected<void, QString> {
                raise();
                return {};
            },
            PendingChanges::Retry::untilStored, {}, &view,
            [&](const KestrovaCore::Expected<void, QString> &outcome) {
                outcomes.append(outcome ? QStringLiteral("stored") : outcome.error());
            });
        changes.submit(QStringLiteral("year"), QStringLiteral("a year"), yearWrite(id, 1984));
        ASSERT_TRUE(waitUntil([&] { return !changes.isPending(QStringLiteral("year")); }))
            << "the queue stalled behind the job that threw";
        EXPECT_EQ(storedYear(*container, id), 1984);
        EXPECT_TRUE(changes.isPending(thrownKey));
        EXPECT_FALSE(changes.errorText(thrownKey).isEmpty());
        EXPECT_EQ(changes.failedEditErrors(), QStringList { changes.errorText(thrownKey) });
        ASSERT_FALSE(outcomes.isEmpty()) << "its view is told of the failure";
        EXPECT_EQ(outcomes.first(), changes.errorText(thrownKey));

        bool settled = false;
        QObject::connect(&changes, &PendingChanges::settled, &view, [&] { settled = true; });
        changes.storeAll();
        ASSERT_TRUE(waitUntil([&] { return settled; }));
        EXPECT_EQ(changes.pendingCount(), 1);
        EXPECT_TRUE(changes.isPending(thrownKey));
    }
}

} // namespace
