// Builds the catalog from the real catalogue dumps (KESTROVA_DATA_DIR, default
// ../shared/data/rebrickable beside the checkout) into a temporary folder, then
// times the catalog reader's set search with the list's limit of 1,000 over a
// fixed list of realistic queries, per query form: full-text words, prefixes,
// set numbers, years, words with a year, a theme with its descendants, and the
// plain LIKE search of a catalog without its full-text table. Also times the
// theme tree and the flat theme list. Prints median and 99th percentile.
//
// Targets: median under 2 ms and p99 under 20 ms per search; theme tree under 20 ms.

#include "Services/Catalog/RebrickableCatalog.h"

#include "Ostrande/RebrickableDatabaseBuilder.h"
#include "Ostrande/RebrickableDownloader.h"

#include <QCoreApplication>
#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Kestrova::RebrickableCatalog;
using Clock = std::chrono::steady_clock;

namespace {

// The result cap passed to every search call.
constexpr int kLimit = 1000;
constexpr int kRounds = 30;

// A named group of queries that are timed and ranked together.
struct Form
{
    const char *name;
    std::vector<const char *> queries;
    std::optional<qint64> theme; // searchSetsInTheme when present
};

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Median and 99th-percentile times in milliseconds, plus a row count that measure takes from its
// last call.
struct Figures
{
    double median = 0;
    double p99 = 0;
    std::size_t rows = 0;
};

// One untimed call warms up, then each of the rounds is timed; at picks the nearest rank, so with
// 30 times at(0.5) is index 15 (0.5 × 29 + 0.5) and at(0.99) is index 29, the slowest.
Figures measure(const std::function<std::size_t()> &run, int rounds)
{
    std::vector<double> times;
    std::size_t rows = 0;
    run(); // warm the page cache and the statement paths
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        rows = run();
        times.push_back(millisecondsSince(start));
    }
    std::sort(times.begin(), times.end());
    const auto at
        = [&](double q) { return times[std::min(times.size() - 1, std::size_t(q * (times.size() - 1) + 0.5))]; };
    return { at(0.5), at(0.99), rows };
}

fs::path dataDir()
{
    // A non-empty KESTROVA_DATA_DIR wins; otherwise the CATALOG_SEARCH_DATA_DIR macro gives the
    // folder.
    if (const char *env = std::getenv("KESTROVA_DATA_DIR"); env && *env)
        return env;
    return CATALOG_SEARCH_DATA_DIR;
}

bool buildCatalog(const fs::path &data, const fs::path &work, const fs::path &out)
{
    // Every downloader table is inflated into work, and the first failure stops the build with its
    // message.
    for (const auto table : Ostrande::RebrickableDownloader::tables) {
        const std::string name(table);
        auto r = Ostrande::RebrickableDownloader::gunzipFile(data / (name + ".csv.gz"), work / (name + ".csv"));
        if (!r) {
            std::fprintf(stderr, "gunzip %s: %s\n", name.c_str(), r.error().description().c_str());
            return false;
        }
    }
    auto built = Ostrande::RebrickableDatabaseBuilder::build(work, out, "cdn.rebrickable.com");
    if (!built) {
        std::fprintf(stderr, "build: %s\n", built.error().description().c_str());
        return false;
    }
    return true;
}

