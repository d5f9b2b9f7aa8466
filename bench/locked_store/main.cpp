// locked_store_bench
//
// Over a profile of its own (temporary XDG folders, offscreen): the application with one main window, a
// collection of 200 owned copies and, when the shared catalogue dumps are there (see bench/support), the
// catalog built from them in the application's folder. Another program (a connection of its own to the store
// file) takes the store's write lock and keeps it; meanwhile the collector edits a copy's notes and its
// favourite flag, moves a copy to the trash, adds a copy, searches the catalog, adds a catalog set to the
// collection (Add to Collection), counts parts in the checklist of the largest inventory, closes it and opens
// it again (with its counts still pending), and quits (the quit prompt is answered Cancel once it shows).
// Then the lock goes and every change is stored.
//
// A 5 ms timer on the GUI thread records the longest gap between its ticks, throughout and in each step.
// Prints those gaps, the time from each change to its failure being shown (the "Unsaved changes" mark, the
// pending-actions notice) and from the quit to its prompt. Run it beside busy processes to see the GUI thread
// compete for the processor, e.g. `for i in $(seq 8); do (while :; do :; done) & done`.
//
// With LOCKED_STORE_STACKS=1 a watchdog thread has the GUI thread record its stack every 20 ms while it
// stands still for more than 40 ms, and the distinct stacks are printed at the end (what it waited for).
//
// Targets: the GUI thread never stands still for 100 ms; every failure and the quit prompt show within 2 s.

#include "Foundation/AppPaths.h"
#include "Foundation/Settings.h"
#include "KestrovaApp.h"
#include "Models/BrickSet.h"
#include "Models/CatalogSet.h"
#include "Models/PersistenceController.h"
#include "Store/Container.h"
#include "Store/Context.h"
#include "Store/PendingChanges.h"
#include "ViewModels/CatalogResultsModel.h"
#include "ViewModels/CatalogSetDetailViewModel.h"
#include "ViewModels/InventoryEditorViewModel.h"
#include "ViewModels/PartsChecklistViewModel.h"
#include "ViewModels/SetDetailViewModel.h"
#include "ViewModels/SetListViewModel.h"
#include "ViewModels/SidebarViewModel.h"
#include "Views/Checklist/PartsChecklistWindow.h"
#include "Views/Detail/CatalogSetDetailView.h"
#include "Views/Main/ContentView.h"
#include "Views/Main/MainWindow.h"
#include "Views/SetList/SetGridView.h"
#include "Views/SetList/SetListView.h"

#include <CatalogBench.h>
#include <Ostrande/SQLiteConnection.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <cxxabi.h>
#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Kestrova;
namespace fs = std::filesystem;

namespace {

constexpr int kCopies = 200;
constexpr int kCountedLines = 12;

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

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The longest gap between ticks of a 5 ms timer on the GUI thread, throughout and since the step began.
class StallMeter
{
public:
    StallMeter()
    {
        m_tick.setInterval(5);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            const qint64 gap = m_sinceTick.restart();
            m_longest = std::max(m_longest, gap);
            m_stepLongest = std::max(m_stepLongest, gap);
            m_lastTickNs.store(nowNs());
        });
    }
    void start()
    {
        m_lastTickNs.store(nowNs());
        m_sinceTick.start();
        m_tick.start();
    }
    void stop() { m_tick.stop(); }
    // Begins a step: its longest gap counts from here.
    void step() { m_stepLongest = 0; }
    qint64 stepLongest() const { return m_stepLongest; }
    qint64 longest() const { return m_longest; }
    const std::atomic<qint64> &lastTickNs() const { return m_lastTickNs; }

private:
    QTimer m_tick;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
    qint64 m_stepLongest = 0;
    std::atomic<qint64> m_lastTickNs { 0 };
};

