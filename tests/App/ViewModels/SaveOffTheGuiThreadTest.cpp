// Saves never wait on the GUI thread: with another program holding the store's write lock for 5 s, the
// collector edits a copy; every call the GUI thread makes returns at once and the event loop keeps turning,
// and the edit is stored once the lock goes, without another action.

#include "ViewModelTestSupport.h"

#include "Foundation/Settings.h"
#include "KestrovaApp.h"
#include "Store/PendingChanges.h"
#include "ViewModels/InventoryEditorViewModel.h"
#include "ViewModels/ObjectSelection.h"
#include "ViewModels/TickingClock.h"
#include "ViewModels/TrashDetailViewModel.h"
#include "ViewModels/TrashListViewModel.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

// Another program holding the write lock of a store file for a while, from its own connection.
class OtherProgramsWriteLock
{
public:
    OtherProgramsWriteLock(const QString &path, std::chrono::milliseconds held)
    {
        m_thread = std::thread([this, file = path.toStdString(), held] {
            sqlite3 *db = nullptr;
            const bool took = sqlite3_open(file.c_str(), &db) == SQLITE_OK
                && sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
            m_took = took;
            m_locked = true;
            if (took) {
                std::this_thread::sleep_for(held);
                sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            }
            sqlite3_close(db);
        });
        while (!m_locked)
            std::this_thread::yield();
        EXPECT_TRUE(m_took) << "the write lock was not taken";
    }
    ~OtherProgramsWriteLock() { join(); }
    OtherProgramsWriteLock(const OtherProgramsWriteLock &) = delete;
    OtherProgramsWriteLock &operator=(const OtherProgramsWriteLock &) = delete;

    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::atomic<bool> m_locked = false;
    std::atomic<bool> m_took = false;
    std::thread m_thread;
};

TEST(SaveOffTheGuiThreadTest, AnEditWhileAnotherProgramHoldsTheWriteLockIsStoredWhenTheLockGoes)
{
    TempDir dir;
    const QString path = QString::fromStdString(dir.file("Kestrova.sqlite").string());
    auto opened = Container::open(CollectionModel::model(), path);
    ASSERT_TRUE(opened.has_value());
    std::unique_ptr<Container> container = std::move(*opened);
    auto *copy = container->viewContext().insert<BrickSet>();
    copy->setId(QUuid::createUuid());
    copy->setDateAdded(QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(container->viewContext().save().has_value());
    const ObjectID copyID = copy->objectID();

    // Another program takes the write lock and keeps it for 5 s.
    OtherProgramsWriteLock other(path, std::chrono::seconds(5));

    InventoryEditorViewModel editor(*container, Settings::shared());
    qint64 longestCall = 0;
    auto timed = [&](const std::function<void()> &call) {
        QElapsedTimer clock;
        clock.start();
        call();
        longestCall = std::max(longestCall, clock.elapsed());
    };
    timed([&] { editor.setCopy(copyID); });
    timed([&] { editor.setNotes(QStringLiteral("a")); });
    timed([&] { editor.setNotes(QStringLiteral("ab")); });
    timed([&] { editor.save(); });
    timed([&] { editor.setNotes(QStringLiteral("abc")); });
    timed([&] { editor.flush(); });

    // The event loop keeps turning while the lock is held: a 10 ms tick is never held up by a save.
    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 longestGap = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    tick.start();
    const bool storedInTime = waitUntil(
        [&] {
            auto reader = container->newBackgroundContext();
            const BrickSet *stored = reader->existingObject<BrickSet>(copyID);
            return stored && stored->notes() == QStringLiteral("abc");
        },
        30000);
    tick.stop();
    other.join();
    EXPECT_TRUE(storedInTime);
    EXPECT_LT(longestCall, 50) << "a call of the GUI thread waited on the store";
    // Generous for a loaded machine; a save on the GUI thread would hold the loop for the whole 5 s.
    EXPECT_LT(longestGap, 1000) << "the event loop stood still";
    EXPECT_TRUE(waitUntil([&] { return container->pendingChanges().pendingCount() == 0; }));
    EXPECT_FALSE(editor.hasUnsavedChanges());
}

// The trash's restore, delete and empty while another program holds the write lock for 2 s: each call
// returns at once, and each change is stored once the lock goes.
TEST(SaveOffTheGuiThreadTest, TrashActionsWhileAnotherProgramHoldsTheWriteLockAreStoredWhenTheLockGoes)
{
    KestrovaApp::installTranslations();
    TempDir dir;
    const QString path = QString::fromStdString(dir.file("Kestrova.sqlite").string());
    auto opened = Container::open(CollectionModel::model(), path);
    ASSERT_TRUE(opened.has_value());
    std::unique_ptr<Container> container = std::move(*opened);
    Context &view = container->viewContext();
    QList<ObjectID> trashed;
    for (int i = 0; i < 4; ++i) {
        auto *copy = view.insert<BrickSet>();
        copy->setId(QUuid::createUuid());
        copy->setDateAdded(QDateTime::currentDateTimeUtc());
        copy->setIsTrashed(true);
        copy->setTrashedDate(QDateTime::currentDateTimeUtc().addSecs(-i));
        ASSERT_TRUE(view.save().has_value());
        trashed.append(copy->objectID());
    }
    ObjectSelection selection(view);
    Kestrova::TickingClock trashClock;
    TrashListViewModel list(*container, selection, trashClock);
    TrashDetailViewModel restored(*container, trashed[0], trashClock);
    TrashDetailViewModel deleted(*container, trashed[1], trashClock);

    OtherProgramsWriteLock other(path, std::chrono::seconds(2));
    QElapsedTimer clock;
    clock.start();
    restored.restoreFromTrash();
    deleted.deletePermanently();
    const qint64 calls = clock.elapsed();
    ASSERT_TRUE(waitUntil([&] { return !restored.isActing() && !deleted.isActing(); }, 30000));
    EXPECT_TRUE(restored.error().isEmpty()) << qPrintable(restored.error());
    EXPECT_TRUE(deleted.error().isEmpty()) << qPrintable(deleted.error());
    // Generous for a loaded machine; a save on the GUI thread would wait for the whole 2 s.
    EXPECT_LT(calls, 1000) << "a trash action waited on the store on the GUI thread";
    other.join();

    OtherProgramsWriteLock again(path, std::chrono::seconds(2));
    QSignalSpy emptied(&list, &TrashListViewModel::emptied);
    clock.restart();
    list.emptyTrash();
    EXPECT_LT(clock.elapsed(), 1000) << "emptying waited on the store on the GUI thread";
    ASSERT_TRUE(waitUntil([&] { return emptied.count() == 1; }, 30000));
    again.join();

    auto reader = container->newBackgroundContext();
    const BrickSet *back = reader->existingObject<BrickSet>(trashed[0]);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->isTrashed());
    EXPECT_EQ(storeCount(*reader, BrickSet::fetchRequest()), 1) << "only the restored copy is left";
    EXPECT_EQ(list.count(), 0);
}

} // namespace
