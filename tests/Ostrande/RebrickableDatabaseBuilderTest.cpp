/*
 * Drives the catalog builder over small CSV dumps written into a temporary folder before each
 * test. It then reads the SQLite file the builder writes back through fresh read-only connections.
 * The fixture's build() supplies the folder and output path to Builder::build, and column<T>()
 * turns the first column of a query into a vector the tests compare against. Several tests also
 * run the download's per-table check over the same files and require the same counts or the same
 * error as the import. One test installs an SQLite hook for every new connection and removes it
 * right after its build.
 */
#include "Ostrande/RebrickableDatabaseBuilder.h"
#include "Ostrande/CatalogDatabaseFile.h"
#include "Ostrande/CatalogHost.h"
#include "Ostrande/DumpTableCheck.h"
#include "Ostrande/SQLiteConnection.h"

#include "DumpFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace Ostrande;
using namespace OstrandeTest;
using Ostrande::RebrickableDatabaseBuilder::BuildPhase;
namespace Builder = Ostrande::RebrickableDatabaseBuilder;

namespace {

// Built once from CatalogHost::defaultHost. build() uses it unless a test passes another host.
const std::string host(CatalogHost::defaultHost);

class BuilderTest : public ::testing::Test
{
protected:
    // Every test starts from the default dumps. A test that alters them writes the whole set again
    // before it builds.
    void SetUp() override { writeDumps(dir.path(), defaultDumps()); }

    // By default there is no progress callback and a stop token that is never requested.
    Result<Builder::BuildReport> build(const Builder::ProgressCallback &progress = {}, std::stop_token stop = {},
        const std::string &catalogHost = host)
    {
        return Builder::build(dir.path(), output, catalogHost, progress, stop);
    }

    // Opens a new read-only connection on each call, so it sees the file as the last build left
    // it. A failed open is recorded as a test failure and gives nullptr.
    std::shared_ptr<SQLiteConnection> openOutput()
    {
        auto db = SQLiteConnection::open(output.string(), SQLiteConnection::OpenMode::readOnly);
        EXPECT_TRUE(db);
        return db ? *db : nullptr;
    }

    // T chooses how the first column is read: std::string as text, std::optional<std::string>
    // keeping NULL as nullopt, and any other type as a 64-bit integer. A failed query is recorded
    // and gives an empty vector.
    template <typename T> std::vector<T> column(const std::string &sql)
    {
        auto rows = openOutput()->query<T>(sql, nullptr, [](const SQLiteStatement &s) {
            if constexpr (std::is_same_v<T, std::string>)
                return s.string(0);
            else if constexpr (std::is_same_v<T, std::optional<std::string>>)
                return s.optionalString(0);
            else
                return s.int64(0);
        });
        EXPECT_TRUE(rows) << sql;
        return rows ? *rows : std::vector<T> {};
    }

    // The download's check of each table (DumpTableCheck) counts its file as the import did.
    void expectTheDownloadsCheckCountsAsTheImport(const Builder::BuildReport &report)
    {
        // The report holds one entry per table in Builder::tables order, so the same index pairs a
        // report entry with its table.
        ASSERT_EQ(report.tables.size(), Builder::tables.size());
        for (std::size_t i = 0; i < Builder::tables.size(); ++i) {
            const std::string csvFile = std::string(Builder::tables[i].name) + ".csv";
            // Checks the very .csv file the build read, under the name the errors quote.
            const auto checked = DumpTableCheck::checkFile(Builder::tables[i], dir.file(csvFile), csvFile);
            ASSERT_TRUE(checked) << csvFile << ": " << checked.error().description();
            EXPECT_EQ(*checked, report.tables[i]) << csvFile;
        }
    }

