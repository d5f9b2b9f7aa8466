#include "Ostrande/RebrickableDatabase.h"
#include "Ostrande/CatalogDatabaseFile.h"
#include "Ostrande/CatalogHost.h"
#include "Ostrande/RebrickableDatabaseBuilder.h"
#include "Ostrande/SQLiteConnection.h"

#include "DumpFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace Ostrande;
using namespace OstrandeTest;
using RelationType = PartRelationship::RelationType;

namespace {

template <typename T> std::vector<std::string> setNumbers(const Result<std::vector<T>> &sets)
{
    std::vector<std::string> numbers;
    if (sets) {
        for (const auto &set : *sets)
            numbers.push_back(set.setNum());
    }
    return numbers;
}

class ReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeDumps(dir.path(), defaultDumps());
        const auto built = RebrickableDatabaseBuilder::build(dir.path(), catalog, CatalogHost::defaultHost);
        ASSERT_TRUE(built) << built.error().description();
        auto opened = RebrickableDatabase::open(catalog);
        ASSERT_TRUE(opened) << opened.error().description();
        db = *opened;
    }

    KestrovaTest::TempDir dir;
    std::filesystem::path catalog = dir.file("rebrickable.sqlite");
    std::shared_ptr<RebrickableDatabase> db;
};

TEST_F(ReaderTest, LooksUpSingleRecords)
{
    EXPECT_EQ(*db->set("21166-1"),
        RebrickableSet(
            "21166-1", "The \"Abandoned\" Mine", 2019, 501, 248, "https://cdn.rebrickable.com/media/sets/21166-1.jpg"));
    EXPECT_EQ(*db->set("6080-1"), RebrickableSet("6080-1", "King's Castle", 1984, 186, 410, std::nullopt));
    EXPECT_EQ(*db->set("21166"), std::nullopt);
    EXPECT_EQ(*db->part("003381"), Part("003381", "Sticker Sheet for Set 663-1", 58, "Plastic"));
    EXPECT_EQ(*db->color(-1), Color(-1, "[Unknown]", "0033B2", false));
    EXPECT_EQ(*db->color(47), Color(47, "Trans-Clear", "FCFCFC", true));
    EXPECT_EQ(*db->theme(1), Theme(1, "Technic", std::nullopt));
    EXPECT_EQ(*db->theme(777), Theme(777, "Bags, Totes, & Luggage", 501));
    EXPECT_EQ(*db->partCategory(58), PartCategory(58, "Stickers, Sheets"));
    EXPECT_EQ(*db->minifig("fig-014721"),
        Minifig("fig-014721", " Duncan Idaho", 4, "https://cdn.rebrickable.com/media/sets/fig-014721.jpg"));
    EXPECT_EQ(*db->minifig("fig-000001"), Minifig("fig-000001", "Castle Knight", 4, std::nullopt));
    EXPECT_EQ(*db->setCount(), 5);
    EXPECT_EQ(*db->partCount(), 4);
}

TEST_F(ReaderTest, ListsAndSearches)
{
    EXPECT_EQ(setNumbers(db->searchSets("", 3)), (std::vector<std::string> { "80101-1", "10305-1", "21166-1" }));
    EXPECT_EQ(setNumbers(db->searchSets("castle", 10)), (std::vector<std::string> { "10305-1", "6080-1" }));
    // "%" and "_" keep their LIKE meaning.
    EXPECT_EQ(setNumbers(db->searchSets("C_stle", 10)), (std::vector<std::string> { "10305-1", "6080-1" }));
    EXPECT_EQ(setNumbers(db->searchSets("King%Castle", 10)), std::vector<std::string> { "6080-1" });
    EXPECT_EQ(setNumbers(db->setsForTheme(1)), (std::vector<std::string> { "80101-1", "93959-OS" }));
    EXPECT_EQ(setNumbers(db->setsForYear(2019)), std::vector<std::string> { "21166-1" });
    EXPECT_EQ(*db->distinctYears(), (std::vector<std::int64_t> { 2023, 2022, 2019, 2012, 1984 }));
    EXPECT_EQ(db->searchParts("brick", 10)->size(), 1u);
    EXPECT_EQ(db->searchParts("", 2)->size(), 2u);
    EXPECT_EQ(db->searchMinifigs("duncan", 10)->size(), 1u);

    std::vector<std::string> colors;
    for (const auto &color : *db->allColors())
        colors.push_back(color.name());
    EXPECT_EQ(colors, (std::vector<std::string> { "Black", "Trans-Clear", "[Unknown]" }));
    EXPECT_EQ(db->allThemes()->front().name(), "Bags, Totes, & Luggage");
}

TEST_F(ReaderTest, InventoriesUseTheNewestVersion)
{
    EXPECT_EQ(*db->latestInventory("10305-1"), Inventory(3, 2, "10305-1"));
    EXPECT_EQ(*db->inventoryParts("10305-1"),
        (std::vector<InventoryPart> {
            InventoryPart(3, "003381", -1, 1, true, std::nullopt),
            InventoryPart(3, "3001", 0, 4, false, std::nullopt),
            InventoryPart(3, "5102c12.5", 47, 2, true, std::nullopt),
        }));
    EXPECT_EQ(*db->inventorySets("10305-1"), std::vector<InventorySet> { InventorySet(3, "21166-1", 1) });
    EXPECT_EQ(
        *db->inventoryMinifigs("10305-1"), std::vector<InventoryMinifig> { InventoryMinifig(3, "fig-000001", 2) });

    EXPECT_EQ(*db->latestInventory("80101-1"), std::nullopt);
    EXPECT_TRUE(db->inventoryParts("80101-1")->empty());
    EXPECT_TRUE(db->inventorySets("80101-1")->empty());
}