// Where the GUI thread stands while it stalls: a watchdog thread signals it, and the signal handler records
// the stack it interrupted. Stacks are counted by their frames and printed symbolised at the end.
class StallSampler
{
public:
    explicit StallSampler(const std::atomic<qint64> &lastTickNs)
        : m_lastTickNs(lastTickNs)
        , m_gui(pthread_self())
    {
        void *warmUp[4];
        (void)backtrace(warmUp, 4); // loads the unwinder before a signal handler needs it
        struct sigaction action = {};
        action.sa_handler = &StallSampler::onSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(SIGUSR2, &action, nullptr);
        m_thread = std::thread([this] { watch(); });
    }
    ~StallSampler() { stop(); }
    void stop()
    {
        if (!m_thread.joinable())
            return;
        m_stop.store(true);
        m_thread.join();
        signal(SIGUSR2, SIG_DFL);
    }
    void print() const
    {
        std::vector<std::pair<int, const std::vector<void *> *>> byCount;
        for (const auto &[frames, count] : m_stacks)
            byCount.emplace_back(count, &frames);
        std::sort(byCount.begin(), byCount.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        std::printf("\nGUI-thread stacks while it stood still over 40 ms (%zu distinct):\n", byCount.size());
        for (const auto &[count, frames] : byCount) {
            std::printf("-- %d sample(s) of 20 ms\n", count);
            char **symbols = backtrace_symbols(frames->data(), int(frames->size()));
            for (size_t i = 2; i < frames->size() && i < 28; ++i)
                std::printf("   %s\n", demangled(symbols[i]).c_str());
            std::free(symbols);
        }
    }

private:
    static void onSignal(int) { s_depth.store(backtrace(s_frames, kDepth)); }
    static std::string demangled(const char *symbol)
    {
        std::string line(symbol);
        const auto open = line.find('(');
        const auto plus = line.find('+', open);
        if (open == std::string::npos || plus == std::string::npos)
            return line;
        const std::string name = line.substr(open + 1, plus - open - 1);
        int status = 0;
        char *readable = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
        if (status != 0 || !readable)
            return line;
        std::string text(readable);
        std::free(readable);
        return text.size() > 200 ? text.substr(0, 200) + "..." : text;
    }
    void watch()
    {
        while (!m_stop.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (nowNs() - m_lastTickNs.load() < 40'000'000)
                continue;
            s_depth.store(-1);
            pthread_kill(m_gui, SIGUSR2);
            for (int i = 0; i < 200 && s_depth.load() < 0; ++i)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            const int depth = s_depth.load();
            if (depth > 0)
                ++m_stacks[std::vector<void *>(s_frames, s_frames + depth)];
        }
    }

    static constexpr int kDepth = 48;
    static inline void *s_frames[kDepth];
    static inline std::atomic<int> s_depth { -1 };
    const std::atomic<qint64> &m_lastTickNs;
    pthread_t m_gui;
    std::atomic<bool> m_stop { false };
    std::map<std::vector<void *>, int> m_stacks;
    std::thread m_thread;
};

struct Step
{
    const char *what;
    qint64 shownMs;
    qint64 stallMs;
};

} // namespace

