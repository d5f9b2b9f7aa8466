/*
 * Exercises the dump downloader against a local HTTPS test server whose routes serve each table as
 * a gzip dump. A download fetches table.csv.gz, inflates it into table.csv and checks that the
 * result was gzip data whose header starts with the table's columns. downloadAll does this for the
 * twelve tables in a fixed order, reporting progress and honouring a stop token and an overall
 * deadline. The update check sends a HEAD request for sets and compares the Last-Modified header
 * with a stored value. Most tests check that a failure leaves the previous .csv untouched and no
 * temporary file behind, and routes must be added with answer() before start().
 */
#include "Ostrande/RebrickableDownloader.h"

#include "DumpFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <random>
#include <sys/resource.h>
#include <thread>

using namespace Ostrande;
using namespace OstrandeTest;
using KestrovaTest::readFile;
using KestrovaTest::TempDir;
namespace fs = std::filesystem;

namespace {

// The default Last-Modified header; the update check compares it character for character with the
// stored value.
const char *const lastModified = "Wed, 01 Apr 2026 04:10:12 GMT";

// The shared loopback dump source, with the default Last-Modified value and a
// second address for redirect tests.
class DumpSource : public KestrovaTest::DumpSource
{
public:
    // Besides the default routes, serves the themes dump under a second path, giving redirect
    // tests a target on the same server.
    DumpSource()
    {
        setLastModified(std::string(lastModified));
        server().Get("/mirror/themes.csv.gz", [this](const httplib::Request &, httplib::Response &response) {
            response.set_content(KestrovaTest::gzip(csv("themes")), "application/gzip");
        });
    }
};

// The names are sorted, so comparisons do not depend on directory iteration order.
std::vector<std::string> filesIn(const fs::path &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class DownloaderTest : public ::testing::Test
{
protected:
    // Routes are set before the server starts: tests call start() after answer().
    void start() { source.start(); }
    // Makes a fresh downloader per call, pointed at the test server. downloadAll creates the
    // folder itself, as the first test shows, while tests of a single download create it first.
    RebrickableDownloader downloader() const { return RebrickableDownloader(folder, source.host()); }

    DumpSource source;
    TempDir dir;
    fs::path folder = dir.file("support") / "RebrickableCSV";
};

// Progress is reported before each table with its index and the total of 12, then once more with
// the last table name and 12 of 12, making 13 calls. Requests follow the order of tables, and each
// inflated file equals the CSV the server compressed.
TEST_F(DownloaderTest, FetchesTheTwelveDumpsInOrderAndInflatesThem)
{
    start();
    std::vector<std::tuple<std::string, int, int>> progress;
    const auto files = downloader().downloadAll(
        [&](std::string_view table, int index, int total) { progress.emplace_back(table, index, total); });
    ASSERT_TRUE(files) << files.error().description();

    std::vector<std::string> expectedRequests;
    std::vector<std::string> expectedFiles;
    for (std::size_t i = 0; i < RebrickableDownloader::tables.size(); ++i) {
        const std::string table(RebrickableDownloader::tables[i]);
        expectedRequests.push_back("GET " + table);
        expectedFiles.push_back(table + ".csv");
        EXPECT_EQ(progress[i], std::make_tuple(table, static_cast<int>(i), 12));
        EXPECT_EQ((*files)[i], folder / (table + ".csv"));
        EXPECT_EQ(readFile((*files)[i]), source.csv(table)) << table;
    }
    EXPECT_EQ(progress.back(), std::make_tuple(std::string("inventory_minifigs"), 12, 12));
    EXPECT_EQ(progress.size(), 13u);
    EXPECT_EQ(source.requests(), expectedRequests);
    std::sort(expectedFiles.begin(), expectedFiles.end());
    EXPECT_EQ(filesIn(folder), expectedFiles); // no .csv.gz and no temporary file left
}

// The third table answers 404. The run stops there, keeping the two tables already done and
// sending no further request, and the error keeps the HTTP status and names the compressed file.
TEST_F(DownloaderTest, HttpErrorStopsTheRunAndNamesTheDump)
{
    source.answer("part_categories", [](const httplib::Request &, httplib::Response &response) {
        response.status = 404;
        response.set_content("not here", "text/plain");
    });
    start();
    const auto files = downloader().downloadAll();
    ASSERT_FALSE(files);
    EXPECT_EQ(files.error().code(), Error::Code::httpError);
    EXPECT_EQ(files.error().httpStatus(), 404);
    EXPECT_EQ(files.error().description(), "Failed to download part_categories.csv.gz: HTTP 404");
    EXPECT_EQ(filesIn(folder), (std::vector<std::string> { "colors.csv", "themes.csv" }));
    EXPECT_EQ(source.requests().size(), 3u);
}

// Any difference counts as an update, including letter case and a trailing space, and so does a
// missing stored value or a missing header. The header value is returned as received, and only
// HEAD requests for sets are sent.
TEST_F(DownloaderTest, UpdateCheckComparesTheLastModifiedValueExactly)
{
    start();
    const struct
    {
        std::optional<std::string> stored;
        std::optional<std::string> header;
        bool hasUpdates;
    } cases[] = {
        { std::nullopt, lastModified, true },
        { std::nullopt, std::nullopt, true },
        { lastModified, lastModified, false },
        { "wed, 01 apr 2026 04:10:12 gmt", lastModified, true },
        { std::string(lastModified) + " ", lastModified, true },
        { lastModified, std::nullopt, true },
    };
    for (const auto &c : cases) {
        source.setLastModified(c.header);
        const auto check = downloader().checkForUpdates(c.stored);
        ASSERT_TRUE(check) << check.error().description();
        EXPECT_EQ(check->hasUpdates, c.hasUpdates) << c.stored.value_or("(none)");
        EXPECT_EQ(check->lastModified, c.header);
    }
    for (const auto &request : source.requests())
        EXPECT_EQ(request, "HEAD sets");
}

// Only 200 is accepted: 204 fails even though it is a success status.
TEST_F(DownloaderTest, UpdateCheckFailsOnAnyStatusButOk)
{
    int status = 0;
    source.answer("sets", [&](const httplib::Request &, httplib::Response &response) { response.status = status; });
    start();
    for (int code : { 404, 500, 204 }) {
        status = code;
        const auto check = downloader().checkForUpdates(std::nullopt);
        ASSERT_FALSE(check) << code;
        EXPECT_EQ(check.error().description(), "Failed to download sets.csv.gz: HTTP " + std::to_string(code));
    }
}

// A stale themes.csv.gz is on disk. The server promises 100000 bytes, sends 1000 and closes. The
// download fails as a transfer error, the stale file stays as it was, and nothing else is left in
// the folder.
TEST_F(DownloaderTest, DroppedConnectionLeavesNoFileUnderAFinalName)
{
    fs::create_directories(folder);
    KestrovaTest::writeFile(folder / "themes.csv.gz", "old download");
    source.answer("themes", [](const httplib::Request &, httplib::Response &response) {
        response.set_content_provider(100000, "application/gzip", [](size_t, size_t, httplib::DataSink &sink) {
            const std::string part(1000, 'x');
            sink.write(part.data(), part.size());
            return false; // drops the connection
        });
    });
    start();
    const auto file = downloader().download("themes");
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error().code(), Error::Code::transferFailed);
    EXPECT_EQ(file.error().description().rfind("Failed to download themes.csv.gz: ", 0), 0u);
    EXPECT_EQ(file.error().description().find("https://"), std::string::npos); // no address in error texts
    EXPECT_EQ(filesIn(folder), std::vector<std::string> { "themes.csv.gz" });
    EXPECT_EQ(readFile(folder / "themes.csv.gz"), "old download");
}

TEST_F(DownloaderTest, DamagedCompressedDataFailsWithoutAShortenedTable)
{
    // Before compression the dump is lengthened with 200000 'a's and a line end. For the corrupt
    // case, 16 bytes a third of the way in are then altered.
    const std::string gz = KestrovaTest::gzip(source.csv("parts") + std::string(200000, 'a') + "\r\n");
    std::string corrupt = gz;
    for (std::size_t i = corrupt.size() / 3; i < corrupt.size() / 3 + 16; ++i)
        corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5a);
    // There are three damaged bodies: the first half only, the whole with its last 4 bytes cut,
    // and one with altered bytes. Each fails at inflation and keeps the earlier parts.csv, while
    // the downloaded body itself stays as parts.csv.gz.
    const struct
    {
        const char *name;
        std::string body;
    } cases[] = {
        { "cut short (head -c)", gz.substr(0, gz.size() / 2) },
        { "without its trailer", gz.substr(0, gz.size() - 4) },
        { "corrupt", corrupt },
    };
    std::string body;
    source.answer("parts",
        [&](const httplib::Request &, httplib::Response &response) { response.set_content(body, "application/gzip"); });
    start();
    for (const auto &c : cases) {
        body = c.body;
        fs::create_directories(folder);
        KestrovaTest::writeFile(folder / "parts.csv", "table of an earlier run");
        const auto file = downloader().download("parts");
        ASSERT_FALSE(file) << c.name;
        EXPECT_EQ(file.error().description(), "Failed to decompress parts.csv.gz") << c.name;
        EXPECT_EQ(filesIn(folder), (std::vector<std::string> { "parts.csv", "parts.csv.gz" })) << c.name;
        EXPECT_EQ(readFile(folder / "parts.csv"), "table of an earlier run") << c.name;
        EXPECT_EQ(readFile(folder / "parts.csv.gz"), c.body) << c.name;
    }
}

