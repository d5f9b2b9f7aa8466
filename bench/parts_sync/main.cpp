// parts_sync_bench
//
// Builds the catalog database from the shared catalogue dumps (KESTROVA_DATA_DIR, else
// shared/data/rebrickable in a folder above the working folder or the executable) into a temporary folder
// with the downloader's gunzip and RebrickableDatabaseBuilder, then copies the ten largest parts
// inventories (lines of the newest inventory version of a set) into a fresh collection store file through
// CatalogSyncService::syncSetAndWait, largest first, and once more (the re-sync that updates in place).
//
// Per set it prints the lines, the wall time of the whole sync (set facts, catalog reads, parts copy and
// saves), the part of it spent reading the catalog (the inventory plus one look-up per distinct part and
// colour, measured alone just before), lines per second and microseconds per line. Equal microseconds per
// line across the ten sizes mean time grows linearly with the lines. Target: the largest inventory in
// under 300 ms. Skips with a message when the dumps are absent.

#include <Foundation/Settings.h>
#include <Models/CatalogSetPart.h>
#include <Models/CollectionModel.h>
#include <Services/Catalog/RebrickableCatalog.h>
#include <Services/Collection/CatalogSyncService.h>
#include <Store/Container.h>
#include <Store/Context.h>

#include <CatalogBench.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace Kestrova;
using KestrovaBench::Inventory;

namespace {

constexpr int kSets = 10;

// Milliseconds to read what the parts copy reads of the catalog: the inventory and each distinct part and
// colour once.
double catalogReadMs(const RebrickableCatalog &catalog, const QString &setNumber)
{
    QElapsedTimer timer;
    timer.start();
    QSet<QString> parts;
    QSet<qint64> colors;
    for (const auto &line : catalog.fetchInventoryParts(setNumber, SettingKeys::catalogHost.defaultValue)) {
        if (!parts.contains(line.partNum)) {
            parts.insert(line.partNum);
            (void)catalog.lookupPart(line.partNum);
        }
        if (!colors.contains(line.colorID)) {
            colors.insert(line.colorID);
            (void)catalog.lookupColor(line.colorID);
        }
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

int storedLines(Container &container)
{
    auto context = container.newBackgroundContext();
    const auto n = context->count(CatalogSetPart::fetchRequest());
    return n ? *n : -1;
}

// Syncs every set once; false when a sync fails.
bool syncPass(const char *title, CatalogSyncService &service, const RebrickableCatalog &catalog,
    const std::vector<Inventory> &sets, double *largestMs)
{
    std::printf(
        "\n%s\n%-18s %7s %10s %12s %12s %10s\n", title, "set", "lines", "sync ms", "catalog ms", "lines/s", "us/line");
    double minPerLine = 1e300, maxPerLine = 0;
    long long totalLines = 0;
    double totalMs = 0;
    const long long mostLines = std::max_element(sets.begin(), sets.end(), [](const auto &a, const auto &b) {
        return a.lines < b.lines;
    })->lines;
    for (const Inventory &set : sets) {
        const double readMs = catalogReadMs(catalog, set.setNumber);
        QElapsedTimer timer;
        timer.start();
        const auto result = service.syncSetAndWait(set.setNumber);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (!result) {
            std::printf("%-18s failed: %s\n", qPrintable(set.setNumber),
                qPrintable(CatalogSyncService::describe(result.error())));
            return false;
        }
        const double perLine = ms * 1000.0 / double(set.lines);
        minPerLine = std::min(minPerLine, perLine);
        maxPerLine = std::max(maxPerLine, perLine);
        totalLines += set.lines;
        totalMs += ms;
        if (set.lines == mostLines)
            *largestMs = ms;
        std::printf("%-18s %7lld %10.1f %12.1f %12.0f %10.1f\n", qPrintable(set.setNumber), set.lines, ms, readMs,
            double(set.lines) * 1000.0 / ms, perLine);
    }
    std::printf("all: %lld lines in %.1f ms, %.0f lines/s; us/line from %.1f to %.1f\n", totalLines, totalMs,
        double(totalLines) * 1000.0 / totalMs, minPerLine, maxPerLine);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("com.kestrova.app.sync.info=false"));
    const auto data = KestrovaBench::dataFolder(argv[0]);
    if (!data) {
        std::printf("parts_sync: skipped: no catalogue dumps (set KESTROVA_DATA_DIR or put them in "
                    "shared/data/rebrickable above this folder)\n");
        return 0;
    }
    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "parts_sync: no temporary folder\n");
        return 1;
    }
    const fs::path folder = work.path().toStdString();
    const fs::path catalogFile = folder / "rebrickable.sqlite";
    QElapsedTimer buildTimer;
    buildTimer.start();
    if (!KestrovaBench::buildCatalog("parts_sync", *data, folder, catalogFile))
        return 1;
    std::printf("catalog built from %s in %.1f s\n", data->c_str(), double(buildTimer.elapsed()) / 1000.0);

    const std::vector<Inventory> sets = KestrovaBench::largestInventories(catalogFile, kSets);
    const std::vector<Inventory> synthetic = KestrovaBench::addSyntheticInventories(
        "parts_sync", catalogFile, "parts-sync", { 1000, 2000, 4000, 8000, 16000 });
    const std::shared_ptr<RebrickableCatalog> catalog
        = RebrickableCatalog::open(QString::fromStdString(catalogFile.string()));
    if (!catalog || sets.empty() || synthetic.empty()) {
        std::fprintf(stderr, "parts_sync: the built catalog cannot be read\n");
        return 1;
    }
    auto container
        = Container::open(CollectionModel::model(), QString::fromStdString((folder / "Kestrova.sqlite").string()));
    if (!container) {
        std::fprintf(stderr, "parts_sync: %s\n", qPrintable(container.error().description()));
        return 1;
    }
    CatalogSyncService service(
        **container, [&] { return catalog; }, [](bool) { return nullptr; },
        [] { return SettingKeys::catalogHost.defaultValue; });

    double firstLargest = 0, againLargest = 0;
    if (!syncPass("first sync into a fresh store (inserts)", service, *catalog, sets, &firstLargest))
        return 1;
    if (!syncPass("second sync of the same sets (updates in place)", service, *catalog, sets, &againLargest))
        return 1;
    double largestSynthetic = 0;
    if (!syncPass("synthetic inventories of growing size (first sync, same store)", service, *catalog, synthetic,
            &largestSynthetic))
        return 1;
    std::printf("\nstored parts lines: %d\n", storedLines(**container));
    std::printf("largest inventory (%s, %lld lines): %.1f ms first, %.1f ms again; target under 300 ms: %s\n",
        qPrintable(sets.front().setNumber), sets.front().lines, firstLargest, againLargest,
        std::max(firstLargest, againLargest) < 300 ? "met" : "missed");
    return 0;
}