TEST_F(ReaderTest, RelationshipsAndElementsOfAPart)
{
    EXPECT_EQ(*db->relationships("3001"),
        (std::vector<PartRelationship> {
            PartRelationship(RelationType::print, "3001pr0001", "3001"),
            PartRelationship(RelationType::subPart, "3001a", "3001"),
            PartRelationship(RelationType::alternate, "3003", "3001"),
        }));
    EXPECT_EQ(*db->relationships("3003"),
        std::vector<PartRelationship> { PartRelationship(RelationType::alternate, "3003", "3001") });
    EXPECT_EQ(*db->elements("3001"),
        (std::vector<Element> { Element("300121", "3001", 5, "3001"), Element("4157610", "3001", -1, std::nullopt) }));
}

TEST_F(ReaderTest, ThemePathJoinsFromTheRoot)
{
    EXPECT_EQ(*db->themePath(188), "Castle > Lion Knights > Lion Knights 2022");
    EXPECT_EQ(*db->themePath(777), "Gear > Bags, Totes, & Luggage");
    EXPECT_EQ(*db->themePath(1), "Technic");
    EXPECT_EQ(*db->themePath(4242), "");
}

// A catalog file written by hand: what the builder never makes.
class HandMadeCatalogTest : public ::testing::Test
{
protected:
    std::shared_ptr<RebrickableDatabase> openWith(const std::string &sql)
    {
        {
            auto db = SQLiteConnection::open(path.string(), SQLiteConnection::OpenMode::create);
            EXPECT_TRUE(db);
            EXPECT_TRUE((*db)->execute(sql));
        }
        auto reader = RebrickableDatabase::open(path);
        EXPECT_TRUE(reader);
        return reader ? *reader : nullptr;
    }

    KestrovaTest::TempDir dir;
    std::filesystem::path path = dir.file("hand.sqlite");
};

TEST_F(HandMadeCatalogTest, ThemePathStopsAtACycle)
{
    auto db = openWith(CatalogDatabaseFile::tableScript()
        + "INSERT INTO themes VALUES (1, 'A', 2), (2, 'B', 1), (3, 'Self', 3), (4, 'Leaf', 1);");
    EXPECT_EQ(*db->themePath(1), "B > A");
    EXPECT_EQ(*db->themePath(3), "Self");
    EXPECT_EQ(*db->themePath(4), "B > A > Leaf");
}

TEST_F(HandMadeCatalogTest, UnknownRelationTypeReadsAsAlternate)
{
    auto db = openWith(CatalogDatabaseFile::tableScript()
        + "INSERT INTO part_relationships VALUES ('Z', 'a', 'b'), ('p', 'a', 'c'), ('M', 'a', 'd');");
    const auto relations = *db->relationships("a");
    ASSERT_EQ(relations.size(), 3u);
    EXPECT_EQ(relations[0].relType(), RelationType::alternate);
    EXPECT_EQ(relations[1].relType(), RelationType::alternate);
    EXPECT_EQ(relations[2].relType(), RelationType::mold);
}

TEST_F(HandMadeCatalogTest, CountsOfAnEmptyTableAndAMissingTable)
{
    auto empty = openWith(CatalogDatabaseFile::tableScript());
    EXPECT_EQ(*empty->setCount(), 0);
    EXPECT_TRUE(empty->distinctYears()->empty());

    std::filesystem::remove(path);
    auto bare = openWith("CREATE TABLE other (x);");
    const auto count = bare->setCount();
    ASSERT_FALSE(count);
    EXPECT_EQ(count.error().description(), "Failed to prepare statement: no such table: sets");
    EXPECT_FALSE(bare->set("1-1"));
}

TEST(ReaderOpenTest, MissingFileAndPackagedCatalog)
{
    KestrovaTest::TempDir dir;
    const auto missing = RebrickableDatabase::open(dir.file("rebrickable.sqlite"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code(), Error::Code::openFailed);

    // <prefix>/share/kestrova/rebrickable.sqlite beside this program's <prefix>/bin.
    const auto program = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(RebrickableDatabase::packagedPath(),
              program.parent_path().parent_path() / "share" / "kestrova" / "rebrickable.sqlite");
    if (std::filesystem::exists(RebrickableDatabase::packagedPath()))
        GTEST_SKIP() << "a packaged catalog is present at " << RebrickableDatabase::packagedPath();
    const auto packaged = RebrickableDatabase::openPackaged();
    ASSERT_FALSE(packaged);
    EXPECT_EQ(packaged.error().code(), Error::Code::notFound);
    const std::string text = packaged.error().description();
    EXPECT_EQ(text.rfind("Bundled rebrickable.sqlite not found. ", 0), 0u);
    EXPECT_LT(text.find("ostrande-fetch"), text.find("ostrande-build"));
}

} // namespace