// A body that is not a dump never replaces the previous table: it must be gzip
// data whose header names the table's columns in order.
TEST_F(DownloaderTest, BodiesThatAreNotDumpsLeaveThePreviousTable)
{
    const std::string header = KestrovaTest::dumpHeader("colors");
    const std::string line = "0,Black,05131D,False,100,10,1957,2026\r\n";
    // Bodies that are not gzip are rejected naming colors.csv.gz. Gzip bodies are inflated first
    // and rejected naming colors.csv, either for being empty or for a header that does not start
    // with the expected columns in order.
    const struct
    {
        const char *name;
        std::string body;
        std::string reason;
        std::string file;
    } cases[] = {
        { "HTML page with 200", "<!DOCTYPE html><html><body>Maintenance</body></html>", "the download is not gzip data",
            "colors.csv.gz" },
        { "empty body", "", "the download is not gzip data", "colors.csv.gz" },
        { "plain CSV", header + "\r\n" + line, "the download is not gzip data", "colors.csv.gz" },
        { "empty gzip stream", KestrovaTest::gzip(""), "the file is empty", "colors.csv" },
        { "reordered header", KestrovaTest::gzip("id,rgb,name,is_trans\r\n" + line),
            "its header names the columns \"id,rgb,name,is_trans\", not \"id,name,rgb,is_trans\"", "colors.csv" },
        { "inserted column", KestrovaTest::gzip("id,name,hex,rgb,is_trans\r\n" + line),
            "its header names the columns \"id,name,hex,rgb,is_trans\", not \"id,name,rgb,is_trans\"", "colors.csv" },
    };
    std::string body;
    // The Content-Type is text/html for every case, so only the bytes of the body decide.
    source.answer("colors",
        [&](const httplib::Request &, httplib::Response &response) { response.set_content(body, "text/html"); });
    start();
    fs::create_directories(folder);
    for (const auto &c : cases) {
        body = c.body;
        KestrovaTest::writeFile(folder / "colors.csv", "previous colors");
        const auto file = downloader().download("colors");
        ASSERT_FALSE(file) << c.name;
        EXPECT_EQ(file.error().code(), Error::Code::invalidDump) << c.name;
        EXPECT_EQ(file.error().description(), "Invalid catalogue dump " + c.file + ": " + c.reason) << c.name;
        EXPECT_EQ(readFile(folder / "colors.csv"), "previous colors") << c.name;
        // No temporary file, marked by .part-, may survive a rejection.
        for (const auto &name : filesIn(folder))
            EXPECT_EQ(name.find(".part-"), std::string::npos) << c.name << ": " << name;
        // Each case starts without the compressed file the previous one left.
        std::filesystem::remove(folder / "colors.csv.gz");
    }

    // Extra columns after the expected ones are allowed.
    body = KestrovaTest::gzip(header + ",more\r\n" + line);
    const auto file = downloader().download("colors");
    ASSERT_TRUE(file) << file.error().description();
    EXPECT_EQ(readFile(*file), header + ",more\r\n" + line);
}