int main(int argc, char *argv[])
{
    const fs::path profile = fs::temp_directory_path() / ("kestrova-locked-store-" + std::to_string(getpid()));
    for (const char *name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" }) {
        fs::create_directories(profile / name);
        setenv(name, (profile / name).c_str(), 1);
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kestrova"));
    QApplication::setApplicationName(QStringLiteral("Kestrova"));
    QLoggingCategory::setFilterRules(QStringLiteral("com.kestrova.app.*.info=false\ncom.kestrova.app.cache=false"));
    Settings::shared().setValue(QStringLiteral("catalogHost"), QStringLiteral("127.0.0.1:9"));
    Settings::shared().setValue(QStringLiteral("images.bricklinkHost"), QStringLiteral("127.0.0.1:9"));
    // The daily check would ask the closed port: it is taken for done today.
    Settings::shared().setValue(QStringLiteral("catalog.lastUpdateCheck"), QDateTime::currentDateTimeUtc());

    // The catalog, in the application's folder, where the application looks for it.
    QString checklistSet;
    if (const auto data = KestrovaBench::dataFolder(argv[0])) {
        const fs::path catalogFile = fs::path(AppPaths::applicationFolder().toStdString()) / "rebrickable.sqlite";
        if (!KestrovaBench::buildCatalog("locked_store", *data, profile / "build", catalogFile))
            return EXIT_FAILURE;
        const auto largest = KestrovaBench::largestInventories(catalogFile, 1);
        if (!largest.empty())
            checklistSet = largest.front().setNumber;
    } else {
        std::printf("locked store: no catalogue dumps (set KESTROVA_DATA_DIR or put them in shared/data/rebrickable "
                    "above this folder): the catalog steps are skipped\n");
    }

    int status = EXIT_SUCCESS;
    {
        KestrovaApp app;
        Container &container = app.persistenceController().container();
        Context &view = container.viewContext();
        QList<ObjectID> copies;
        ObjectID catalogSetID;
        for (int i = 0; i < kCopies; ++i) {
            auto *set = view.insert<CatalogSet>();
            set->setSetNumber(i == 0 && !checklistSet.isEmpty() ? checklistSet : QStringLiteral("%1-1").arg(10000 + i));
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
        MainWindow *window = app.newMainWindow();
        waitFor([&] { return window->isVisible() && window->hasAppeared(); }, 5000);
        waitFor([] { return false; }, 300);

        StallMeter meter;
        std::unique_ptr<StallSampler> sampler;
        if (qEnvironmentVariableIntValue("LOCKED_STORE_STACKS") == 1)
            sampler = std::make_unique<StallSampler>(meter.lastTickNs());
        meter.start();
        std::vector<Step> steps;
        auto record = [&](const char *what, qint64 shown) {
            steps.push_back({ what, shown, meter.stepLongest() });
            if (shown < 0)
                status = EXIT_FAILURE;
        };

        // Another program's connection, holding the write lock.
        auto other = Ostrande::SQLiteConnection::open(
            PersistenceController::storePath().toStdString(), Ostrande::SQLiteConnection::OpenMode::readWrite);
        if (!other || !(*other)->execute("BEGIN IMMEDIATE")) {
            std::fprintf(stderr, "the write lock could not be taken\n");
            return EXIT_FAILURE;
        }
        PendingChanges &changes = container.pendingChanges();

        meter.step();
        InventoryEditorViewModel editor(container, Settings::shared());
        editor.setCopy(copies[0]);
        editor.setNotes(QStringLiteral("Bought at the fair"));
        editor.flush();
        record("edit of a copy shown unsaved",
            waitFor([&] { return editor.hasUnsavedChanges() && !editor.error().isEmpty(); }));

        meter.step();
        SetDetailViewModel detail(copies[1], container, app.syncService(), app.instructionsService());
        detail.toggleFavorite();
        record("favourite flag shown unsaved", waitFor([&] { return !detail.saveError().isEmpty(); }));

        meter.step();
        InventoryEditorViewModel::moveCopyToTrash(container, copies[2], nullptr, {});
        record("move to the trash shown pending", waitFor([&] { return changes.failedActions().size() == 1; }));

        meter.step();
        CatalogSetDetailViewModel::createCopy(container, catalogSetID, nullptr, {});
        record("added copy shown pending", waitFor([&] { return changes.failedActions().size() == 2; }));

        if (!checklistSet.isEmpty()) {
            // The catalog: all sets, then a search typed into the window's field.
            ContentView &content = *window->contentView();
            SetListView *list = content.setListView();
            meter.step();
            content.sidebarViewModel().setSelectedItem(SidebarItem(SidebarItem::Kind::catalogAll));
            record("catalog shown", waitFor([&] { return list->catalogModel()->rowCount() > 0; }));

            meter.step();
            QTest::keyClicks(list->searchField(), QStringLiteral("castle"));
            record("catalog search shown", waitFor([&] {
                const auto &results = content.listViewModel().catalogResults();
                return !results.empty() && results.size() < 1000 && list->catalogModel()->rowCount() > 0;
            }));

            // Add to Collection on the first result's detail, opened while the next search reads the catalog.
            meter.step();
            QTest::keyClicks(list->searchField(), QStringLiteral(" k"));
            waitFor([] { return false; }, int(SetListViewModel::defaultCatalogDebounce.count()) + 50);
            SetGridView *grid = list->catalogGrid();
            const QModelIndex first = grid->model()->index(0, 0);
            grid->scrollTo(first);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(first).center());
            CatalogSetDetailView *catalogDetail = nullptr;
            waitFor([&] { return (catalogDetail = content.catalogSetDetail()) != nullptr; }, 5000);
            if (catalogDetail) {
                catalogDetail->addButton()->click();
                record("added catalog set shown pending", waitFor([&] { return changes.failedActions().size() == 3; }));
            } else {
                record("added catalog set shown pending", -1);
            }

            // The checklist of the largest inventory: counts that stay pending, then the window again.
            meter.step();
            PartsChecklistWindow *checklist = app.openPartsChecklist(copies[0]);
            PartsChecklistViewModel *counts = checklist->viewModel();
            record("checklist shown", waitFor([&] { return !counts->isLoading() && !counts->items().empty(); }));
            meter.step();
            for (int i = 0; i < kCountedLines && size_t(i) < counts->items().size(); ++i)
                counts->increment(counts->items()[size_t(i)]);
            record("checklist counts shown unsaved",
                waitFor([&] { return counts->hasUnsavedCounts() && !counts->saveError().isEmpty(); }));
            checklist->close();
            waitFor([] { return false; }, 300);
            meter.step();
            checklist = app.openPartsChecklist(copies[0]);
            counts = checklist->viewModel();
            record("checklist shown again with pending counts", waitFor([&] {
                return !counts->isLoading() && !counts->items().empty() && counts->totalOwned() == kCountedLines;
            }));
        }

        // Quit: the prompt is answered Cancel as soon as it shows.
        meter.step();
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
        record("quit prompt", promptShown);
        // A few retries under the lock, then the lock goes.
        meter.step();
        waitFor([] { return false; }, 5000);
        if (!(*other)->execute("COMMIT")) {
            std::fprintf(stderr, "the write lock could not be given back\n");
            return EXIT_FAILURE;
        }
        record("all stored after the lock went", waitFor([&] { return changes.pendingCount() == 0; }));
        meter.stop();

        std::printf("locked store: %zu steps while another program holds the write lock (kept 5 s after the quit)\n",
            steps.size());
        std::printf("  %-44s %8s %8s\n", "step", "shown", "stall");
        for (const Step &step : steps)
            std::printf("  %-44s %5lld ms %5lld ms\n", step.what, qlonglong(step.shownMs), qlonglong(step.stallMs));
        std::printf(
            "  longest GUI-thread stand-still               %6lld ms (target < 100 ms)\n", qlonglong(meter.longest()));
        if (sampler) {
            sampler->stop();
            sampler->print();
        }
        for (QWidget *top : QApplication::topLevelWidgets())
            top->close();
    }
    std::error_code ignored;
    fs::remove_all(profile, ignored);
    return status;
}
