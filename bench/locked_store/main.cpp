// locked_store_bench
//
// Over a profile of its own (temporary XDG folders, offscreen): the application with one main window and a
// collection of 200 owned copies. Another program (a connection of its own to the store file) takes the
// store's write lock and keeps it; meanwhile the collector edits a copy's notes and its favourite flag, moves
// a copy to the trash, adds a copy, and quits (the quit prompt is answered Cancel once it shows). Then the
// lock goes and every change is stored. A 5 ms timer on the GUI thread records the longest gap between its
// ticks throughout. Prints that gap, the time from each change to its failure being shown (the "Unsaved
// changes" mark, the pending-actions notice) and from the quit to its prompt.
//
// Targets: the GUI thread never stands still for 100 ms; every failure and the quit prompt show within 2 s.

#include "Foundation/Settings.h"
#include "KestrovaApp.h"
#include "Models/BrickSet.h"
#include "Models/CatalogSet.h"
#include "Models/PersistenceController.h"
#include "Store/Container.h"
#include "Store/Context.h"
#include "Store/PendingChanges.h"
#include "ViewModels/CatalogSetDetailViewModel.h"
#include "ViewModels/InventoryEditorViewModel.h"
#include "ViewModels/SetDetailViewModel.h"
#include "Views/Main/MainWindow.h"

#include <Ostrande/SQLiteConnection.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <QUuid>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

using namespace Kestrova;

namespace {

constexpr int kCopies = 200;

// Runs the event loop until the condition holds or the time is up; the milliseconds it took, or -1.
qint64 waitFor(const std::function<bool()> &condition, int timeoutMs = 30000)
{
    QElapsedTimer clock;
    clock.start();
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return -1;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return clock.elapsed();
}

} // namespace

int main(int argc, char *argv[])
{
    namespace fs = std::filesystem;
    const fs::path profile = fs::temp_directory_path() / ("kestrova-locked-store-" + std::to_string(getpid()));
    for (const char *name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" }) {
        fs::create_directories(profile / name);
        setenv(name, (profile / name).c_str(), 1);
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kestrova"));
    QApplication::setApplicationName(QStringLiteral("Kestrova"));
    Settings::shared().setValue(QStringLiteral("catalogHost"), QStringLiteral("127.0.0.1:9"));
    Settings::shared().setValue(QStringLiteral("images.bricklinkHost"), QStringLiteral("127.0.0.1:9"));

    int status = EXIT_SUCCESS;
    {
        KestrovaApp app;
        Container &container = app.persistenceController().container();
        Context &view = container.viewContext();
        QList<ObjectID> copies;
        ObjectID catalogSetID;
        for (int i = 0; i < kCopies; ++i) {
            auto *set = view.insert<CatalogSet>();
            set->setSetNumber(QStringLiteral("%1-1").arg(10000 + i));
            set->setName(QStringLiteral("Set %1").arg(i));
            auto *copy = view.insert<BrickSet>();
            copy->setId(QUuid::createUuid());
            copy->setDateAdded(QDateTime::currentDateTimeUtc());
            copy->setCatalogSet(set);
            if (!view.save()) {
                std::fprintf(stderr, "the collection could not be stored\n");
                return EXIT_FAILURE;
            }
            copies.append(copy->objectID());
            catalogSetID = set->objectID();
        }
        QWidget *window = app.newMainWindow();
        waitFor([&] { return window->isVisible(); }, 5000);
        waitFor([] { return false; }, 300);

        // The longest gap between ticks of a 5 ms timer on the GUI thread.
        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
        sinceTick.start();
        tick.start();

        // Another program's connection, holding the write lock.
        auto other = Ostrande::SQLiteConnection::open(
            PersistenceController::storePath().toStdString(), Ostrande::SQLiteConnection::OpenMode::readWrite);
        if (!other || !(*other)->execute("BEGIN IMMEDIATE")) {
            std::fprintf(stderr, "the write lock could not be taken\n");
            return EXIT_FAILURE;
        }
        PendingChanges &changes = container.pendingChanges();

        InventoryEditorViewModel editor(container, Settings::shared());
        editor.setCopy(copies[0]);
        editor.setNotes(QStringLiteral("Bought at the fair"));
        editor.flush();
        const qint64 editShown = waitFor([&] { return editor.hasUnsavedChanges() && !editor.error().isEmpty(); });

        SetDetailViewModel detail(copies[1], container, app.syncService(), app.instructionsService());
        detail.toggleFavorite();
        const qint64 favoriteShown = waitFor([&] { return !detail.saveError().isEmpty(); });

        InventoryEditorViewModel::moveCopyToTrash(container, copies[2], nullptr, {});
        const qint64 trashShown = waitFor([&] { return changes.failedActions().size() == 1; });

        CatalogSetDetailViewModel::createCopy(container, catalogSetID, nullptr, {});
        const qint64 addShown = waitFor([&] { return changes.failedActions().size() == 2; });

        // Quit: the prompt is answered Cancel as soon as it shows.
        QElapsedTimer quitClock;
        qint64 promptShown = -1;
        QTimer answer;
        answer.setInterval(5);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); box && box->isVisible()) {
                promptShown = quitClock.elapsed();
                answer.stop();
                box->button(QMessageBox::Cancel)->click();
            }
        });
        answer.start();
        quitClock.start();
        app.quit();
        waitFor([&] { return promptShown >= 0; });
        // A few retries under the lock, then the lock goes.
        waitFor([] { return false; }, 5000);
        if (!(*other)->execute("COMMIT")) {
            std::fprintf(stderr, "the write lock could not be given back\n");
            return EXIT_FAILURE;
        }
        const qint64 stored = waitFor([&] { return changes.pendingCount() == 0; });
        tick.stop();

        std::printf(
            "locked store: %d changes while another program holds the write lock (kept 5 s after the quit)\n", 4);
        std::printf("  edit of a copy shown unsaved after       %6lld ms\n", qlonglong(editShown));
        std::printf("  favourite flag shown unsaved after       %6lld ms\n", qlonglong(favoriteShown));
        std::printf("  move to the trash shown pending after    %6lld ms\n", qlonglong(trashShown));
        std::printf("  added copy shown pending after           %6lld ms\n", qlonglong(addShown));
        std::printf("  quit prompt after                        %6lld ms\n", qlonglong(promptShown));
        std::printf("  all stored after the lock went           %6lld ms\n", qlonglong(stored));
        std::printf("  longest GUI-thread stand-still           %6lld ms (target < 100 ms)\n", qlonglong(longestGap));
        if (editShown < 0 || favoriteShown < 0 || trashShown < 0 || addShown < 0 || promptShown < 0 || stored < 0)
            status = EXIT_FAILURE;
        for (QWidget *top : QApplication::topLevelWidgets())
            top->close();
    }
    std::error_code ignored;
    fs::remove_all(profile, ignored);
    return status;
}
