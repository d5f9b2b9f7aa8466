// The catalog tools as real processes against the loopback dump source: a
// fault never replaces a previous table or catalog, and never leaves a
// temporary file behind.

#include "Ostrande/RebrickableDatabaseBuilder.h"
#include "Ostrande/UpdateLock.h"

#include "DumpFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <map>
#include <mutex>
#include <random>
#include <thread>

extern char **environ;

using namespace OstrandeTest;
using KestrovaTest::readFile;
using KestrovaTest::TempDir;
using KestrovaTest::writeFile;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The tools are built beside the test target: <build>/Ostrande/Tools (or
// OSTRANDE_TOOLS_DIR when set).
fs::path toolPath(const std::string &name)
{
    if (const char *dir = std::getenv("OSTRANDE_TOOLS_DIR"); dir && *dir)
        return fs::path(dir) / name;
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "Ostrande" / "Tools" / name;
}

struct Exit
{
    int status = -1; // exit status; -1 when killed by a signal
    std::string errors; // standard error
};

class Process
{
public:
    Process(const std::vector<std::string> &args, const fs::path &errorFile)
    {
        std::vector<char *> argv;
        for (const auto &arg : args)
            argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(
            &actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        m_errorFile = errorFile;
    }
    ~Process()
    {
        if (m_pid > 0 && !m_done) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    void kill9() { kill(m_pid, SIGKILL); }

    // Waits at most `limit`; a process still running then is killed (the test fails on it).
    Exit wait(std::chrono::milliseconds limit = 30s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                ADD_FAILURE() << "the tool did not end in time";
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(5ms);
        }
        m_done = true;
        return { WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(m_errorFile) };
    }

private:
    pid_t m_pid = -1;
    bool m_done = false;
    fs::path m_errorFile;
};

std::map<std::string, std::string> snapshot(const fs::path &folder)
{
    std::map<std::string, std::string> files;
    for (const auto &entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = readFile(entry.path());
    return files;
}

bool hasTemporaryFile(const fs::path &folder)
{
    for (const auto &entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().find(".part-") != std::string::npos)
            return true;
    }
    return false;
}

class CatalogToolsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(toolPath("ostrande-fetch"))) << toolPath("ostrande-fetch");
        ASSERT_TRUE(fs::exists(toolPath("ostrande-build"))) << toolPath("ostrande-build");
        // The loopback server writes to connections that a killed or timed-out
        // client has closed: an error for it, not a signal for the test.
        std::signal(SIGPIPE, SIG_IGN);
        source.start();
        fs::create_directories(csv);
    }

    Exit run(const std::vector<std::string> &args, std::chrono::milliseconds limit = 30s)
    {
        return Process(args, dir.file("stderr.txt")).wait(limit);
    }
    Exit fetch(const std::vector<std::string> &extra = {})
    {
        std::vector<std::string> args { toolPath("ostrande-fetch"), csv.string(), "--host", source.host() };
        args.insert(args.end(), extra.begin(), extra.end());
        return run(args);
    }
    Exit build(const fs::path &folder)
    {
        return run({ toolPath("ostrande-build"), folder.string(), catalog.string(), "--host", source.host() });
    }

    TempDir dir;
    KestrovaTest::DumpSource source;
    fs::path csv = dir.file("csv");
    fs::path catalog = dir.file("rebrickable.sqlite");
};

