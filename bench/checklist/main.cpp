// checklist_bench
//
// Builds the catalog database from the shared catalogue dumps (see bench/support) into a temporary folder,
// adds a synthetic set of 16,000 lines, and opens the parts checklist window (offscreen) of a copy of the
// largest real inventory and of the synthetic one, over a collection store file. For each it prints:
// - open: from making the view model and the window to the first paint of the loaded list, the first time the
//   set is opened (target 100 ms for the largest real inventory, 300 ms for the synthetic one; compare the
//   medians of several runs), and the median of 8 opens of it again;
// - + click: from a click on a row's + button to that row repainted, the count saved (target 16 ms);
// - search: from a keystroke in the search field to the filtered list painted (target 50 ms).
// Clicks (40) and keystrokes (30) are repeated; the median, the 90th percentile and the slowest are printed.
// Never a test.

#include <Foundation/NotificationCenter.h>
#include <Foundation/Settings.h>
#include <KestrovaApp.h>
#include <Models/BrickSet.h>
#include <Models/CatalogSet.h>
#include <Models/CollectionModel.h>
#include <Services/Catalog/RebrickableCatalog.h>
#include <Services/Images/ImageCacheService.h>
#include <Store/Container.h>
#include <Store/Context.h>
#include <ViewModels/PartListModel.h>
#include <ViewModels/PartsChecklistViewModel.h>
#include <Views/Checklist/PartRowDelegate.h>
#include <Views/Checklist/PartsChecklistWindow.h>

#include <CatalogBench.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace fs = std::filesystem;
using namespace Kestrova;

