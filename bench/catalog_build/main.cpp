// catalog_build_bench [--repeat N] [--work DIR]
//
// Builds the catalog database from the real catalogue dumps (KESTROVA_DATA_DIR,
// default ../shared/data/rebrickable beside the checkout) the way the
// application does: inflate the twelve .csv.gz files with the downloader's
// gunzip, then RebrickableDatabaseBuilder::build. Next to it, in the same run,
// the sqlite3 command-line tool does the same work: `gzip -dc` of the twelve
// dumps, then one script with the builder's pragmas, the twelve CREATE TABLEs,
// `.import --csv --skip 1` of every CSV, the sixteen indexes, the FTS table,
// user_version and VACUUM (ours leaves out the VACUUM of a file without unused
// pages). Each pipeline runs in child processes; wall time and peak resident
// memory (wait4's ru_maxrss) are measured from outside. Target: ours at most
// 0.6x the tool's wall time and peak memory.
// Runs alternate which pipeline goes first; the medians are printed last.
// Skips with a message when the data is absent.

#include "Ostrande/CatalogDatabaseFile.h"
#include "Ostrande/CatalogHost.h"
#include "Ostrande/RebrickableDatabaseBuilder.h"
#include "Ostrande/RebrickableDownloader.h"
#include "Ostrande/SQLiteConnection.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// Handed to posix_spawnp, so every child inherits this process's environment, PATH included for
// the lookup of gzip and sqlite3.
extern char **environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// What one spawned process cost, as measured from the parent: status is its exit code, or -1 when
// the spawn failed or the child did not exit normally, for instance when a signal killed it.
struct ChildRun
{
    int status = -1;
    double seconds = 0;
    // ru_maxrss exactly as wait4 reports it, which Linux gives in kilobytes.
    long peakKB = 0;
};

// One pipeline's figures: for ours they come from one child, and for the tool they are gathered
// over its gzip children and the sqlite3 child.
struct PipelineRun
{
    bool ok = false;
    double gunzipSeconds = 0;
    double buildSeconds = 0;
    double wallSeconds = 0;
    // The largest peak of any single child, not a sum, because the children run one after another.
    long peakKB = 0;
};

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs a program with stdin/stdout/stderr redirected to files ("" keeps ours),
// and measures it from outside.
ChildRun runChild(
    const std::vector<std::string> &args, const std::string &in, const std::string &out, const std::string &err)
{
    // The file actions open the redirect targets inside the child before exec, and an empty name
    // leaves that descriptor inherited from this process.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!in.empty())
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, in.c_str(), O_RDONLY, 0);
    if (!out.empty())
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!err.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The pointers come from args, which outlives the spawn; the const_cast is needed only because
    // posix_spawnp takes a char *const array.
    std::vector<char *> argv;
    for (const auto &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);

    ChildRun run;
    // The clock starts before the spawn, so seconds include process creation and exec as well as
    // the work.
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        rusage usage {};
        int status = 0;
        // wait4 blocks until this one child ends and reports its own resource use, which is where
        // peakKB comes from.
        wait4(pid, &status, 0, &usage);
        run.seconds = secondsSince(start);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.peakKB = usage.ru_maxrss;
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// Copies the downloader's table list once into std::string so callers can build file names with +.
const std::vector<std::string> &tableNames()
{
    static const std::vector<std::string> names(
        Ostrande::RebrickableDownloader::tables.begin(), Ostrande::RebrickableDownloader::tables.end());
    return names;
}

// The child side of our pipeline: prints "<gunzip seconds> <build seconds>".
int runOurs(const fs::path &data, const fs::path &work)
{
    // Runs in a child of its own, so its peak memory is not mixed with the parent's; the first
    // gunzip or build failure prints the error on stderr and exits 1, which the parent records as
    // not ok.
    const fs::path csv = work / "csv";
    fs::create_directories(csv);
    const auto start = Clock::now();
    for (const auto &table : tableNames()) {
        const auto inflated
            = Ostrande::RebrickableDownloader::gunzipFile(data / (table + ".csv.gz"), csv / (table + ".csv"));
        if (!inflated) {
            std::cerr << inflated.error().description() << '\n';
            return 1;
        }
    }
    const double gunzip = secondsSince(start);
    const auto buildStart = Clock::now();
    const auto built = Ostrande::RebrickableDatabaseBuilder::build(
        csv, work / "rebrickable.sqlite", Ostrande::CatalogHost::defaultHost);
    if (!built) {
        std::cerr << built.error().description() << '\n';
        return 1;
    }
    // Stdout is redirected to times.txt by measureOurs, which reads these two numbers back.
    std::printf("%.6f %.6f\n", gunzip, secondsSince(buildStart));
    return 0;
}