// Each fault is served for the parts dump, after a whole fetch and build.
TEST_F(CatalogToolsTest, FaultsOfTheSourceLeaveThePreviousDumpsAndCatalog)
{
    const std::string good = source.csv("parts");
    const std::string goodGz = KestrovaTest::gzip(good);
    const std::string line = "3001,Brick 2 x 4,11,Plastic\r\n";
    const struct
    {
        const char *name;
        std::string body; // served with status 200
        int trickleBytes = 0; // > 0: one byte every half second, this many
        std::string message;
    } cases[] = {
        { "HTML with 200", "<html><body>We'll be back soon</body></html>", 0,
            "Invalid catalogue dump parts.csv.gz: the download is not gzip data" },
        { "empty body", "", 0, "Invalid catalogue dump parts.csv.gz: the download is not gzip data" },
        { "reordered header", KestrovaTest::gzip("name,part_num,part_cat_id,part_material\r\n" + line), 0,
            "Invalid catalogue dump parts.csv: its header names the columns "
            "\"name,part_num,part_cat_id,part_material\", "
            "not \"part_num,name,part_cat_id,part_material\"" },
        { "inserted column", KestrovaTest::gzip("part_num,name,year,part_cat_id,part_material\r\n" + line), 0,
            "Invalid catalogue dump parts.csv: its header names the columns "
            "\"part_num,name,year,part_cat_id,part_material\", not \"part_num,name,part_cat_id,part_material\"" },
        { "truncated gzip", goodGz.substr(0, goodGz.size() - 10), 0, "Failed to decompress parts.csv.gz" },
        { "trickle past the deadline", goodGz, 30,
            "Failed to download parts.csv.gz: the downloads did not finish within 2 seconds" },
    };
    const Exit fetched = fetch();
    ASSERT_EQ(fetched.status, 0) << fetched.errors;
    const Exit built = build(csv);
    ASSERT_EQ(built.status, 0) << built.errors;
    const auto dumpsBefore = snapshot(csv);
    const std::string catalogBefore = readFile(catalog);

    // Shared with the server's handler, which may outlive this test's locals.
    struct Serving
    {
        std::mutex mutex;
        std::string body;
        int trickleBytes = 0;
        std::atomic<bool> over = false;
    };
    const auto serving = std::make_shared<Serving>();
    source.answer("parts", [serving](const httplib::Request &, httplib::Response &response) {
        std::string body;
        int trickleBytes = 0;
        {
            std::lock_guard lock(serving->mutex);
            body = serving->body;
            trickleBytes = serving->trickleBytes;
        }
        if (trickleBytes == 0)
            return response.set_content(body, "application/gzip");
        response.set_content_provider(body.size(), "application/gzip",
            [serving, body, trickleBytes](size_t offset, size_t, httplib::DataSink &sink) {
                for (int i = 0; i < trickleBytes && !serving->over; ++i) {
                    if (!sink.write(body.data() + offset + i, 1))
                        return false;
                    std::this_thread::sleep_for(500ms);
                }
                return false;
            });
    });
    for (const auto &c : cases) {
        {
            std::lock_guard lock(serving->mutex);
            serving->body = c.body;
            serving->trickleBytes = c.trickleBytes;
            serving->over = false;
        }
        const Exit exit = fetch({ "--deadline", "2" });
        serving->over = true;
        EXPECT_EQ(exit.status, 1) << c.name;
        EXPECT_EQ(exit.errors, "ostrande-fetch: " + c.message + "\n") << c.name;
        auto after = snapshot(csv);
        after.erase("parts.csv.gz"); // the dump that failed to inflate stays, as on any inflation failure
        EXPECT_EQ(after, dumpsBefore) << c.name;
        EXPECT_FALSE(hasTemporaryFile(csv)) << c.name;

        // Building from the unchanged folder would succeed; the catalog is not rebuilt here.
        EXPECT_EQ(readFile(catalog), catalogBefore) << c.name;
    }
}