// Leftovers of an earlier run, whether complete or carrying a .part- suffix, do not survive a full
// run. The folder ends with exactly the twelve .csv files, with the old sets.csv replaced.
TEST_F(DownloaderTest, LeftoversOfAnEarlierRunAreReplacedAndTemporaryFilesRemoved)
{
    start();
    fs::create_directories(folder);
    KestrovaTest::writeFile(folder / "sets.csv", std::string(5000, 'z'));
    KestrovaTest::writeFile(folder / "sets.csv.gz", std::string(5000, 'z'));
    KestrovaTest::writeFile(folder / "parts.csv.part-123456", std::string(5000, 'z'));
    KestrovaTest::writeFile(folder / "inventory_parts.csv.gz.part-99", std::string(5000, 'z'));

    const auto files = downloader().downloadAll();
    ASSERT_TRUE(files) << files.error().description();
    EXPECT_EQ(readFile(folder / "sets.csv"), source.csv("sets"));
    EXPECT_EQ(filesIn(folder).size(), 12u); // the twelve tables, nothing else
}

// The deadline covers the whole run, here 2 seconds. The server sends one byte every 500 ms for up
// to 40 bytes, which would take 20 seconds. themes is the first table, so the run fails there and
// the previous themes.csv survives.
TEST_F(DownloaderTest, TrickleEndsAtTheDeadlineAndSaysSo)
{
    std::signal(SIGPIPE, SIG_IGN); // the server writes on after the client gave up
    // Shared with the server's handler, which may outlive this test's locals.
    const auto stopped = std::make_shared<std::atomic<bool>>(false);
    source.answer("themes", [stopped](const httplib::Request &, httplib::Response &response) {
        response.set_content_provider(1000000, "application/gzip", [stopped](size_t, size_t, httplib::DataSink &sink) {
            // One byte every half second, far beyond the deadline.
            for (int i = 0; i < 40 && !*stopped; ++i) {
                // A failed write means the client has gone; otherwise the stopped flag, set once
                // downloadAll returns, ends the loop.
                if (!sink.write("\x1f", 1))
                    return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
            return false;
        });
    });
    start();
    fs::create_directories(folder);
    KestrovaTest::writeFile(folder / "themes.csv", "previous themes");
    // The third argument sets the deadline.
    const auto files = RebrickableDownloader(folder, source.host(), std::chrono::seconds(2)).downloadAll();
    *stopped = true;
    ASSERT_FALSE(files);
    EXPECT_EQ(files.error().code(), Error::Code::transferFailed);
    EXPECT_EQ(
        files.error().description(), "Failed to download themes.csv.gz: the downloads did not finish within 2 seconds");
    EXPECT_EQ(filesIn(folder), std::vector<std::string> { "themes.csv" });
    EXPECT_EQ(readFile(folder / "themes.csv"), "previous themes");
}

// A relative redirect on the same HTTPS server is followed. A redirect to an http address on the
// same port is refused as a transfer failure and writes no file.
TEST_F(DownloaderTest, FollowsHttpsRedirectsButNeverToPlainHttp)
{
    source.answer("themes",
        [](const httplib::Request &, httplib::Response &response) { response.set_redirect("/mirror/themes.csv.gz"); });
    source.answer("colors", [this](const httplib::Request &, httplib::Response &response) {
        response.set_redirect("http://127.0.0.1:" + std::to_string(source.port()) + "/mirror/themes.csv.gz");
    });
    start();
    fs::create_directories(folder);
    const auto themes = downloader().download("themes");
    ASSERT_TRUE(themes) << themes.error().description();
    EXPECT_EQ(readFile(*themes), source.csv("themes"));

    const auto colors = downloader().download("colors");
    ASSERT_FALSE(colors);
    EXPECT_EQ(colors.error().code(), Error::Code::transferFailed);
    EXPECT_FALSE(fs::exists(folder / "colors.csv"));
}

TEST_F(DownloaderTest, UntrustedCertificateFailsTheTransfer)
{
    start();
    // A second server's certificate is now the only one trusted.
    KestrovaTest::TlsServer other;
    // With the server's certificate no longer accepted, even the update check fails, and its error
    // text mentions the certificate.
    const auto check = downloader().checkForUpdates(std::nullopt);
    ASSERT_FALSE(check);
    EXPECT_EQ(check.error().code(), Error::Code::transferFailed);
    EXPECT_NE(check.error().description().find("certificate"), std::string::npos) << check.error().description();
}

TEST_F(DownloaderTest, RefusesHostsAndTablesThatWouldChangeTheAddress)
{
    start();
    // Each host is rejected before any request. The list covers an empty host, one with a path or
    // query, one with user details, port 0 or a port above 65535, a space, an unclosed bracket and
    // an IPv4 address in brackets.
    for (const char *host : { "", "evil.example/x?", "user@cdn.rebrickable.com", "user:secret@cdn.rebrickable.com",
             "cdn.rebrickable.com:0", "cdn.rebrickable.com:99999", "host name", "[::1", "[127.0.0.1]" }) {
        const auto check = RebrickableDownloader(folder, host).checkForUpdates(std::nullopt);
        ASSERT_FALSE(check) << host;
        EXPECT_EQ(check.error().code(), Error::Code::invalidAddress) << host;
        // The error text never repeats the host setting, which is checked through the word secret
        // it would otherwise carry.
        EXPECT_EQ(check.error().description().find("secret"), std::string::npos) << "the setting is not repeated";
        int progressCalls = 0;
        const auto files = RebrickableDownloader(folder, host).downloadAll([&](auto...) { ++progressCalls; });
        ASSERT_FALSE(files) << host;
        EXPECT_EQ(files.error().code(), Error::Code::invalidAddress) << host;
        EXPECT_EQ(progressCalls, 0);
        // A refused run neither calls progress nor creates the folder.
        EXPECT_FALSE(fs::exists(folder));
    }
    fs::create_directories(folder);
    // Table names are checked as well: an empty name, one with a path, one with a query, or one in
    // another letter case is each refused as an invalid address before any request.
    for (const char *table : { "", "../sets", "sets.csv.gz?x=", "Sets" }) {
        const auto file = downloader().download(table);
        ASSERT_FALSE(file) << table;
        EXPECT_EQ(file.error().code(), Error::Code::invalidAddress) << table;
    }
    EXPECT_TRUE(source.requests().empty());
}

// The HEAD of the update check and the GET both carry the same User-Agent header.
TEST_F(DownloaderTest, CheckAndDownloadCarryTheUserAgent)
{
    start();
    ASSERT_TRUE(downloader().checkForUpdates(std::nullopt));
    fs::create_directories(folder);
    ASSERT_TRUE(downloader().download("sets"));
    EXPECT_EQ(source.requests(), (std::vector<std::string> { "HEAD sets", "GET sets" }));
    EXPECT_EQ(source.userAgents(), (std::vector<std::string> { "Kestrova/1.0", "Kestrova/1.0" }));
}

// The stop is requested from the progress call announcing colors, after themes has finished. The
// run then ends as cancelled without requesting colors, and themes.csv is kept.
TEST_F(DownloaderTest, StopBeforeATableStartsNoRequest)
{
    start();
    std::stop_source stop;
    const auto files = downloader().downloadAll(
        [&](std::string_view table, int, int) {
            if (table == "colors")
                stop.request_stop();
        },
        stop.get_token());
    ASSERT_FALSE(files);
    EXPECT_EQ(files.error().code(), Error::Code::cancelled);
    EXPECT_EQ(source.requests(), std::vector<std::string> { "GET themes" });
    EXPECT_EQ(filesIn(folder), std::vector<std::string> { "themes.csv" });
}

// The server sends 4096 bytes of parts, requests the stop, then holds further chunks until the
// test releases them or 10 seconds pass. The run must end as cancelled while the transfer hangs,
// leaving no parts file; the three earlier tables are done.
TEST_F(DownloaderTest, StopDuringATransferEndsIt)
{
    std::stop_source stop;
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    source.answer("parts", [&](const httplib::Request &, httplib::Response &response) {
        response.set_content_provider(1000000, "application/gzip", [&](size_t offset, size_t, httplib::DataSink &sink) {
            if (offset > 0) {
                // Hold the rest back until the test ends (or ten seconds pass).
                std::unique_lock lock(mutex);
                released.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
                return false;
            }
            const std::string part(4096, 'x');
            sink.write(part.data(), part.size());
            stop.request_stop(); // the client has bytes of the dump: now cancel
            return true;
        });
    });
    start();
    // No progress callback is given; only the stop token matters here.
    const auto files = downloader().downloadAll({}, stop.get_token());
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    source.stop(); // the handler uses the locals above
    ASSERT_FALSE(files);
    EXPECT_EQ(files.error().code(), Error::Code::cancelled);
    const auto left = filesIn(folder);
    EXPECT_EQ(std::count_if(left.begin(), left.end(), [](const std::string &f) { return f.starts_with("parts"); }), 0)
        << "no partial parts file";
    EXPECT_EQ(left.size(), 3u); // themes, colors, part_categories
}

TEST(GunzipTest, FailedWriteFailsNamingTheTarget)
{
    TempDir dir;
    // Compressed as the real dumps are: well within the bound of 20 times its size.
    std::string csv;
    // The fixed seed makes the CSV identical on every run.
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i)
        csv += std::to_string(i) + ",3001,0,1,False,https://cdn.rebrickable.com/media/parts/elements/"
            + std::to_string(random()) + ".jpg\r\n";
    KestrovaTest::writeFile(dir.file("inventory_parts.csv.gz"), KestrovaTest::gzip(csv));

    // A file size limit below the inflated size: writes fail as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG, whose text is "File too
    // large", instead of ending the process. The soft limit drops to 100000 bytes, and the old
    // limits are restored right after the call, before any assertion can return early.
    rlimit previous {};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limited = previous;
    limited.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const auto result
        = RebrickableDownloader::gunzipFile(dir.file("inventory_parts.csv.gz"), dir.file("inventory_parts.csv"));
    setrlimit(RLIMIT_FSIZE, &previous);

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().description(), "Cannot write inventory_parts.csv: File too large");
    // The failed write leaves no partial inventory_parts.csv.
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string> { "inventory_parts.csv.gz" });

    // With the limit restored, the same file inflates completely.
    ASSERT_TRUE(RebrickableDownloader::gunzipFile(dir.file("inventory_parts.csv.gz"), dir.file("inventory_parts.csv")));
    EXPECT_EQ(readFile(dir.file("inventory_parts.csv")), csv);
}