    KestrovaTest::TempDir dir;
    // The tests read this file directly after each build, whatever its ".building" name suggests.
    std::filesystem::path output = dir.file("rebrickable.sqlite.building");
};

TEST_F(BuilderTest, SendsThePhasesInOrderWithTheWeightedFractions)
{
    std::vector<BuildPhase> phases;
    ASSERT_TRUE(build([&](const BuildPhase &phase) { phases.push_back(phase); }));

    // These are per-table weights in Builder::tables order, and they sum to 1128000, the divisor
    // below. Each import phase reports the share of weight finished before its table starts, so
    // the first phase reports 0.
    const double weights[] = { 700, 200, 100, 50000, 30000, 120000, 15000, 22000, 45000, 800000, 5000, 40000 };
    // There are twelve table phases, then a final import phase with an empty name at 1.0, index
    // creation, vacuuming and completion, which makes 16.
    ASSERT_EQ(phases.size(), 16u);
    double done = 0;
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(phases[i].kind, BuildPhase::Kind::importing);
        EXPECT_EQ(phases[i].tableName, Builder::tables[i].name);
        EXPECT_DOUBLE_EQ(phases[i].progress, done / 1128000.0);
        done += weights[i];
    }
    // The tables before index 4 weigh 700+200+100+50000=51000, and 51000/1128000 ≈ 0.045213.
    EXPECT_NEAR(phases[4].progress, 0.045213, 1e-6); // part_relationships
    EXPECT_EQ(phases[12], BuildPhase::importing("", 1.0));
    EXPECT_EQ(phases[13], BuildPhase::creatingIndexes());
    EXPECT_EQ(phases[14], BuildPhase::vacuuming());
    EXPECT_EQ(phases[15].kind, BuildPhase::Kind::complete);
    // The completion phase carries the size of the finished file on disk and a non-negative
    // duration.
    EXPECT_EQ(phases[15].fileSize, static_cast<std::int64_t>(std::filesystem::file_size(output)));
    EXPECT_GT(phases[15].fileSize, 0);
    EXPECT_GE(phases[15].duration, 0.0);
}

TEST_F(BuilderTest, BuildsEveryTableWithoutACallback)
{
    ASSERT_TRUE(build());
    // These are the counts the default dumps yield. Changing those dumps means changing these
    // numbers.
    const std::pair<const char *, std::int64_t> counts[] = {
        { "themes", 6 },
        { "colors", 3 },
        { "part_categories", 2 },
        { "parts", 4 },
        { "part_relationships", 3 },
        { "elements", 2 },
        { "minifigs", 2 },
        { "sets", 5 },
        { "inventories", 4 },
        { "inventory_parts", 6 },
        { "inventory_sets", 2 },
        { "inventory_minifigs", 3 },
    };
    for (const auto &[table, count] : counts)
        EXPECT_EQ(rowCount(output, table), count) << table;
    EXPECT_EQ(column<std::string>("SELECT name FROM sets WHERE set_num = '21166-1'"),
        std::vector<std::string> { "The \"Abandoned\" Mine" });
    // The leading space survives, so names are stored without trimming.
    EXPECT_EQ(column<std::string>("SELECT name FROM minifigs WHERE fig_num = 'fig-014721'"),
        std::vector<std::string> { " Duncan Idaho" });
    // An empty parent_id field is stored as NULL, not as an empty string.
    EXPECT_EQ(column<std::optional<std::string>>("SELECT parent_id FROM themes WHERE id = 1"),
        std::vector<std::optional<std::string>> { std::nullopt });
    // Boolean fields are stored as the integers 0 and 1.
    EXPECT_EQ(column<std::int64_t>("SELECT is_trans FROM colors ORDER BY id"), (std::vector<std::int64_t> { 0, 0, 1 }));
    EXPECT_EQ(column<std::int64_t>("SELECT is_spare FROM inventory_parts ORDER BY rowid"),
        (std::vector<std::int64_t> { 0, 0, 0, 1, 1, 0 }));
    // An empty design_id becomes NULL. Ordering by element_id makes the row with "3001" come
    // first.
    EXPECT_EQ(column<std::optional<std::string>>("SELECT design_id FROM elements ORDER BY element_id"),
        (std::vector<std::optional<std::string>> { "3001", std::nullopt }));
}