// A copy of the catalog without its full-text table: the LIKE form.
bool dropFullText(const fs::path &from, const fs::path &to)
{
    // Overwriting replaces any plain.sqlite already in the folder, whose name includes the process
    // id.
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    sqlite3 *db = nullptr;
    if (sqlite3_open(to.c_str(), &db) != SQLITE_OK)
        return false;
    // The result is false when the drop fails, for instance when the table is absent.
    const bool ok = sqlite3_exec(db, "DROP TABLE sets_fts", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const fs::path data = dataDir();
    // Only sets.csv.gz is checked here; another missing dump fails later in buildCatalog.
    if (!fs::exists(data / "sets.csv.gz")) {
        std::printf(
            "catalog_search: skipped, the catalogue dumps are not at %s (set KESTROVA_DATA_DIR)\n", data.c_str());
        return 0;
    }
    const fs::path work = fs::temp_directory_path() / ("kestrova-catalog-search-" + std::to_string(::getpid()));
    fs::create_directories(work / "csv");
    const fs::path catalogPath = work / "rebrickable.sqlite";
    std::printf("building the catalog from %s ...\n", data.c_str());
    const auto buildStart = Clock::now();
    if (!buildCatalog(data, work / "csv", catalogPath))
        return 1;
    std::printf("built in %.1f s\n\n", millisecondsSince(buildStart) / 1000);

    auto catalog = RebrickableCatalog::open(QString::fromStdString(catalogPath.string()));
    // The main forms need the full-text table, so a catalog without it stops the bench.
    if (!catalog || !catalog->hasFTS()) {
        std::fprintf(stderr, "the built catalog does not open\n");
        return 1;
    }

    const std::vector<Form> forms = {
        { "words",
            { "millennium falcon", "castle", "police station", "hogwarts castle", "death star", "fire truck",
                "space shuttle", "pirate ship", "king's castle", "kings castle", "technic crane" },
            std::nullopt },
        { "prefixes", { "mill", "cas", "pol", "hog", "star", "fi", "sp", "pir", "tra", "x" }, std::nullopt },
        { "set numbers", { "75192", "10179-1", "6080", "42115", "21309-1", "60246", "8880", "10305", "71043", "4" },
            std::nullopt },
        { "years", { "2023", "1984", "2010", "1999", "2020", "1978", "2005", "2015", "1990", "2024" }, std::nullopt },
        { "words + year",
            { "castle 1984", "star wars 2019", "city 2020", "technic 2016", "train 1980", "ship 2010", "house 2022",
                "car 2021", "space 1979", "police 2015" },
            std::nullopt },
        { "theme + words", { "", "falcon", "x-wing", "2019", "ship", "ucs", "tie", "star destroyer", "at-at", "75" },
            158 /* Star Wars */ },
    };

    std::printf("%-16s %10s %10s %8s   (limit %d, %d rounds per query)\n", "form", "median ms", "p99 ms", "rows",
        kLimit, kRounds);
    // Each query runs kRounds + 1 times, and only the first goes untimed; the times of all queries
    // in the form are pooled before ranking, so the 11 word queries give 330 times and p99 is
    // index 326.
    auto runForm = [&](const char *name, const RebrickableCatalog &c, const Form &form) {
        std::vector<double> all;
        std::size_t rows = 0;
        for (const char *q : form.queries) {
            const QString query = QString::fromUtf8(q);
            std::vector<double> times;
            for (int i = 0; i <= kRounds; ++i) {
                const auto start = Clock::now();
                const auto found
                    = form.theme ? c.searchSetsInTheme(*form.theme, query, kLimit) : c.searchSets(query, kLimit);
                if (i > 0) // the first round warms up
                    all.push_back(millisecondsSince(start));
                // Rows count in every round, the untimed one included, which is why the divisor
                // below counts kRounds + 1 per query.
                rows += found.size();
            }
        }
        std::sort(all.begin(), all.end());
        const auto at
            = [&](double q) { return all[std::min(all.size() - 1, std::size_t(q * (all.size() - 1) + 0.5))]; };
        // The rows column is the mean per call: for the word form the total is divided by 11 × 31
        // = 341.
        std::printf(
            "%-16s %10.3f %10.3f %8zu\n", name, at(0.5), at(0.99), rows / (form.queries.size() * (kRounds + 1)));
    };
    for (const Form &form : forms)
        runForm(form.name, *catalog, form);

    const fs::path plainPath = work / "plain.sqlite";
    if (dropFullText(catalogPath, plainPath)) {
        auto plain = RebrickableCatalog::open(QString::fromStdString(plainPath.string()));
        // Only the word queries run again, now on the copy that has no full-text table.
        runForm("LIKE (no FTS)", *plain, forms[0]);
    }

    std::printf("\n");
    // Here the row count is the number of root themes returned.
    const Figures tree = measure([&] { return catalog->fetchThemeTree().size(); }, kRounds);
    std::printf("%-16s %10.3f %10.3f %8zu roots\n", "theme tree", tree.median, tree.p99, tree.rows);
    const Figures flat = measure([&] { return catalog->fetchFlatThemes().size(); }, kRounds);
    std::printf("%-16s %10.3f %10.3f %8zu themes\n", "flat themes", flat.median, flat.p99, flat.rows);
    std::printf("\ntargets: median < 2 ms and p99 < 20 ms per search; theme tree < 20 ms\n");

    // The catalog is released before its folder is removed.
    catalog.reset();
    std::error_code ec;
    fs::remove_all(work, ec);
    return 0;
}
