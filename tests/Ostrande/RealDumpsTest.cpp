// Builds the catalog from the real catalogue dumps (../shared/data/rebrickable)
// once, then checks the builder's row counts and the reader's answers against
// facts of that data. Skips when the data is absent.

#include "Ostrande/CatalogHost.h"
#include "Ostrande/RebrickableDatabase.h"
#include "Ostrande/RebrickableDatabaseBuilder.h"
#include "Ostrande/RebrickableDownloader.h"
#include "Ostrande/SQLiteConnection.h"

#include "DumpFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace Ostrande;

namespace {

// Runs one query that yields one integer on its own read-only connection, reading it the same way
// rowCount does. It gives -1 when the file cannot be opened, when the query fails or when the
// query yields no row.
std::int64_t scalar(const std::filesystem::path &catalog, const std::string &sql)
{
    auto db = SQLiteConnection::open(catalog.string(), SQLiteConnection::OpenMode::readOnly);
    if (!db)
        return -1;
    auto value = (*db)->queryOne<std::int64_t>(sql, nullptr, [](const SQLiteStatement &s) { return s.int64(0); });
    return value && *value ? **value : -1;
}

TEST(RealDumpsTest, BuildsTheWholeCatalogAndTheReaderAnswersFromIt)
{
    const auto data = KestrovaTest::sharedDataDir();
    if (!data)
        GTEST_SKIP() << "the shared catalogue dumps (../shared/data/rebrickable or KESTROVA_DATA_DIR) are absent";

    KestrovaTest::TempDir dir;
    // Each table's dump is gzipped and is inflated into the temporary folder under the name the
    // builder reads, <table>.csv. The first failure stops the test before any build starts.
    for (const auto table : RebrickableDownloader::tables) {
        const std::string name(table);
        const auto inflated = RebrickableDownloader::gunzipFile(*data / (name + ".csv.gz"), dir.file(name + ".csv"));
        ASSERT_TRUE(inflated) << inflated.error().description();
    }
    const auto catalog = dir.file("rebrickable.sqlite");
    // The builder reads the inflated CSV files from the folder and writes a single SQLite file.
    // Later checks open that file again through separate connections.
    const auto built = RebrickableDatabaseBuilder::build(dir.path(), catalog, CatalogHost::defaultHost);
    ASSERT_TRUE(built) << built.error().description();

    // Every line of the dumps passes the row parsers and no key repeats.
    const std::pair<const char *, std::int64_t> counts[] = {
        { "themes", 492 },
        { "colors", 275 },
        { "part_categories", 76 },
        { "parts", 61770 },
        { "part_relationships", 35577 },
        { "elements", 108920 },
        { "minifigs", 16663 },
        { "sets", 26452 },
        { "inventories", 45032 },
        { "inventory_parts", 1423698 },
        { "inventory_sets", 4936 },
        { "inventory_minifigs", 24894 },
    };
    // These counts are fixed facts of the shared dumps. Different data in that folder changes
    // them.
    for (const auto &[table, count] : counts)
        EXPECT_EQ(OstrandeTest::rowCount(catalog, table), count) << table;
    // Exact duplicate lines are kept; part image addresses are stored short.
    EXPECT_EQ(scalar(catalog,
                  "SELECT COUNT(*) FROM (SELECT 1 FROM inventory_parts WHERE inventory_id IN "
                  "(9985, 55399, 133114, 221035) GROUP BY inventory_id, part_num, color_id, quantity, "
                  "is_spare, img_url HAVING COUNT(*) = 2)"),
        4);
    // Full addresses never stay in inventory_parts, while empty ones stay NULL. The expected NULL
    // count again belongs to this data.
    EXPECT_EQ(scalar(catalog, "SELECT COUNT(*) FROM inventory_parts WHERE img_url LIKE 'https://%'"), 0);
    EXPECT_EQ(scalar(catalog, "SELECT COUNT(*) FROM inventory_parts WHERE img_url IS NULL"), 59493);

    // The full-text table matches what SQLite checks it against (its own index), names with apostrophes
    // included.
    EXPECT_GT(scalar(catalog, "SELECT COUNT(*) FROM sets WHERE name LIKE '%''%'"), 0);
    // Only sets_fts is given to integrity_check, so the other tables are not checked here. The two
    // full-text checks run in any case.
    EXPECT_EQ(OstrandeTest::integrityProblems(catalog, "sets_fts"), std::vector<std::string>());

    auto opened = RebrickableDatabase::open(catalog);
    ASSERT_TRUE(opened) << opened.error().description();
    const auto &db = *opened;
    // The reader's counts must agree with the row counts the builder wrote, checked above for sets
    // and parts.
    EXPECT_EQ(*db->setCount(), 26452);
    EXPECT_EQ(*db->partCount(), 61770);
    const auto mine = *db->set("21166-1");
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->name(), "The \"Abandoned\" Mine");
    EXPECT_EQ(*db->themePath(777), "Gear > Bags, Totes, & Luggage");
    EXPECT_EQ((*db->minifig("fig-014721"))->name(), " Duncan Idaho");
    EXPECT_EQ((*db->color(9999))->name(), "[No Color/Any Color]");
    EXPECT_EQ((*db->latestInventory("657-2"))->version(), 16);

    // The newest inventory of a set adds up to its piece count.
    const auto parts = *db->inventoryParts("10305-1");
    // Spare parts add nothing to the sum, so the total compares against numParts as a count of
    // non-spare pieces only.
    const auto pieces = std::accumulate(parts.begin(), parts.end(), std::int64_t { 0 },
        [](std::int64_t sum, const auto &p) { return sum + (p.isSpare() ? 0 : p.quantity()); });
    EXPECT_EQ(pieces, (*db->set("10305-1"))->numParts());
    // The reader is expected to return an inventory's parts ordered by part number.
    EXPECT_TRUE(std::is_sorted(
        parts.begin(), parts.end(), [](const auto &a, const auto &b) { return a.partNum() < b.partNum(); }));

    const auto years = *db->distinctYears();
    ASSERT_FALSE(years.empty());
    // distinctYears is expected newest first, so the front is the latest year and the back is the
    // earliest.
    EXPECT_EQ(years.front(), 2026);
    EXPECT_EQ(years.back(), 1949);
    // The search gives at most 10 sets. The test only asks that the wanted set is among them.
    const auto found = *db->searchSets("Abandoned", 10);
    EXPECT_TRUE(std::any_of(found.begin(), found.end(), [](const auto &s) { return s.setNum() == "21166-1"; }));
    EXPECT_FALSE(db->relationships("3001")->empty());
    EXPECT_FALSE(db->elements("3001")->empty());
}

} // namespace