TEST_F(BuilderTest, FileHasTheSchemaVersionIndexesAndFullTextTable)
{
    ASSERT_TRUE(build());
    // The schema version the file carries is read back from user_version.
    EXPECT_EQ(column<std::int64_t>("PRAGMA user_version"), std::vector<std::int64_t> { 4 });
    // Compact without a VACUUM: the build leaves no unused page behind.
    EXPECT_EQ(column<std::int64_t>("PRAGMA freelist_count"), std::vector<std::int64_t> { 0 });
    EXPECT_EQ(column<std::int64_t>("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'sets_fts'"),
        std::vector<std::int64_t> { 1 });
    // The test expects sixteen indexes named with the idx_ prefix.
    EXPECT_EQ(column<std::int64_t>("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%'"),
        std::vector<std::int64_t> { 16 });
    // The build leaves the default rollback journal mode and no journal file behind.
    EXPECT_EQ(column<std::string>("PRAGMA journal_mode"), std::vector<std::string> { "delete" });
    EXPECT_FALSE(std::filesystem::exists(output.string() + "-journal"));
    // Case-insensitive, accents ignored, column filter as the application's search uses it.
    EXPECT_EQ(column<std::string>("SELECT s.set_num FROM sets_fts JOIN sets s ON s.rowid = sets_fts.rowid "
                                  "WHERE sets_fts MATCH '{set_num name}: pokemon*' ORDER BY rank"),
        std::vector<std::string> { "80101-1" });
    EXPECT_EQ(column<std::string>("SELECT s.set_num FROM sets_fts JOIN sets s ON s.rowid = sets_fts.rowid "
                                  "WHERE sets_fts MATCH 'abandoned'"),
        std::vector<std::string> { "21166-1" });
}

// The index holds names without apostrophes, so "King's" is the one word "kings"; sets keeps the name, and
// the file's checks pass.
TEST_F(BuilderTest, FullTextIndexDropsApostrophesFromNames)
{
    auto dumps = defaultDumps();
    // This appends set 7946-1, whose name differs from 6080-1's only in the bytes between "King"
    // and "s". Both names must index as the one word "kings".
    dumps["sets"] += "7946-1,King\xE2\x80\x99s Castle,2010,186,933,\r\n";
    writeDumps(dir.path(), dumps);
    ASSERT_TRUE(build());
    const auto matching = [&](const std::string &expression) {
        return column<std::string>("SELECT s.set_num FROM sets_fts JOIN sets s ON s.rowid = sets_fts.rowid "
                                   "WHERE sets_fts MATCH '"
            + expression + "' ORDER BY s.set_num");
    };
    // Both sets match both prefixes, which shows that neither apostrophe form split "kings" into
    // two words.
    EXPECT_EQ(matching("{set_num name}: kings* AND {set_num name}: castle*"),
        (std::vector<std::string> { "6080-1", "7946-1" }));
    EXPECT_EQ(matching("{set_num name}: knights*"), std::vector<std::string> { "10305-1" });
    EXPECT_TRUE(matching("{name}: s").empty()) << "no word is left over from the apostrophe";
    // The stored names keep their original bytes, so only the index drops the apostrophes.
    EXPECT_EQ(column<std::string>("SELECT name FROM sets WHERE set_num IN ('6080-1', '7946-1') ORDER BY set_num"),
        (std::vector<std::string> { "King's Castle", "King\xE2\x80\x99s Castle" }));
    // The file is consistent with itself: the full-text checks find the index as it was built.
    EXPECT_EQ(OstrandeTest::integrityProblems(output), std::vector<std::string>());
}

TEST_F(BuilderTest, FirstRowOfAKeyWinsAndTablesWithoutKeyKeepEqualRows)
{
    auto dumps = defaultDumps();
    // Each of the first four appended lines repeats a key already in the default dumps. The
    // expectations below show the first row's values kept.
    dumps["sets"] += "21166-1,Second Mine,2000,1,1,https://example.com/other.jpg\r\n";
    dumps["elements"] += "300121,3003,0,\r\n";
    dumps["themes"] += "1,Technic Again,501\r\n";
    dumps["parts"] += "3001,Brick 2 x 4 (again),11,Rubber\r\n";
    // inventory_parts has no key, so this equal row is stored again and inventory 4 ends with two
    // rows.
    dumps["inventory_parts"] += "4,3001,0,3,f,\r\n";
    // inventory_minifigs has no key either, so its count goes from the default 3 to 4.
    dumps["inventory_minifigs"] += "1,fig-014721,1\r\n";
    writeDumps(dir.path(), dumps);
    ASSERT_TRUE(build());

    EXPECT_EQ(column<std::string>("SELECT name || '|' || year || '|' || theme_id || '|' || num_parts || '|' || img_url "
                                  "FROM sets WHERE set_num = '21166-1'"),
        std::vector<std::string> {
            "The \"Abandoned\" Mine|2019|501|248|https://cdn.rebrickable.com/media/sets/21166-1.jpg" });
    EXPECT_EQ(column<std::string>("SELECT part_num FROM elements WHERE element_id = '300121'"),
        std::vector<std::string> { "3001" });
    EXPECT_EQ(column<std::string>("SELECT name FROM themes WHERE id = 1"), std::vector<std::string> { "Technic" });
    EXPECT_EQ(column<std::string>("SELECT part_material FROM parts WHERE part_num = '3001'"),
        std::vector<std::string> { "Plastic" });
    EXPECT_EQ(column<std::int64_t>("SELECT COUNT(*) FROM inventory_parts WHERE inventory_id = 4"),
        std::vector<std::int64_t> { 2 });
    EXPECT_EQ(rowCount(output, "inventory_minifigs"), 4);
}