// A table that inflates past its bound, or that the build would refuse, or that
// lost more than half of the previous file's rows, never replaces the previous
// "<table>.csv": the folder always builds.
TEST_F(CatalogToolsTest, FetchRefusesTablesTheBuildWouldRefuseAndKeepsThePreviousCSV)
{
    const Exit fetched = fetch();
    ASSERT_EQ(fetched.status, 0) << fetched.errors;
    const auto dumpsBefore = snapshot(csv);

    // 4 MiB of one line: a few KiB of gzip, far past 20 times that and the 1 MiB floor.
    std::string bomb;
    while (bomb.size() < (4u << 20))
        bomb += "1,Technic,\r\n";
    const std::string sets = KestrovaTest::defaultDumps().at("sets");
    const std::string twoSets = sets.substr(0, sets.find("6080-1")); // 2 of the 5 rows
    const struct
    {
        const char *name;
        std::string table;
        std::string lines; // the data lines served
        std::string message;
    } cases[] = {
        { "gzip bomb", "themes", bomb, "Invalid catalogue dump themes.csv.gz: it inflates to more than 1048576 bytes" },
        { "open quote", "parts", "3001,\"Brick 2 x 4,11,Plastic\r\n3003,x,11,y\r\n",
            "Invalid catalogue dump parts.csv: a quoted field is still open at the end of the file" },
        { "header only", "inventory_sets", "", "Invalid catalogue dump inventory_sets.csv: it holds no rows" },
        { "more than half unreadable", "colors", "0,Black,05131D,False\r\nx\r\ny\r\n",
            "Invalid catalogue dump colors.csv: 2 of its 3 rows could not be imported" },
        { "more than half repeated keys", "sets", twoSets + twoSets + twoSets.substr(0, twoSets.find("10305-1")),
            "Invalid catalogue dump sets.csv: 3 of its 5 rows could not be imported" },
        { "40% of the previous rows", "sets", twoSets,
            "Invalid catalogue dump sets.csv: it holds 2 rows, less than half of the 5 rows of the previous "
            "sets.csv" },
    };
    for (const auto &c : cases) {
        source.setLines(c.table, c.lines);
        const Exit exit = fetch();
        EXPECT_EQ(exit.status, 1) << c.name;
        EXPECT_EQ(exit.errors, "ostrande-fetch: " + c.message + "\n") << c.name;
        // A refused dump stays as "<table>.csv.gz", as on any inflation failure.
        auto after = snapshot(csv);
        std::erase_if(after, [](const auto &file) { return file.first.ends_with(".csv.gz"); });
        EXPECT_EQ(after, dumpsBefore) << c.name;
        EXPECT_FALSE(hasTemporaryFile(csv)) << c.name;
        source.setLines(c.table, KestrovaTest::defaultDumps().at(c.table));
    }

    // Half of the previous rows is still a table; the folder builds.
    const std::string threeSets = sets.substr(0, sets.find("80101-1"));
    source.setLines("sets", threeSets);
    const Exit kept = fetch();
    EXPECT_EQ(kept.status, 0) << kept.errors;
    EXPECT_EQ(readFile(csv / "sets.csv"), KestrovaTest::dumpCSV("sets", threeSets));
    const Exit built = build(csv);
    EXPECT_EQ(built.status, 0) << built.errors;
}

TEST_F(CatalogToolsTest, BuildKeepsThePreviousCatalogWhenATableLosesMoreThanHalfOfItsRows)
{
    writeDumps(csv, defaultDumps());
    const Exit first = build(csv);
    ASSERT_EQ(first.status, 0) << first.errors;
    const std::string catalogBefore = readFile(catalog);

    const std::string sets = KestrovaTest::defaultDumps().at("sets");
    writeFile(csv / "sets.csv", KestrovaTest::dumpCSV("sets", sets.substr(0, sets.find("6080-1"))));
    const Exit shrunk = build(csv);
    EXPECT_EQ(shrunk.status, 1);
    EXPECT_EQ(shrunk.errors,
        "ostrande-build: Invalid catalogue dump sets.csv: it holds 2 rows, less than half of the 5 rows of the "
        "previous catalog\n");
    EXPECT_EQ(readFile(catalog), catalogBefore);
    EXPECT_FALSE(fs::exists(dir.file("rebrickable.sqlite.building")));

    // Three of five is not a loss of more than half.
    writeFile(csv / "sets.csv", KestrovaTest::dumpCSV("sets", sets.substr(0, sets.find("80101-1"))));
    const Exit kept = build(csv);
    EXPECT_EQ(kept.status, 0) << kept.errors;
    EXPECT_EQ(rowCount(catalog, "sets"), 3);
}