// A dump inflates to at most 20 times its size, never less than 1 MiB nor more than 1 GiB; past the bound
// the inflation stops and the previous target stays.
TEST(GunzipTest, InflationStopsPastTheBound)
{
    // The bound is 20 times the compressed size, raised to at least 1 MiB and capped at 1 GiB. So
    // 0 gives 1048576, 100000 gives 2000000, and 1 GiB gives 1 GiB instead of 20 GiB.
    EXPECT_EQ(RebrickableDownloader::inflationBound(0), 1u << 20);
    EXPECT_EQ(RebrickableDownloader::inflationBound(100'000), 2'000'000u);
    EXPECT_EQ(RebrickableDownloader::inflationBound(std::uint64_t(1) << 30), std::uint64_t(1) << 30);

    TempDir dir;
    const struct
    {
        std::size_t inflated; // zero bytes, a few KiB of gzip
        bool refused;
    } cases[] = { { 1u << 20, false }, { (1u << 20) + 1, true }, { 64u << 20, true } };
    for (const auto &c : cases) {
        KestrovaTest::writeFile(dir.file("themes.csv"), "previous");
        KestrovaTest::writeFile(dir.file("themes.csv.gz"), KestrovaTest::gzip(std::string(c.inflated, '\0')));
        const auto result = RebrickableDownloader::gunzipFile(dir.file("themes.csv.gz"), dir.file("themes.csv"));
        EXPECT_EQ(!result, c.refused) << c.inflated;
        if (!c.refused) {
            EXPECT_EQ(std::filesystem::file_size(dir.file("themes.csv")), c.inflated);
            continue;
        }
        // The bound is recomputed from the actual compressed size, because the message states it.
        const auto bound = RebrickableDownloader::inflationBound(std::filesystem::file_size(dir.file("themes.csv.gz")));
        EXPECT_EQ(result.error().description(),
            "Invalid catalogue dump themes.csv.gz: it inflates to more than " + std::to_string(bound) + " bytes");
        EXPECT_EQ(readFile(dir.file("themes.csv")), "previous") << c.inflated;
        EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string> { "themes.csv", "themes.csv.gz" }));
    }
}

