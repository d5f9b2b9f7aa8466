// Saves never wait on the GUI thread: with another program holding the store's write lock for 5 s, the
// collector edits a copy; every call the GUI thread makes returns at once and the event loop keeps turning,
// and the edit is stored once the lock goes, without another action.

#include "ViewModelTestSupport.h"

#include "Foundation/Settings.h"
#include "Store/PendingChanges.h"
#include "ViewModels/InventoryEditorViewModel.h"

#include <QElapsedTimer>
#include <QTimer>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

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
    std::atomic<bool> locked = false;
    std::thread other([&] {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        locked = true;
        std::this_thread::sleep_for(std::chrono::seconds(5));
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    });
    while (!locked)
        std::this_thread::yield();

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

} // namespace