TEST_F(CatalogToolsTest, BuildRefusesBadDumpsAndKeepsThePreviousCatalog)
{
    writeDumps(csv, defaultDumps());
    const Exit first = build(csv);
    ASSERT_EQ(first.status, 0) << first.errors;
    const std::string catalogBefore = readFile(catalog);
    const std::string header = KestrovaTest::dumpHeader("sets");
    const std::string line = "10305-1,Lion Knights' Castle,2022,188,4514,\r\n";
    const struct
    {
        const char *name;
        std::string sets;
        std::string message;
    } cases[] = {
        { "reordered header", "set_num,year,name,theme_id,num_parts,img_url\r\n" + line,
            "Invalid catalogue dump sets.csv: its header names the columns "
            "\"set_num,year,name,theme_id,num_parts,img_url\", not \""
                + header + "\"" },
        { "no rows", header + "\r\n", "Invalid catalogue dump sets.csv: it holds no rows" },
        { "open quote", header + "\r\n" + line + "\"1-1,x,2000,1,1,\r\n" + line,
            "Invalid catalogue dump sets.csv: a quoted field is still open at the end of the file" },
    };
    for (const auto &c : cases) {
        writeFile(csv / "sets.csv", c.sets);
        const Exit exit = build(csv);
        EXPECT_EQ(exit.status, 1) << c.name;
        EXPECT_NE(exit.errors.find("ostrande-build: " + c.message + "\n"), std::string::npos) << exit.errors;
        EXPECT_EQ(readFile(catalog), catalogBefore) << c.name;
        EXPECT_FALSE(fs::exists(dir.file("rebrickable.sqlite.building"))) << c.name;
    }

    // Dropped rows are counted per table on standard error (the five sets of
    // the previous catalog are kept).
    writeFile(csv / "sets.csv",
        header + "\r\n" + line + line + "x,y\r\n" + "6080-1,King's Castle,1984,186,410,\r\n"
            + "6081-1,King's Mountain Fortress,1990,186,438,\r\n" + "6082-1,Dragon Knights' Castle,1993,186,395,\r\n"
            + "6086-1,Black Knight's Castle,1992,186,588,\r\n");
    const Exit counted = build(csv);
    EXPECT_EQ(counted.status, 0) << counted.errors;
    EXPECT_NE(
        counted.errors.find("sets.csv: 2 of 7 rows dropped (1 unreadable, 1 with a repeated key)\n"), std::string::npos)
        << counted.errors;
}

TEST_F(CatalogToolsTest, BuildPrintsTheRealErrorWhenTheOutputCannotBeReplaced)
{
    writeDumps(csv, defaultDumps());
    fs::create_directories(catalog / "in-the-way"); // a folder that a rename cannot replace
    const Exit exit = build(csv);
    EXPECT_EQ(exit.status, 1);
    EXPECT_EQ(exit.errors, "ostrande-build: cannot move the catalog to " + catalog.string() + ": Is a directory\n");
    EXPECT_FALSE(fs::exists(dir.file("rebrickable.sqlite.building")));
}

// Serves every dump in slow pieces, so that a fetch takes about a second.
void serveSlowly(KestrovaTest::DumpSource &source, const KestrovaTest::Dumps &dumps)
{
    for (const auto &[table, lines] : dumps) {
        const std::string body = KestrovaTest::gzip(KestrovaTest::dumpCSV(table, lines));
        source.answer(table, [body](const httplib::Request &, httplib::Response &response) {
            response.set_content_provider(
                body.size(), "application/gzip", [body](size_t offset, size_t, httplib::DataSink &sink) {
                    std::this_thread::sleep_for(20ms);
                    const std::size_t piece = std::min<std::size_t>(body.size() - offset, body.size() / 4 + 1);
                    return sink.write(body.data() + offset, piece);
                });
        });
    }
}