// A file on disk that is not gzip is copied as it is, whereas a downloaded body that is not gzip
// is rejected. Write errors are described by errno: ENOSPC and EDQUOT both read as a full disk,
// and others use the system's text.
TEST(GunzipTest, FileOnDiskThatIsNotGzipIsCopiedAndWriteErrorsAreNamed)
{
    TempDir dir;
    KestrovaTest::writeFile(dir.file("colors.csv.gz"), "plain,csv\r\n");
    ASSERT_TRUE(RebrickableDownloader::gunzipFile(dir.file("colors.csv.gz"), dir.file("colors.csv")));
    EXPECT_EQ(readFile(dir.file("colors.csv")), "plain,csv\r\n");

    EXPECT_EQ(Error::writeFailed("sets.csv", ENOSPC).description(), "Cannot write sets.csv: the disk is full");
    EXPECT_EQ(Error::writeFailed("sets.csv", EDQUOT).description(), "Cannot write sets.csv: the disk is full");
    EXPECT_EQ(Error::writeFailed("sets.csv", EIO).description(), "Cannot write sets.csv: Input/output error");
}

// A missing source reads as a decompression failure that names the compressed file.
TEST(GunzipTest, MissingCompressedFileNamesIt)
{
    TempDir dir;
    const auto result = RebrickableDownloader::gunzipFile(dir.file("sets.csv.gz"), dir.file("sets.csv"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().description(), "Failed to decompress sets.csv.gz");
}

} // namespace