PipelineRun measureOurs(const std::string &self, const fs::path &data, const fs::path &work)
{
    // The work folder is wiped first so each run starts empty and never finds an earlier run's
    // CSVs or database.
    fs::remove_all(work);
    fs::create_directories(work);
    const fs::path times = work / "times.txt";
    // The child is this same binary in its --ours mode, with stdout going to the times file.
    const ChildRun child = runChild({ self, "--ours", data.string(), work.string() }, "", times.string(), "");
    PipelineRun run;
    run.ok = child.status == 0;
    run.wallSeconds = child.seconds;
    run.peakKB = child.peakKB;
    // When the child failed before printing, the read fails and both times stay zero.
    std::ifstream(times) >> run.gunzipSeconds >> run.buildSeconds;
    return run;
}

std::string toolScript(const fs::path &csv)
{
    // Journal and sync off, a cache of 64,000 KiB (a negative cache_size counts KiB) and temporary
    // data in memory.
    std::string script = "PRAGMA journal_mode=OFF;\nPRAGMA synchronous=OFF;\nPRAGMA cache_size=-64000;\n"
                         "PRAGMA temp_store=MEMORY;\n";
    script += Ostrande::CatalogDatabaseFile::tableScript();
    for (const auto &table : tableNames())
        script += ".import --csv --skip 1 '" + (csv / (table + ".csv")).string() + "' " + table + "\n";
    script += Ostrande::CatalogDatabaseFile::indexScript();
    script += Ostrande::CatalogDatabaseFile::fullTextScript();
    // The VACUUM rewrites the whole file, and its time counts in the tool's build time.
    script += "PRAGMA user_version = 2;\nVACUUM;\n";
    return script;
}

PipelineRun measureTool(const fs::path &data, const fs::path &work)
{
    fs::remove_all(work);
    const fs::path csv = work / "csv";
    fs::create_directories(csv);
    const fs::path script = work / "build.sql";
    // The script is written before any child runs, outside every timed part.
    std::ofstream(script) << toolScript(csv);

    PipelineRun run;
    run.ok = true;
    for (const auto &table : tableNames()) {
        const ChildRun gunzip = runChild(
            { "gzip", "-dc", (data / (table + ".csv.gz")).string() }, "", (csv / (table + ".csv")).string(), "");
        // One failed child marks the run failed, but the remaining gunzips still run and are
        // timed.
        run.ok = run.ok && gunzip.status == 0;
        run.gunzipSeconds += gunzip.seconds;
        run.peakKB = std::max(run.peakKB, gunzip.peakKB);
    }
    // The tool warns about colors.csv's extra columns on every line: its stderr goes to a file.
    const ChildRun sqlite = runChild({ "sqlite3", (work / "rebrickable.sqlite").string() }, script.string(),
        (work / "stdout.txt").string(), (work / "stderr.txt").string());
    run.ok = run.ok && sqlite.status == 0;
    run.buildSeconds = sqlite.seconds;
    run.peakKB = std::max(run.peakKB, sqlite.peakKB);
    // The sum of the children's own times, without the gaps between spawns, whereas ours is the
    // whole life of a single child.
    run.wallSeconds = run.gunzipSeconds + run.buildSeconds;
    return run;
}

std::int64_t totalRows(const fs::path &catalog)
{
    // Gives -1 when the file does not open, when any count query fails or when any table is empty.
    auto db = Ostrande::SQLiteConnection::open(catalog.string(), Ostrande::SQLiteConnection::OpenMode::readOnly);
    if (!db)
        return -1;
    std::int64_t rows = 0;
    for (const auto &table : tableNames()) {
        auto count = (*db)->queryOne<std::int64_t>(
            "SELECT COUNT(*) FROM " + table, nullptr, [](const Ostrande::SQLiteStatement &s) { return s.int64(0); });
        if (!count || !*count)
            return -1;
        rows += **count;
    }
    return rows;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // Takes a copy to sort; with an even count it picks the upper middle (four values give index
    // 2), and an empty list gives 0.
    return values.empty() ? 0 : values[values.size() / 2];
}

bool toolAvailable()
{
    // A failed spawn leaves status at -1, so a missing sqlite3 gives false.
    return runChild({ "sqlite3", "-version" }, "", "/dev/null", "/dev/null").status == 0;
}

void printRun(const char *name, const PipelineRun &run, std::int64_t rows)
{
    // Rows per second cover the build stage only; the peak is shown in whole MiB by integer
    // division of the kilobytes.
    std::printf("  %-12s gunzip %5.2f s + build %5.2f s = %5.2f s wall, %8.0f rows/s (build), peak %4ld MiB%s\n", name,
        run.gunzipSeconds, run.buildSeconds, run.wallSeconds, rows / run.buildSeconds, run.peakKB / 1024,
        run.ok ? "" : "  FAILED");
}

} // namespace