TEST_F(CatalogToolsTest, AKilledFetchNeverLeavesATableMissing)
{
    const Exit first = fetch();
    ASSERT_EQ(first.status, 0) << first.errors;
    const auto oldDumps = snapshot(csv);

    // The new dumps differ from the old in every table.
    auto newDumps = defaultDumps();
    for (auto &[table, lines] : newDumps)
        lines += lines;
    serveSlowly(source, newDumps);

    std::mt19937 random(std::random_device {}());
    std::uniform_int_distribution<int> delay(0, 1200);
    for (int run = 0; run < 12; ++run) {
        const int ms = delay(random);
        Process process({ toolPath("ostrande-fetch"), csv.string(), "--host", source.host() }, dir.file("stderr.txt"));
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        process.kill9();
        process.wait();
        for (const auto &[table, lines] : newDumps) {
            const fs::path file = csv / (table + ".csv");
            ASSERT_TRUE(fs::exists(file)) << table << " missing after a kill at " << ms << " ms";
            const std::string now = readFile(file);
            EXPECT_TRUE(now == oldDumps.at(table + ".csv") || now == KestrovaTest::dumpCSV(table, lines))
                << table << " is neither the old nor the new dump after a kill at " << ms << " ms";
        }
    }

    // A whole run afterwards takes the new dumps and removes what the kills left.
    const Exit last = fetch();
    ASSERT_EQ(last.status, 0) << last.errors;
    EXPECT_FALSE(hasTemporaryFile(csv));
    for (const auto &[table, lines] : newDumps)
        EXPECT_EQ(readFile(csv / (table + ".csv")), KestrovaTest::dumpCSV(table, lines)) << table;
}

TEST_F(CatalogToolsTest, ASecondRunOnTheSameFolderReportsTheFirst)
{
    serveSlowly(source, defaultDumps());
    Process first({ toolPath("ostrande-fetch"), csv.string(), "--host", source.host() }, dir.file("first.txt"));
    // The first holds the lock from its start; give it that start.
    for (int i = 0; i < 200 && !fs::exists(Ostrande::UpdateLock::lockFilePath(csv)); ++i)
        std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(100ms);
    const Exit second = fetch();
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.errors, "ostrande-fetch: Cannot update " + csv.string() + ": an update is already running\n");
    const Exit firstExit = first.wait();
    EXPECT_EQ(firstExit.status, 0) << firstExit.errors;

    // The application's lock on the same folder keeps the build tool out too.
    auto held = Ostrande::UpdateLock::tryAcquire(csv);
    ASSERT_TRUE(held) << held.error().description();
    EXPECT_FALSE(Ostrande::UpdateLock::tryAcquire(csv)) << "a second holder in one process";
    const Exit build = this->build(csv);
    EXPECT_EQ(build.status, 1);
    EXPECT_NE(build.errors.find("an update is already running"), std::string::npos) << build.errors;
}

// A full disk while inflating: a small tmpfs in a mount namespace of the tool's
// own (unshare -rm). The folder's files are copied out for the checks.
TEST_F(CatalogToolsTest, FullDiskSaysSoAndKeepsThePreviousDumps)
{
    const Exit probe = run({ "unshare", "-rm", "sh", "-c", "mount -t tmpfs -o size=64k tmpfs /tmp" }, 10s);
    if (probe.status != 0)
        GTEST_SKIP() << "no mount namespace here: " << probe.errors;

    const Exit fetched = fetch();
    ASSERT_EQ(fetched.status, 0) << fetched.errors;
    const auto before = snapshot(csv);
    // An inventory_parts dump that inflates to about 2 MB and compresses as the
    // real one does (well within the bound of 20 times its size).
    std::string lines;
    std::mt19937 random(7);
    while (lines.size() < 2'000'000)
        lines += std::to_string(random() % 100000) + ",3001,5,2,False,https://cdn.rebrickable.com/media/parts/elements/"
            + std::to_string(random()) + ".jpg\r\n";
    source.setLines("inventory_parts", lines);

    const fs::path out = dir.file("out");
    fs::create_directories(out);
    const fs::path mounted = dir.file("small-disk");
    fs::create_directories(mounted);
    const std::string script = "mount -t tmpfs -o size=512k tmpfs \"$5\" && cp \"$1\"/*.csv \"$5\"/ && "
                               "\"$2\" \"$5\" --host \"$3\"; status=$?; cp \"$5\"/* \"$4\"/; exit $status";
    const Exit exit = run({ "unshare", "-rm", "sh", "-c", script, "sh", csv.string(),
        toolPath("ostrande-fetch").string(), source.host(), out.string(), mounted.string() });
    EXPECT_EQ(exit.status, 1);
    EXPECT_EQ(exit.errors, "ostrande-fetch: Cannot write inventory_parts.csv: the disk is full\n");
    auto after = snapshot(out);
    after.erase("inventory_parts.csv.gz");
    EXPECT_EQ(after, before);
}

} // namespace
