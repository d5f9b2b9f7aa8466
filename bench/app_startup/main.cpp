// app_startup_bench [--starts N] [--copies N ...] [--view grid|table] [--keep]
//
// Over a profile of its own (temporary XDG folders):
//   1. builds the catalog from the real catalogue dumps (KESTROVA_DATA_DIR, default ../shared/data/rebrickable
//      beside the checkout);
//   2. for an empty collection and collections of 5,000, 50,000 and 200,000 owned copies (or the counts
//      given), each a store of its own (four copies in five of their own set, the rest second, third, ...
//      copies spread over the sets, every copy linked to its catalog set, as far as the catalog has sets):
//      start: runs itself N times (default 5) as a child process that does what the application's main does
//      (QApplication, KestrovaApp, one main window) and reports when the main window has been painted, and
//      then its resident memory once the sidebar's counts (read on the store's pool) are in as well; the time
//      is taken from the child's start to the first report, so it includes loading the program; once with
//      the collection shown as a grid and once as a table (the stored grid-or-list choice), or only the view
//      given;
//   3. search (over the 5,000 copies, or the first collection): in this process, the main window on the
//      catalog's All Sets; then ten realistic queries typed into the search field; for each, the time from
//      the end of the debounce (the search starts) to the results painted in the grid, and the part the
//      search itself took.
// Picture addresses point at a closed loopback port: nothing is fetched from the network. --keep leaves the
// profile (with the last collection's store) in place and names it, so that a start can be profiled:
//   XDG_CONFIG_HOME=P/XDG_CONFIG_HOME XDG_DATA_HOME=P/XDG_DATA_HOME XDG_CACHE_HOME=P/XDG_CACHE_HOME
//   QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind app_startup_bench --child-start
//
// Targets: start under 1 s (at most 300 ms at 50,000 copies, at most 650 ms at 200,000), in the grid and in the
// table alike; resident memory at most 1 KB per copy above the empty collection's; results on screen under
// 100 ms after the debounce.

#include "Foundation/Settings.h"
#include "KestrovaApp.h"
#include "Models/BrickSet.h"
#include "Models/CatalogSet.h"
#include "Models/CollectionModel.h"
#include "Services/Catalog/CatalogDatabaseService.h"
#include "Store/Container.h"
#include "Store/Context.h"
#include "ViewModels/SetListViewModel.h"
#include "ViewModels/SidebarCountsViewModel.h"
#include "ViewModels/SidebarViewModel.h"
#include "Views/Main/ContentView.h"
#include "Views/Main/MainWindow.h"
#include "Views/Main/MainWindowModels.h"
#include "Views/SetList/SetGridView.h"
#include "Views/SetList/SetListView.h"

#include "Ostrande/RebrickableDatabaseBuilder.h"
#include "Ostrande/RebrickableDownloader.h"

#include <KestrovaCore/ConditionVocabulary.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>
#include <QUuid>

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace Kestrova;