TEST_F(BuilderTest, RowsThatTheRowParsersDropAreNotStoredButCounted)
{
    auto dumps = defaultDumps();
    // Four of eight rows unreadable: exactly half, which still builds.
    dumps["part_relationships"] += "p,a,b\r\nX,a,b\r\nR,only-two\r\n,a,b\r\nM,3001b,3001\r\n";
    // The bad year and the empty line are both unreadable, and the repeated 21166-1 is refused.
    // That gives 5+3=8 rows with 5 stored.
    dumps["sets"] += "1-1,Bad Year,19x9,1,1,\r\n\r\n21166-1,Repeated Key,2019,1,1,\r\n";
    // This line has one field too few, so it counts as unreadable.
    dumps["inventory_parts"] += "1,3001,5,2,False\r\n";
    dumps["elements"] += "300121,3003,0,\r\n"; // a repeated key under INSERT OR IGNORE
    writeDumps(dir.path(), dumps);
    const auto report = build();
    ASSERT_TRUE(report) << report.error().description();
    EXPECT_EQ(rowCount(output, "part_relationships"), 4);
    EXPECT_EQ(rowCount(output, "sets"), 5);
    EXPECT_EQ(rowCount(output, "inventory_parts"), 6);

    ASSERT_EQ(report->tables.size(), Builder::tables.size());
    for (std::size_t i = 0; i < Builder::tables.size(); ++i)
        EXPECT_EQ(report->tables[i].table, Builder::tables[i].name);
    // Gives (rows, unreadable, refused) for a table by name, or three -1 values when the report
    // has no entry for it.
    const auto counts = [&](std::string_view table) {
        for (const auto &t : report->tables) {
            if (t.table == table)
                return std::make_tuple(t.rows, t.unreadable, t.refused);
        }
        return std::make_tuple(std::int64_t(-1), std::int64_t(-1), std::int64_t(-1));
    };
    // rows counts every line read, stored, unreadable or refused alike. For example, sets has 5
    // stored + 2 unreadable + 1 refused = 8.
    EXPECT_EQ(counts("part_relationships"), std::make_tuple(8, 4, 0));
    EXPECT_EQ(counts("sets"), std::make_tuple(8, 2, 1));
    EXPECT_EQ(counts("inventory_parts"), std::make_tuple(7, 1, 0));
    EXPECT_EQ(counts("elements"), std::make_tuple(3, 0, 1));
    EXPECT_EQ(counts("themes"), std::make_tuple(6, 0, 0));

    expectTheDownloadsCheckCountsAsTheImport(*report);
}

// Integer keys compare as numbers ("+1" repeats "1"), text keys as exact bytes;
// the download's check refuses the same rows as the import.
TEST_F(BuilderTest, TheDownloadsCheckRefusesTheRowsThatTheImportRefuses)
{
    auto dumps = defaultDumps();
    // "+1" and "01" both equal the integer key 1, so both are refused.
    dumps["themes"] += "+1,Technic Again,\r\n01,Technic Once More,\r\n";
    dumps["parts"] += "3001 ,Brick with a blank,11,Plastic\r\n3001,Brick 2 x 4 (again),11,Plastic\r\n";
    dumps["inventories"] += "1,2,6080-1\r\n";
    writeDumps(dir.path(), dumps);
    const auto report = build();
    ASSERT_TRUE(report) << report.error().description();
    // Entry 0 is themes and entry 3 is parts. "3001 " with its trailing blank is a different text
    // key and is stored, while the second "3001" is refused, which gives 1.
    ASSERT_EQ(report->tables[0].refused, 2);
    ASSERT_EQ(report->tables[3].refused, 1);
    expectTheDownloadsCheckCountsAsTheImport(*report);
}