namespace {

// Counts the paints of a widget.
class PaintCounter : public QObject
{
public:
    void watch(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Runs the event loop until `counter` saw a paint after `before` paints; false after 10 s.
bool waitForPaint(const PaintCounter &counter, int before)
{
    QElapsedTimer timer;
    timer.start();
    while (counter.paints <= before) {
        if (timer.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

struct Figures
{
    double median = 0;
    double p90 = 0;
    double slowest = 0;
};

Figures figuresOf(std::vector<double> samples)
{
    if (samples.empty())
        return {};
    std::sort(samples.begin(), samples.end());
    return { samples[samples.size() / 2], samples[samples.size() * 9 / 10], samples.back() };
}

// Opens the checklist window of `copy` and waits for the first paint of its loaded list; null when it never
// came. `ms` is the time from making the view model to that paint.
std::unique_ptr<PartsChecklistWindow> openChecklist(BrickSet &copy, Container &store,
    const ViewModelEnvironment &environment, ImageCacheService &images, PaintCounter &paints, double &ms)
{
    QElapsedTimer timer;
    timer.start();
    auto vm = std::make_unique<PartsChecklistViewModel>(copy, store, environment);
    PartsChecklistViewModel *model = vm.get();
    auto window = std::make_unique<PartsChecklistWindow>(copy.objectID().uriRepresentation(), std::move(vm), images);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    paints.watch(window->listView()->viewport());
    window->show();
    // Waits in the event loop as the application does, instead of polling beside the catalog read; the tick
    // wakes it to look at the clock.
    QTimer tick;
    tick.start(100);
    while ((model->isLoading() || paints.paints == 0) && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ms = double(timer.nsecsElapsed()) / 1e6;
    return model->isLoading() || paints.paints == 0 ? nullptr : std::move(window);
}

bool run(const QString &setNumber, long long lines, double openTarget, Container &store, ImageCacheService &images)
{
    Context &context = store.viewContext();
    auto *set = context.insert<CatalogSet>();
    set->setSetNumber(setNumber);
    auto *copy = context.insert<BrickSet>();
    copy->setId(QUuid::createUuid());
    copy->setDateAdded(QDateTime::currentDateTimeUtc());
    copy->setCatalogSet(set);
    if (!context.save()) {
        std::fprintf(stderr, "checklist: the copy cannot be saved\n");
        return false;
    }
    QThreadPool catalogPool;
    const ViewModelEnvironment environment { Settings::shared(), NotificationCenter::shared(),
        [] { return RebrickableCatalog::shared(); }, catalogPool };

    // The first open, then opens again, each window closed before the next; the last one stays for the clicks
    // and keystrokes.
    std::vector<double> opens;
    std::unique_ptr<PartsChecklistWindow> window;
    PaintCounter listPaints;
    for (int round = 0; round < 9; ++round) {
        window.reset();
        listPaints.paints = 0;
        double ms = 0;
        window = openChecklist(*copy, store, environment, images, listPaints, ms);
        if (!window || window->viewModel()->items().empty()) {
            std::fprintf(stderr, "checklist: %s did not open with its lines\n", qPrintable(setNumber));
            return false;
        }
        opens.push_back(ms);
    }
    PartsChecklistViewModel *model = window->viewModel();
    QListView *list = window->listView();
    QElapsedTimer timer;

    // + clicks on 40 lines spread over the list, each scrolled into view first (not timed).
    std::vector<double> clicks;
    const PartListModel *rows = window->listModel();
    const int step = std::max(1, rows->rowCount() / 40);
    for (int row = 1; row < rows->rowCount() && clicks.size() < 40; row += step) {
        const PartLine *line = rows->line(row);
        if (!line || !window->rowDelegate()->canIncrement(*line))
            continue;
        const QModelIndex index = rows->index(row);
        list->scrollTo(index);
        QCoreApplication::processEvents();
        const QRect rect = list->visualRect(index);
        const QPoint plus = window->rowDelegate()->geometry(rect, index, list->font()).plus.center();
        const int before = listPaints.paints;
        const qint64 revision = model->revision();
        timer.restart();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, plus);
        const bool painted = waitForPaint(listPaints, before);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (!painted || model->revision() != revision + 1 || context.hasChanges()) {
            std::fprintf(stderr, "checklist: a + click was not saved and shown\n");
            return false;
        }
        clicks.push_back(ms);
    }

    // Keystrokes: typing narrows the list, backspace widens it again.
    std::vector<double> keys;
    auto *search = window->findChild<QLineEdit *>(QStringLiteral("checklistSearch"));
    const QString typed = QStringLiteral("brick");
    auto stroke = [&](auto press) {
        const int before = listPaints.paints;
        timer.restart();
        press();
        const bool painted = waitForPaint(listPaints, before);
        keys.push_back(double(timer.nsecsElapsed()) / 1e6);
        return painted;
    };
    for (int round = 0; round < 3; ++round) {
        for (QChar c : typed)
            if (!stroke([&] { QTest::keyClick(search, c.toLatin1()); }))
                return false;
        for (qsizetype i = 0; i < typed.size(); ++i)
            if (!stroke([&] { QTest::keyClick(search, Qt::Key_Backspace); }))
                return false;
    }

    const double first = opens.front();
    const Figures again = figuresOf({ opens.begin() + 1, opens.end() });
    const Figures click = figuresOf(clicks);
    const Figures key = figuresOf(keys);
    std::printf("%-18s %6lld %7.1f %4.0f %-6s %8.1f %6.2f %6.2f %6.2f %-6s %6.2f %6.2f %6.2f %-6s\n",
        qPrintable(setNumber), lines, first, openTarget, first <= openTarget ? "met" : "missed", again.median,
        click.median, click.p90, click.slowest, click.p90 < 16 ? "met" : "missed", key.median, key.p90, key.slowest,
        key.p90 < 50 ? "met" : "missed");
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "checklist: no temporary folder\n");
        return 1;
    }
    // Settings and caches of the benchmark stay in its own folder.
    for (const char *name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        qputenv(name, work.filePath(QString::fromLatin1(name)).toUtf8());
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("com.kestrova.app.*.info=false\ncom.kestrova.app.cache=false"));
    KestrovaApp::installTranslations();
    // Pictures are asked of a closed loopback port: nothing leaves the machine.
    Settings::shared().setValue(SettingKeys::catalogHost, QStringLiteral("127.0.0.1:9"));

    const auto data = KestrovaBench::dataFolder(argv[0]);
    if (!data) {
        std::printf("checklist: skipped: no catalogue dumps (set KESTROVA_DATA_DIR or put them in "
                    "shared/data/rebrickable above this folder)\n");
        return 0;
    }
    const fs::path folder = work.path().toStdString();
    const fs::path catalogFile = folder / "rebrickable.sqlite";
    QElapsedTimer buildTimer;
    buildTimer.start();
    if (!KestrovaBench::buildCatalog("checklist", *data, folder, catalogFile))
        return 1;
    std::printf("catalog built from %s in %.1f s\n", data->c_str(), double(buildTimer.elapsed()) / 1000.0);
    const auto largest = KestrovaBench::largestInventories(catalogFile, 1);
    const auto synthetic = KestrovaBench::addSyntheticInventories("checklist", catalogFile, "checklist", { 16000 });
    RebrickableCatalog::setShared(RebrickableCatalog::open(QString::fromStdString(catalogFile.string())));
    if (largest.empty() || synthetic.empty() || !RebrickableCatalog::shared()) {
        std::fprintf(stderr, "checklist: the built catalog cannot be read\n");
        return 1;
    }
    auto store = Container::open(CollectionModel::model(), work.filePath(QStringLiteral("Kestrova.sqlite")));
    if (!store) {
        std::fprintf(stderr, "checklist: %s\n", qPrintable(store.error().description()));
        return 1;
    }
    ImageCacheService::Configuration configuration;
    configuration.applicationFolder = work.path();
    configuration.catalogHost = QStringLiteral("127.0.0.1:9");
    configuration.brickLinkImageHost = QStringLiteral("127.0.0.1:9");
    ImageCacheService images(configuration);

    std::printf("\n(ms; md = median, p90 = 90th percentile; the click and key targets count as met at the 90th "
                "percentile)\n");
    std::printf("%-18s %6s %7s %4s %-6s %8s %6s %6s %6s %-6s %6s %6s %6s %-6s\n", "set", "lines", "open", "<=", "",
        "again md", "+ md", "+ p90", "+ max", "<16", "key md", "p90", "max", "<50");
    bool ok = run(largest.front().setNumber, largest.front().lines, 100, **store, images);
    ok = ok && run(synthetic.front().setNumber, synthetic.front().lines, 300, **store, images);
    images.shutdown();
    RebrickableCatalog::setShared(nullptr);
    return ok ? 0 : 1;
}