namespace {

const char *const kChildArgument = "--child-start";
const char *const kShownLine = "shown";
const char *const kCountedLine = "counted";

const char *const kQueries[] = { "castle", "millennium falcon", "star wars", "75192", "technic 2020", "police station",
    "harry potter", "space 1979", "ninjago city", "10179" };

// The resident memory of this process, in KB (VmRSS), or -1.
long residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

double milliseconds(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

fs::path dataDir()
{
    if (const char *env = std::getenv("KESTROVA_DATA_DIR"); env && *env)
        return env;
    return APP_STARTUP_DATA_DIR;
}

void pointAtProfile(const fs::path &profile)
{
    for (const char *name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" }) {
        fs::create_directories(profile / name);
        setenv(name, (profile / name).c_str(), 1);
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// The application's settings as after an earlier start: the daily check already done today, pictures and
// the catalogue host on a closed loopback port.
void writeSettings()
{
    Settings &settings = Settings::shared();
    settings.setValue(SettingKeys::catalogLastUpdateCheck.name, QDateTime::currentDateTime());
    settings.setValue(SettingKeys::catalogHost, QStringLiteral("127.0.0.1:9"));
    settings.setValue(QStringLiteral("images.bricklinkHost"), QStringLiteral("127.0.0.1:9"));
}

bool buildCatalog(const fs::path &data, const fs::path &work, const fs::path &out)
{
    fs::create_directories(work);
    for (const auto table : Ostrande::RebrickableDownloader::tables) {
        const std::string name(table);
        auto inflated = Ostrande::RebrickableDownloader::gunzipFile(data / (name + ".csv.gz"), work / (name + ".csv"));
        if (!inflated) {
            std::fprintf(stderr, "gunzip %s: %s\n", name.c_str(), inflated.error().description().c_str());
            return false;
        }
    }
    if (auto built = Ostrande::RebrickableDatabaseBuilder::build(work, out, "cdn.rebrickable.com"); !built) {
        std::fprintf(stderr, "build: %s\n", built.error().description().c_str());
        return false;
    }
    // Pictures on a closed loopback port: loads fail at once instead of reaching the network.
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open(out.c_str(), &db) == SQLITE_OK
        && sqlite3_exec(db,
               "UPDATE sets SET img_url = replace(img_url, 'https://cdn.rebrickable.com/', "
               "'https://127.0.0.1:9/')",
               nullptr, nullptr, nullptr)
            == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

struct SetRow
{
    QString number;
    QString name;
    int year = 0;
    int pieces = 0;
    QString imageURL;
    QString theme;
};

// Every n-th set of the catalog, so that the owned sets spread over all years and themes.
std::vector<SetRow> spread(const std::vector<SetRow> &all, int count)
{
    std::vector<SetRow> rows;
    const std::size_t step = std::max<std::size_t>(1, all.size() / std::size_t(std::max(count, 1)));
    for (std::size_t i = 0; i < all.size() && int(rows.size()) < count; i += step)
        rows.push_back(all[i]);
    return rows;
}

// The catalog's sets that have parts, by set number.
std::vector<SetRow> catalogSets(const fs::path &catalog)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(catalog.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return {};
    sqlite3_stmt *statement = nullptr;
    const char *sql = "SELECT s.set_num, s.name, s.year, s.num_parts, s.img_url, t.name FROM sets s "
                      "LEFT JOIN themes t ON t.id = s.theme_id WHERE s.num_parts > 0 ORDER BY s.set_num";
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    std::vector<SetRow> all;
    auto text = [&](int column) {
        const auto *value = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        return value ? QString::fromUtf8(value) : QString();
    };
    while (sqlite3_step(statement) == SQLITE_ROW)
        all.push_back(
            { text(0), text(1), sqlite3_column_int(statement, 2), sqlite3_column_int(statement, 3), text(4), text(5) });
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return all;
}

// A store of `copies` owned copies: four in five of them on a set of their own (as far as the catalog has
// sets), the others further copies of those sets in turn.
bool buildStore(const QString &path, const std::vector<SetRow> &catalog, int copies)
{
    for (const char *suffix : { "", "-wal", "-shm" })
        QFile::remove(path + QLatin1String(suffix));
    const std::vector<SetRow> sets = spread(catalog, copies - copies / 5);
    auto container = Container::open(CollectionModel::model(), path);
    if (!container) {
        std::fprintf(stderr, "the store does not open\n");
        return false;
    }
    Context &context = (*container)->viewContext();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::vector<CatalogSet *> inserted;
    for (std::size_t i = 0; i < sets.size(); ++i) {
        auto *set = context.insert<CatalogSet>();
        set->setSetNumber(sets[i].number);
        set->setName(sets[i].name);
        set->setYear(qint16(sets[i].year));
        set->setPieceCount(sets[i].pieces);
        if (!sets[i].imageURL.isEmpty())
            set->setImageURL(sets[i].imageURL);
        if (!sets[i].theme.isEmpty())
            set->setThemeName(sets[i].theme);
        inserted.push_back(set);
    }
    for (int n = 0; n < copies && !inserted.empty(); ++n) {
        auto *copy = context.insert<BrickSet>();
        copy->setId(QUuid::createUuid());
        copy->setDateAdded(now.addSecs(-qint64(n) * 3600));
        copy->setCatalogSet(inserted[std::size_t(n) % inserted.size()]);
        copy->setAcquisitionTypeValue(KestrovaCore::AcquisitionType::unknown);
        copy->setIsFavorite(n % 7 == 0);
        if (n % 3 == 0)
            copy->setOverallConditionValue(
                n % 2 ? KestrovaCore::OverallCondition::new_ : KestrovaCore::OverallCondition::used);
    }
    if (auto saved = context.save(); !saved) {
        std::fprintf(stderr, "the store does not save\n");
        return false;
    }
    std::printf("store: %d owned copies of %zu sets\n", copies, sets.size());
    return true;
}

// The CPU time this thread has used, in ms: a loaded machine stretches the wall time of a start, hardly this.
double mainThreadCPUMilliseconds()
{
    timespec used {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return double(used.tv_sec) * 1e3 + double(used.tv_nsec) / 1e6;
}

// How the child reports the set list's page, and which page each view shows when the collection holds copies.
const char *pageName(SetListView::Page page)
{
    switch (page) {
    case SetListView::Page::collectionGrid:
        return "grid";
    case SetListView::Page::collectionTable:
        return "table";
    case SetListView::Page::collectionEmpty:
        return "empty";
    default:
        return "catalog";
    }
}

// The child: the application's start, up to the first painted main window.
int childStart(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kestrova"));
    QApplication::setApplicationName(QStringLiteral("Kestrova"));
    KestrovaApp kestrova;
    MainWindow *window = kestrova.newMainWindow();

    // The window is on screen once its first update has been painted.
    struct Painted : QObject
    {
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::UpdateRequest && !reported) {
                reported = true;
                QTimer::singleShot(0, [this] {
                    std::printf("%s %s %.1f\n", kShownLine, page, mainThreadCPUMilliseconds());
                    std::fflush(stdout);
                    reportWhenCounted();
                });
            }
            return false;
        }
        // The resident memory once the sidebar's counts, read after the window shows, are in too.
        void reportWhenCounted()
        {
            if (counts->isReading()) {
                QTimer::singleShot(5, [this] { reportWhenCounted(); });
                return;
            }
            std::printf("%s %ld\n", kCountedLine, residentKilobytes());
            std::fflush(stdout);
            QCoreApplication::quit();
        }
        bool reported = false;
        const SidebarCountsViewModel *counts = nullptr;
        const char *page = "";
    } painted;
    painted.counts = &window->models().sidebarCounts();
    painted.page = pageName(window->contentView()->setListView()->page());
    window->installEventFilter(&painted);
    return QApplication::exec();
}

struct StartRun
{
    double milliseconds = 0;
    double mainThreadCPU = 0; // ms of CPU time the child's main thread used up to the painted window
    long residentKB = -1;
};

// `view`: the page the window must show ("grid", "table"; "empty" for an empty collection).
std::vector<StartRun> measureStarts(const QString &program, int starts, const char *view)
{
    // The children read the settings from the file: what this process set is written there first.
    if (!Settings::shared().flush())
        std::fprintf(stderr, "the settings could not be written; the starts use what the file holds\n");
    std::vector<StartRun> times;
    for (int i = 0; i < starts; ++i) {
        QProcess child;
        QElapsedTimer timer;
        timer.start();
        child.start(program, { QString::fromLatin1(kChildArgument) });
        QByteArray output;
        auto readUntil = [&](const char *line) {
            while (!(output.contains(line) && output.endsWith('\n')) && child.waitForReadyRead(60000))
                output += child.readAll();
            return output.contains(line) && output.endsWith('\n');
        };
        const bool shown = readUntil(kShownLine);
        const double elapsed = milliseconds(timer);
        const bool counted = shown && readUntil(kCountedLine);
        child.waitForFinished(30000);
        if (!counted) {
            std::fprintf(stderr, "start %d: the main window was never shown with its counts\n%s\n", i + 1,
                child.readAllStandardError().constData());
            continue;
        }
        const QList<QByteArray> shownLine = output.mid(output.indexOf(kShownLine)).split('\n').value(0).split(' ');
        const QByteArray shownPage = shownLine.value(1);
        if (shownPage != view) {
            std::fprintf(stderr, "start %d: the window showed the %s, not the %s\n%s\n", i + 1, shownPage.constData(),
                view, child.readAllStandardError().constData());
            continue;
        }
        const QByteArray line = output.mid(output.indexOf(kCountedLine)).trimmed();
        times.push_back({ elapsed, shownLine.value(2).toDouble(), line.split(' ').value(1).toLong() });
        std::printf("  start %d: %7.1f ms (main thread CPU %6.1f ms), %ld KB resident\n", i + 1, elapsed,
            times.back().mainThreadCPU, times.back().residentKB);
    }
    return times;
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

struct QueryRun
{
    double search = 0; // debounce end to results delivered
    double onScreen = 0; // debounce end to results painted
    std::size_t results = 0;
};

// Measures the ten queries in this process's application.
std::vector<QueryRun> measureQueries()
{
    std::vector<QueryRun> runs;
    KestrovaApp kestrova;
    MainWindow *window = kestrova.newMainWindow();
    ContentView &content = *window->contentView();
    SetListViewModel &list = content.listViewModel();
    content.sidebarViewModel().setSelectedItem(SidebarItem(SidebarItem::Kind::catalogAll));
    if (!waitFor([&] { return !list.catalogResults().empty(); }))
        return runs;
    SetGridView *grid = content.setListView()->catalogGrid();

    QElapsedTimer clock;
    clock.start();
    qint64 started = -1;
    qint64 delivered = -1;
    qint64 painted = -1;
    QObject::connect(&list, &SetListViewModel::catalogSearchStarted, [&] { started = clock.nsecsElapsed(); });
    QObject::connect(&list, &SetListViewModel::catalogSearchFinished, [&] { delivered = clock.nsecsElapsed(); });
    struct PaintWatch : QObject
    {
        std::function<void()> onPaint;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && onPaint)
                QTimer::singleShot(0, onPaint); // after this paint has run
            return false;
        }
    } watch;
    watch.onPaint = [&] {
        if (delivered >= 0 && painted < 0)
            painted = clock.nsecsElapsed();
    };
    grid->viewport()->installEventFilter(&watch);

    for (const char *query : kQueries) {
        started = delivered = painted = -1;
        content.setListView()->searchField()->setText(QString::fromUtf8(query));
        if (!waitFor([&] { return painted >= 0; })) {
            std::fprintf(stderr, "query \"%s\": no results on screen\n", query);
            continue;
        }
        runs.push_back({ (delivered - started) / 1e6, (painted - started) / 1e6, list.catalogResults().size() });
        std::printf("  %-20s %7.1f ms search %7.1f ms on screen %6zu sets\n", query, runs.back().search,
            runs.back().onScreen, runs.back().results);
    }
    return runs;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

// The start time each collection size must meet, in ms.
double startTarget(int copies)
{
    return copies >= 200000 ? 650 : copies >= 50000 ? 300 : 1000;
}

const char *verdict(bool met)
{
    return met ? "met" : "missed";
}

int main(int argc, char **argv)
{
    if (argc > 1 && std::string(argv[1]) == kChildArgument)
        return childStart(argc, argv);

    int starts = 5;
    std::vector<int> counts;
    std::vector<const char *> views = { "grid", "table" };
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--keep")
            keep = true;
        else if (i + 1 == argc)
            break;
        else if (std::string(argv[i]) == "--starts")
            starts = std::max(1, std::atoi(argv[++i]));
        else if (std::string(argv[i]) == "--copies")
            counts.push_back(std::max(1, std::atoi(argv[++i])));
        else if (std::string(argv[i]) == "--view")
            views = { std::string(argv[++i]) == "table" ? "table" : "grid" };
    }
    if (counts.empty())
        counts = { 5000, 50000, 200000 };
    counts.insert(counts.begin(), 0); // the empty collection: the memory baseline

    const fs::path data = dataDir();
    if (!fs::exists(data / "sets.csv.gz")) {
        std::printf("app_startup: skipped, the catalogue dumps are not at %s (set KESTROVA_DATA_DIR)\n", data.c_str());
        return 0;
    }
    const fs::path profile = fs::temp_directory_path() / ("kestrova-app-startup-" + std::to_string(::getpid()));
    pointAtProfile(profile);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kestrova"));
    QApplication::setApplicationName(QStringLiteral("Kestrova"));

    const fs::path folder = profile / "XDG_DATA_HOME" / "Kestrova";
    fs::create_directories(folder);
    std::printf("building the catalog from %s ...\n", data.c_str());
    QElapsedTimer setup;
    setup.start();
    if (!buildCatalog(data, profile / "csv", folder / "rebrickable.sqlite"))
        return 1;
    fs::remove_all(profile / "csv");
    const std::vector<SetRow> catalog = catalogSets(folder / "rebrickable.sqlite");
    const QString store = QString::fromStdString((folder / "Kestrova.sqlite").string());
    writeSettings();
    std::printf("catalog built in %.1f s\n", setup.elapsed() / 1000.0);

    struct Figures
    {
        int copies = 0;
        const char *view = "";
        double start = 0;
        double fastest = 0;
        double slowest = 0;
        double mainThreadCPU = 0;
        long residentKB = -1;
    };
    std::vector<Figures> figures;
    std::vector<QueryRun> queries;
    for (const int copies : counts) {
        if (!buildStore(store, catalog, copies))
            return 1;
        // The empty collection shows the same empty page in either view: measured once.
        const std::vector<const char *> measured = copies > 0 ? views : std::vector<const char *> { views.front() };
        for (const char *view : measured) {
            Settings::shared().setValue(SettingKeys::collectionIsGridView, std::string(view) == "grid");
            std::printf("start to the first painted main window, %s (%d starts):\n", view, starts);
            const std::vector<StartRun> runs
                = measureStarts(QCoreApplication::applicationFilePath(), starts, copies > 0 ? view : "empty");
            std::vector<double> times;
            std::vector<double> cpu;
            std::vector<double> resident;
            for (const StartRun &run : runs) {
                times.push_back(run.milliseconds);
                cpu.push_back(run.mainThreadCPU);
                resident.push_back(double(run.residentKB));
            }
            figures.push_back({ copies, copies > 0 ? view : "empty", median(times),
                times.empty() ? 0.0 : *std::min_element(times.begin(), times.end()),
                times.empty() ? 0.0 : *std::max_element(times.begin(), times.end()), median(cpu),
                long(median(resident)) });
        }
        Settings::shared().setValue(SettingKeys::collectionIsGridView, true);
        if (queries.empty() && copies > 0) {
            std::printf("\ncatalog search, debounce end to results on screen:\n");
            queries = measureQueries();
            // The starts that follow show the collection again, not the catalog that the search left selected.
            Settings::shared().remove(SettingKeys::sidebarLastSelectedItem.name);
        }
        std::printf("\n");
    }

    std::vector<double> onScreen;
    std::vector<double> search;
    for (const QueryRun &run : queries) {
        onScreen.push_back(run.onScreen);
        search.push_back(run.search);
    }
    const long baseline = figures.front().residentKB;
    for (const Figures &f : figures) {
        const double target = startTarget(f.copies);
        std::printf("start at %6d copies, %-5s: median %7.1f ms, min %7.1f ms, max %7.1f ms (target <= %.0f ms: %s); "
                    "main thread CPU median %.1f ms; %ld KB resident",
            f.copies, f.view, f.start, f.fastest, f.slowest, target, verdict(f.start <= target), f.mainThreadCPU,
            f.residentKB);
        if (f.copies > 0 && baseline > 0 && f.residentKB > 0) {
            const double perCopy = double(f.residentKB - baseline) * 1024.0 / f.copies;
            std::printf(", %.0f bytes per copy above the empty collection (target <= 1024: %s)", perCopy,
                verdict(perCopy <= 1024));
        }
        std::printf("\n");
    }
    std::printf("results: median %7.1f ms, max %7.1f ms on screen; search alone median %.1f ms (target < 100 ms)\n",
        median(onScreen), onScreen.empty() ? 0.0 : *std::max_element(onScreen.begin(), onScreen.end()), median(search));

    if (keep) {
        std::printf("profile kept at %s\n", profile.c_str());
        return 0;
    }
    std::error_code error;
    fs::remove_all(profile, error);
    return 0;
}