// Dumps that are not what they claim fail the build at their table, naming the
// file and what is wrong; the tables before it are complete.
TEST_F(BuilderTest, DumpsThatAreNotWhatTheyClaimFailTheirTable)
{
    const std::string setsHeader = "set_num,name,year,theme_id,num_parts,img_url";
    const std::string setLine = "10305-1,Lion Knights' Castle,2022,188,4514,\r\n";
    // In these cases, "more than half" fails at 2 of 3 rows, while the earlier test showed that
    // exactly half still builds. Extra columns after the expected ones, a byte-order mark and
    // quoted header names are all accepted.
    const struct
    {
        const char *name;
        std::string csv; // the whole sets.csv
        std::string reason; // empty: the build succeeds
    } cases[] = {
        { "reordered header", "set_num,year,name,theme_id,num_parts,img_url\r\n" + setLine,
            "its header names the columns \"set_num,year,name,theme_id,num_parts,img_url\", not \"" + setsHeader
                + "\"" },
        { "inserted column", "set_num,name,year,theme_id,num_parts,num_figs,img_url\r\n" + setLine,
            "its header names the columns \"set_num,name,year,theme_id,num_parts,num_figs,img_url\", not \""
                + setsHeader + "\"" },
        { "missing last column", "set_num,name,year,theme_id,num_parts\r\n" + setLine,
            "its header names the columns \"set_num,name,year,theme_id,num_parts\", not \"" + setsHeader + "\"" },
        { "header of another table", "id,name,parent_id\r\n1,Technic,\r\n",
            "its header names the columns \"id,name,parent_id\", not \"" + setsHeader + "\"" },
        { "empty file", "", "the file is empty" },
        { "header only", setsHeader + "\r\n", "it holds no rows" },
        { "open quote swallows the rest", setsHeader + "\r\n" + setLine + "1-1,\"Stray quote,2000,1,1,\r\n" + setLine,
            "a quoted field is still open at the end of the file" },
        { "more than half unreadable", setsHeader + "\r\n" + setLine + "a,b,c,d,e,f\r\nx,y\r\n",
            "2 of its 3 rows could not be imported" },
        { "more than half with repeated keys", setsHeader + "\r\n" + setLine + setLine + setLine,
            "2 of its 3 rows could not be imported" },
        { "extra trailing column", setsHeader + ",num_figs\r\n" + "10305-1,Castle,2022,188,4514,,3\r\n", "" },
        { "byte-order mark", "\xEF\xBB\xBF" + setsHeader + "\r\n" + setLine, "" },
        { "quoted header names", "\"set_num\",name,year,theme_id,num_parts,img_url\r\n" + setLine, "" },
    };
    // Each case overwrites only sets.csv and builds again over the same output file.
    for (const auto &c : cases) {
        KestrovaTest::writeFile(dir.file("sets.csv"), c.csv);
        const auto result = build();
        // The download's check of a table gives the same verdict.
        const auto checked = DumpTableCheck::checkFile(Builder::tables[7], dir.file("sets.csv"), "sets.csv");
        if (c.reason.empty()) {
            EXPECT_TRUE(result) << c.name << ": " << result.error().description();
            EXPECT_TRUE(checked) << c.name << ": " << checked.error().description();
            EXPECT_EQ(rowCount(output, "sets"), 1) << c.name;
            continue;
        }
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error().code(), Error::Code::invalidDump) << c.name;
        EXPECT_EQ(result.error().description(), "Invalid catalogue dump sets.csv: " + c.reason) << c.name;
        ASSERT_FALSE(checked) << c.name;
        // The errors must be equal in full, code and message alike, not just similar.
        EXPECT_EQ(checked.error(), result.error()) << c.name;
        // The build stops at sets, and minifigs is finished by then with its default two rows.
        EXPECT_EQ(rowCount(output, "minifigs"), 2) << c.name; // the tables before it are complete
    }
}