int main(int argc, char **argv)
{
    // The re-entry used by measureOurs: runOurs with the data and work folders as given.
    if (argc == 4 && std::string(argv[1]) == "--ours")
        return runOurs(argv[2], argv[3]);

    int repeat = 3;
    fs::path work = fs::temp_directory_path() / ("catalog_build_bench-" + std::to_string(getpid()));
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--repeat" && i + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--work" && i + 1 < argc)
            work = argv[++i];
        else {
            std::cerr << "usage: catalog_build_bench [--repeat N] [--work DIR]\n";
            return 2;
        }
    }
    const char *env = std::getenv("KESTROVA_DATA_DIR");
    // A non-empty KESTROVA_DATA_DIR wins; otherwise the folder comes from the
    // CATALOG_BUILD_DATA_DIR macro.
    const fs::path data = (env && *env) ? fs::path(env) : fs::path(CATALOG_BUILD_DATA_DIR);
    // Only this one dump is checked here; any other missing dump shows up later as a gunzip
    // failure.
    if (!fs::is_regular_file(data / "inventory_parts.csv.gz")) {
        std::printf("catalog_build: skipped: the catalogue dumps are absent at %s "
                    "(set KESTROVA_DATA_DIR to their folder)\n",
            data.string().c_str());
        return 0;
    }
    const bool withTool = toolAvailable();
    if (!withTool)
        std::printf("catalog_build: the sqlite3 tool is missing (Debian package sqlite3): our build only\n");

    // The absolute path of this executable, read from Linux's /proc, lets the child be spawned
    // whatever the current folder.
    const std::string self = fs::canonical("/proc/self/exe").string();
    std::printf("catalog_build: %s, %d run(s), work folder %s\n", data.string().c_str(), repeat, work.string().c_str());
    std::vector<double> oursWall, oursBuild, toolWall, toolBuild, oursPeak, toolPeak;
    std::int64_t rows = -1;
    for (int i = 0; i < repeat; ++i) {
        std::printf("run %d\n", i + 1);
        PipelineRun ours, tool;
        // Even-numbered runs put ours first: with the default of three runs, ours goes first in
        // the first and third and the tool in the second.
        const bool oursFirst = i % 2 == 0;
        if (oursFirst)
            ours = measureOurs(self, data, work / "ours");
        if (withTool)
            tool = measureTool(data, work / "tool");
        if (!oursFirst)
            ours = measureOurs(self, data, work / "ours");
        // The row count comes from the first of our catalogs that can be counted and is used for
        // the rates on every line.
        if (rows < 0)
            rows = totalRows(work / "ours" / "rebrickable.sqlite");
        printRun("ours", ours, rows);
        oursWall.push_back(ours.wallSeconds);
        oursBuild.push_back(ours.buildSeconds);
        oursPeak.push_back(static_cast<double>(ours.peakKB));
        if (withTool) {
            printRun("sqlite3 tool", tool, rows);
            const auto toolRows = totalRows(work / "tool" / "rebrickable.sqlite");
            if (toolRows != rows)
                std::printf("  note: the tool's catalog holds %lld rows, ours %lld\n", static_cast<long long>(toolRows),
                    static_cast<long long>(rows));
            toolWall.push_back(tool.wallSeconds);
            toolBuild.push_back(tool.buildSeconds);
            toolPeak.push_back(static_cast<double>(tool.peakKB));
        }
    }
    std::error_code ignored;
    // The error_code form keeps a failed removal from throwing.
    fs::remove_all(work, ignored);

    std::printf("median of %d: %lld rows\n", repeat, static_cast<long long>(rows));
    std::printf("  ours          %5.2f s wall (gunzip included), build %5.2f s, %8.0f rows/s, peak %4.0f MiB\n",
        median(oursWall), median(oursBuild), rows / median(oursBuild), median(oursPeak) / 1024);
    if (withTool) {
        std::printf("  sqlite3 tool  %5.2f s wall (gunzip included), build %5.2f s, %8.0f rows/s, peak %4.0f MiB\n",
            median(toolWall), median(toolBuild), rows / median(toolBuild), median(toolPeak) / 1024);
        // Ratios below 1 mean ours took less time or memory than the tool.
        const double wall = median(oursWall) / median(toolWall);
        const double peak = median(oursPeak) / median(toolPeak);
        std::printf("  ours / tool: wall %.2fx, build %.2fx, peak memory %.2fx\n", wall,
            median(oursBuild) / median(toolBuild), peak);
        constexpr double target = 0.6;
        std::printf("  target: wall <= %.1fx: %s; peak memory <= %.1fx: %s\n", target,
            wall <= target ? "met" : "missed", target, peak <= target ? "met" : "missed");
    }
    return 0;
}