TEST_F(BuilderTest, PartImageAddressesLoseTheExactPrefixOnly)
{
    // This is the prefix for the default host. Only an address that starts with it exactly, same
    // scheme and same letter case, loses it.
    const std::string prefix = "https://cdn.rebrickable.com/media/parts/";
    const struct
    {
        std::string address;
        std::optional<std::string> stored;
    } cases[] = {
        { prefix + "elements/300121.jpg", "elements/300121.jpg" },
        { prefix + "ldraw/0/3001.png", "ldraw/0/3001.png" },
        { "http://cdn.rebrickable.com/media/parts/elements/1.jpg",
            "http://cdn.rebrickable.com/media/parts/elements/1.jpg" },
        { "https://CDN.rebrickable.com/media/parts/elements/1.jpg",
            "https://CDN.rebrickable.com/media/parts/elements/1.jpg" },
        { "https://cdn.rebrickable.com/media/sets/1.jpg", "https://cdn.rebrickable.com/media/sets/1.jpg" },
        { "elements/1.jpg", "elements/1.jpg" },
        { "", std::nullopt },
    };
    std::string lines;
    // Every case goes into one inventory, so the rowid order below follows the case order.
    for (const auto &c : cases)
        lines += "9,3001,0,1,False," + c.address + "\r\n";
    auto dumps = defaultDumps();
    dumps["inventory_parts"] = lines;
    writeDumps(dir.path(), dumps);
    ASSERT_TRUE(build());

    const auto stored = column<std::optional<std::string>>("SELECT img_url FROM inventory_parts ORDER BY rowid");
    ASSERT_EQ(stored.size(), std::size(cases));
    for (std::size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(stored[i], cases[i].stored) << cases[i].address;
        // Resolving a stored value with the prefix must give back the original address, whether or
        // not the address was shortened.
        if (stored[i] && cases[i].address.starts_with("http")) {
            EXPECT_EQ(CatalogDatabaseFile::resolvedPartImageURL(*stored[i], prefix), cases[i].address);
        }
    }
}

TEST_F(BuilderTest, PartImagePrefixFollowsTheCatalogHost)
{
    auto dumps = defaultDumps();
    dumps["inventory_parts"] = "9,3001,0,1,False,https://127.0.0.1:8443/media/parts/a.jpg\r\n"
                               "9,3001,0,1,False,https://cdn.rebrickable.com/media/parts/b.jpg\r\n";
    writeDumps(dir.path(), dumps);
    ASSERT_TRUE(build({}, {}, "127.0.0.1:8443"));
    EXPECT_EQ(column<std::string>("SELECT img_url FROM inventory_parts ORDER BY rowid"),
        (std::vector<std::string> { "a.jpg", "https://cdn.rebrickable.com/media/parts/b.jpg" }));
}

TEST_F(BuilderTest, CancellationIsSeenAtTheNextCheckOnly)
{
    // Stop is requested while the callback reports `atPhase`; the table under way
    // finishes, and the build fails at the next of its thirteen checks.
    for (std::size_t stopAt = 0; stopAt < Builder::tables.size(); ++stopAt) {
        std::stop_source stop;
        std::vector<BuildPhase> phases;
        const auto result = build(
            [&](const BuildPhase &phase) {
                phases.push_back(phase);
                // Stop is requested while the table at stopAt is reported as starting. That table
                // still imports completely.
                if (phase.tableName == Builder::tables[stopAt].name)
                    stop.request_stop();
            },
            stop.get_token());
        ASSERT_FALSE(result) << stopAt;
        EXPECT_EQ(result.error().code(), Error::Code::cancelled);
        // The test sees stopAt+1 table phases. When the last table (11) is the one stopped, the
        // closing import phase is also sent before the check fails, making 13.
        EXPECT_EQ(phases.size(), stopAt + 1 + (stopAt + 1 == Builder::tables.size() ? 1 : 0)) << stopAt;
        for (std::size_t i = 0; i < Builder::tables.size(); ++i) {
            const std::string table(Builder::tables[i].name);
            // Tables up to stopAt hold rows and later ones hold none, or cannot be counted at all,
            // which also fails the > 0 test.
            EXPECT_EQ(rowCount(output, table) > 0, i <= stopAt) << "stop at " << stopAt << ", " << table;
        }
    }
}

TEST_F(BuilderTest, CancellationBeforeTheStartOrAfterTheImportAndNotDuringIndexes)
{
    std::stop_source stopped;
    // A stop requested before the build starts fails it before any phase is reported.
    stopped.request_stop();
    int calls = 0;
    const auto early = build([&](const BuildPhase &) { ++calls; }, stopped.get_token());
    ASSERT_FALSE(early);
    EXPECT_EQ(early.error().code(), Error::Code::cancelled);
    EXPECT_EQ(calls, 0);

    const auto stopOn = [&](BuildPhase::Kind kind, const std::string &table) {
        std::stop_source stop;
        std::vector<BuildPhase::Kind> seen;
        const auto result = build(
            [&](const BuildPhase &phase) {
                seen.push_back(phase.kind);
                if (phase.kind == kind && phase.tableName == table)
                    stop.request_stop();
            },
            stop.get_token());
        // The pair is whether the build succeeded and the kind of the last phase reported.
        return std::make_pair(result.has_value(), seen.back());
    };
    EXPECT_EQ(stopOn(BuildPhase::Kind::importing, ""), std::make_pair(false, BuildPhase::Kind::importing));
    // Stops requested during index creation or vacuuming are not seen, and the build still
    // completes.
    EXPECT_EQ(stopOn(BuildPhase::Kind::creatingIndexes, ""), std::make_pair(true, BuildPhase::Kind::complete));
    EXPECT_EQ(stopOn(BuildPhase::Kind::vacuuming, ""), std::make_pair(true, BuildPhase::Kind::complete));
}

TEST_F(BuilderTest, ReplacesAnExistingFile)
{
    // The output path already holds bytes that are not a database. The build must replace them
    // rather than fail on them.
    KestrovaTest::writeFile(output, "not a database, and long enough to look like one.......................");
    ASSERT_TRUE(build());
    EXPECT_EQ(rowCount(output, "sets"), 5);

    // A second build over a finished catalog gives the same counts, not doubled rows.
    ASSERT_TRUE(build()); // over a finished catalog
    EXPECT_EQ(rowCount(output, "sets"), 5);
}

TEST_F(BuilderTest, MissingDumpFailsWhenItsTableIsReached)
{
    // Only the dump for sets goes missing. The build reports sets as started, then fails reading
    // it.
    std::filesystem::remove(dir.file("sets.csv"));
    std::vector<std::string> started;
    const auto result = build([&](const BuildPhase &phase) { started.push_back(phase.tableName); });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code(), Error::Code::fileError);
    EXPECT_EQ(
        result.error().description(), "Cannot read " + dir.file("sets.csv").string() + ": No such file or directory");
    EXPECT_EQ(started.back(), "sets");
    EXPECT_EQ(rowCount(output, "minifigs"), 2); // the seven tables before it are complete
    EXPECT_EQ(rowCount(output, "parts"), 4);
}

TEST_F(BuilderTest, InvalidUtf8FailsTheBuild)
{
    auto dumps = defaultDumps();
    // The appended name holds a byte pair that is not valid UTF-8.
    dumps["parts"] += "9999,Bad \xC3\x28 name,11,Plastic\r\n";
    writeDumps(dir.path(), dumps);
    const auto result = build();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().description(),
        "Cannot read " + dir.file("parts.csv").string() + ": the file is not valid UTF-8 text");
}

TEST_F(BuilderTest, MissingOutputFolderFailsToOpen)
{
    // The folder does not exist, so opening the output fails with openFailed.
    output = dir.file("no-such-folder") / "rebrickable.sqlite";
    const auto result = build();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code(), Error::Code::openFailed);
}

// Every new connection gets a tiny page limit: a full disk, seen by the builder's inserts.
int limitPages(sqlite3 *db, char **, const sqlite3_api_routines *)
{
    // This caps each database at 24 pages, so inserts fail once the file reaches that size. The
    // hook returns SQLITE_OK so the connection still opens.
    sqlite3_exec(db, "PRAGMA max_page_count = 24", nullptr, nullptr, nullptr);
    return SQLITE_OK;
}

TEST_F(BuilderTest, FullDiskFailsTheBuildInsteadOfDroppingRows)
{
    auto dumps = defaultDumps();
    // 3000 extra parts are far more than 24 pages hold, so the limit is reached while importing
    // parts.
    for (int i = 0; i < 3000; ++i)
        dumps["parts"] += "p" + std::to_string(i) + ",A part with a name long enough to fill pages,11,Plastic\r\n";
    writeDumps(dir.path(), dumps);

    // An automatic extension runs for every connection opened afterwards in the process. It is
    // reset before any assertion, so a failing ASSERT cannot leave it active for later tests.
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(limitPages));
    const auto result = build();
    sqlite3_reset_auto_extension();

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code(), Error::Code::executeFailed);
    // A full disk is not a constraint violation, so it fails the build instead of counting as a
    // refused row.
    EXPECT_FALSE(result.error().isConstraintViolation());
    EXPECT_EQ(result.error().description(), "SQL execution failed: database or disk is full (importing parts.csv)");
}

} // namespace
