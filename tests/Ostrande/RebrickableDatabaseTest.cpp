/*
 * Checks the catalog reader against SQLite files made in two ways. ReaderTest writes the default
 * dump CSVs, builds a catalog from them with RebrickableDatabaseBuilder and opens it.
 * HandMadeCatalogTest runs raw SQL, mostly the table script of CatalogDatabaseFile plus inserted
 * rows, to reach shapes the builder does not produce, such as theme cycles, unknown relation
 * codes, a missing table or an older full-text table. Each reader call returns a Result, so the
 * tests tell apart an error, a successful empty answer and, for look-ups, a successful nullopt.
 * The remaining tests cover opening a missing or packaged file and the full-text expression built
 * from search terms.
 */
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

// Reduces a set list to its set numbers in result order. An error result gives an empty vector, so
// a failed query shows up as a mismatch against the expected numbers and is never dereferenced.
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
    // The order matters: the dumps must be on disk before the builder reads them, and the reader
    // opens the file the builder wrote. A failed ASSERT here ends the test before its body touches
    // db.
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
    // Initialised from dir, which is declared first and so is constructed first; swapping the two
    // declarations would call file() on a TempDir not yet constructed.
    std::filesystem::path catalog = dir.file("rebrickable.sqlite");
    std::shared_ptr<RebrickableDatabase> db;
};

// A key that is absent, such as "21166" without its version suffix, gives a successful nullopt,
// not an error. Optional fields left empty, like the last field of set 6080-1 or the parent of
// theme 1, also come back as nullopt. The minifig name keeps its leading space, so names are not
// trimmed.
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
    // These counts equal the rows the default dumps put in sets and parts.
    EXPECT_EQ(*db->setCount(), 5);
    EXPECT_EQ(*db->partCount(), 4);
}

TEST_F(ReaderTest, ListsAndSearches)
{
    // An empty query lists sets up to the limit, here the first 3 in the reader's order.
    EXPECT_EQ(setNumbers(db->searchSets("", 3)), (std::vector<std::string> { "80101-1", "10305-1", "21166-1" }));
    // Matching ignores case: "castle" finds "King's Castle".
    EXPECT_EQ(setNumbers(db->searchSets("castle", 10)), (std::vector<std::string> { "10305-1", "6080-1" }));
    // "%" and "_" keep their LIKE meaning.
    EXPECT_EQ(setNumbers(db->searchSets("C_stle", 10)), (std::vector<std::string> { "10305-1", "6080-1" }));
    EXPECT_EQ(setNumbers(db->searchSets("King%Castle", 10)), std::vector<std::string> { "6080-1" });
    EXPECT_EQ(setNumbers(db->setsForTheme(1)), (std::vector<std::string> { "80101-1", "93959-OS" }));
    EXPECT_EQ(setNumbers(db->setsForYear(2019)), std::vector<std::string> { "21166-1" });
    // Years come back distinct and newest first.
    EXPECT_EQ(*db->distinctYears(), (std::vector<std::int64_t> { 2023, 2022, 2019, 2012, 1984 }));
    EXPECT_EQ(db->searchParts("brick", 10)->size(), 1u);
    EXPECT_EQ(db->searchParts("", 2)->size(), 2u);
    EXPECT_EQ(db->searchMinifigs("duncan", 10)->size(), 1u);

    std::vector<std::string> colors;
    for (const auto &color : *db->allColors())
        colors.push_back(color.name());
    // Colour names come back in byte order, in which '[' sorts after the capitals.
    EXPECT_EQ(colors, (std::vector<std::string> { "Black", "Trans-Clear", "[Unknown]" }));
    EXPECT_EQ(db->allThemes()->front().name(), "Bags, Totes, & Luggage");
}

TEST_F(ReaderTest, InventoriesUseTheNewestVersion)
{
    // The inventory with the highest version is picked, here id 3 at version 2, and every part,
    // set and minifig line carries that id 3.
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

    // A set without an inventory gives nullopt and empty lists, not errors.
    EXPECT_EQ(*db->latestInventory("80101-1"), std::nullopt);
    EXPECT_TRUE(db->inventoryParts("80101-1")->empty());
    EXPECT_TRUE(db->inventorySets("80101-1")->empty());
}

TEST_F(ReaderTest, RelationshipsAndElementsOfAPart)
{
    // Rows naming the part in either position are returned: 3001 is the last field of all three
    // rows, and 3003 is found through the first field of its row.
    EXPECT_EQ(*db->relationships("3001"),
        (std::vector<PartRelationship> {
            PartRelationship(RelationType::print, "3001pr0001", "3001"),
            PartRelationship(RelationType::subPart, "3001a", "3001"),
            PartRelationship(RelationType::alternate, "3003", "3001"),
        }));
    EXPECT_EQ(*db->relationships("3003"),
        std::vector<PartRelationship> { PartRelationship(RelationType::alternate, "3003", "3001") });
    // The last field is optional: element 4157610 has none.
    EXPECT_EQ(*db->elements("3001"),
        (std::vector<Element> { Element("300121", "3001", 5, "3001"), Element("4157610", "3001", -1, std::nullopt) }));
}

TEST_F(ReaderTest, ThemePathJoinsFromTheRoot)
{
    // Names are joined from the root down with " > ". A root theme is its own path, and an unknown
    // id gives an empty string.
    EXPECT_EQ(*db->themePath(188), "Castle > Lion Knights > Lion Knights 2022");
    EXPECT_EQ(*db->themePath(777), "Gear > Bags, Totes, & Luggage");
    EXPECT_EQ(*db->themePath(1), "Technic");
    EXPECT_EQ(*db->themePath(4242), "");
}

// A catalog file written by hand: what the builder never makes.
class HandMadeCatalogTest : public ::testing::Test
{
protected:
    // The inner scope destroys the writing connection before the reader opens the file. EXPECT is
    // used instead of ASSERT because a fatal assertion needs a void function; a failed open
    // returns nullptr.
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

// Walking up stops at a theme already seen. For theme 1 the parent is 2, whose parent 1 is already
// on the path, giving "B > A". Theme 3 is its own parent, giving "Self". Theme 4 walks 4, 1, 2 and
// then meets 1 again, giving "B > A > Leaf".
TEST_F(HandMadeCatalogTest, ThemePathStopsAtACycle)
{
    auto db = openWith(CatalogDatabaseFile::tableScript()
        + "INSERT INTO themes VALUES (1, 'A', 2), (2, 'B', 1), (3, 'Self', 3), (4, 'Leaf', 1);");
    EXPECT_EQ(*db->themePath(1), "B > A");
    EXPECT_EQ(*db->themePath(3), "Self");
    EXPECT_EQ(*db->themePath(4), "B > A > Leaf");
}

// Codes are matched case-sensitively: 'Z' is unknown and lower-case 'p' also reads as alternate,
// while 'M' reads as mold. The three rows come back in the order inserted.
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
    // An existing but empty table gives a count of 0 and an empty year list.
    auto empty = openWith(CatalogDatabaseFile::tableScript());
    EXPECT_EQ(*empty->setCount(), 0);
    EXPECT_TRUE(empty->distinctYears()->empty());

    // The file is removed first so that the second catalog holds only the table other.
    std::filesystem::remove(path);
    auto bare = openWith("CREATE TABLE other (x);");
    const auto count = bare->setCount();
    ASSERT_FALSE(count);
    // The message is SQLite's own text behind a fixed prefix.
    EXPECT_EQ(count.error().description(), "Failed to prepare statement: no such table: sets");
    // Look-ups on the missing table fail as errors too, not as nullopt.
    EXPECT_FALSE(bare->set("1-1"));
}

TEST(ReaderOpenTest, MissingFileAndPackagedCatalog)
{
    KestrovaTest::TempDir dir;
    // A missing file is an open failure; the reader does not create one.
    const auto missing = RebrickableDatabase::open(dir.file("rebrickable.sqlite"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code(), Error::Code::openFailed);

    // <prefix>/share/kestrova/rebrickable.sqlite beside this program's <prefix>/bin.
    const auto program = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(RebrickableDatabase::packagedPath(),
        program.parent_path().parent_path() / "share" / "kestrova" / "rebrickable.sqlite");
    // If a packaged catalog is installed, openPackaged would succeed, so the rest of the test
    // cannot run.
    if (std::filesystem::exists(RebrickableDatabase::packagedPath()))
        GTEST_SKIP() << "a packaged catalog is present at " << RebrickableDatabase::packagedPath();
    const auto packaged = RebrickableDatabase::openPackaged();
    ASSERT_FALSE(packaged);
    EXPECT_EQ(packaged.error().code(), Error::Code::notFound);
    const std::string text = packaged.error().description();
    // The message starts with a fixed sentence and names the fetch tool before the build tool.
    EXPECT_EQ(text.rfind("Bundled rebrickable.sqlite not found. ", 0), 0u);
    EXPECT_LT(text.find("ostrande-fetch"), text.find("ostrande-build"));
}

} // namespace

// Each term becomes a column filter with a prefix star, and terms are joined by AND; an empty list
// of terms gives nullopt. A term flagged true filters on set_num alone. Terms that are not plain
// FTS5 barewords are wrapped in double quotes with inner quotes doubled, so a"b becomes "a""b".
// This covers an apostrophe, a slash, a quote and the upper-case keywords AND and NEAR. Lower-case
// and, accented letters and underscores stay bare.
TEST(ReaderFullTextExpressionTest, PrefixTermsAndQuotedPhrases)
{
    using Term = RebrickableDatabase::SearchTerm;
    struct Case
    {
        std::vector<Term> terms;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        { {}, std::nullopt },
        { { { "star", false }, { "wars", false } }, "{set_num name}: star* AND {set_num name}: wars*" },
        { { { "421", true } }, "{set_num}: 421*" },
        { { { "sián", false } }, "{set_num name}: sián*" },
        { { { "king's", false } }, "{set_num name}: \"king's\"*" },
        { { { "AND", false }, { "NEAR", false }, { "and", false } },
            "{set_num name}: \"AND\"* AND {set_num name}: \"NEAR\"* AND {set_num name}: and*" },
        { { { "a\"b", false } }, "{set_num name}: \"a\"\"b\"*" },
        { { { "snake_case", false }, { "r2/d2", false } },
            "{set_num name}: snake_case* AND {set_num name}: \"r2/d2\"*" },
    };
    // The expected text is streamed so that a failure shows which case it was.
    for (const Case &c : cases)
        EXPECT_EQ(RebrickableDatabase::fullTextExpression(c.terms), c.expected)
            << (c.expected ? *c.expected : "(none)");
}

// A file whose full-text table reads its text from sets (as built before the table became contentless)
// answers the reader's full-text searches as a file built now does.
TEST_F(HandMadeCatalogTest, FullTextSearchReadsTheEarlierFormOfTheTableToo)
{
    // Apostrophes in names are doubled inside the SQL literals.
    const std::string rows = CatalogDatabaseFile::tableScript()
        + "INSERT INTO sets VALUES ('6080-1', 'King''s Castle', 1984, 1, 673, NULL), "
          "('10305-1', 'Lion Knights'' Castle', 2022, 1, 4514, NULL), ('21166-1', 'The Mine', 2019, 1, 1, NULL);";
    // The earlier form is an external-content FTS5 table over sets, filled by an INSERT that
    // strips apostrophes from names. As a result "kings" matches "King's Castle" here just as it
    // does in the current form.
    const std::string earlier = "CREATE VIRTUAL TABLE sets_fts USING fts5(set_num, name, content='sets', "
                                "content_rowid='rowid', tokenize='unicode61 remove_diacritics 2');\n"
                                "INSERT INTO sets_fts(rowid, set_num, name) SELECT rowid, set_num, "
                                "replace(name, '''', '') FROM sets;\n";
    const std::pair<const char *, std::string> forms[] = {
        { "earlier", earlier },
        { "current", CatalogDatabaseFile::fullTextScript() },
    };
    for (const auto &[form, script] : forms) {
        SCOPED_TRACE(form);
        // Each form gets its own file, since openWith writes into path.
        path = dir.file(std::string(form) + ".sqlite");
        auto db = openWith(rows + script);
        ASSERT_TRUE(db);
        EXPECT_TRUE(*db->hasFullTextIndex());
        // The arguments are the expression, a year list, a theme-id list (nullptr for none) and a
        // limit.
        EXPECT_EQ(
            setNumbers(db->searchSetsFullText("{set_num name}: kings* AND {set_num name}: castle*", {}, nullptr, 10)),
            std::vector<std::string> { "6080-1" });
        EXPECT_EQ(setNumbers(db->searchSetsFullText("{set_num name}: knights*", { 2022 }, nullptr, 10)),
            std::vector<std::string> { "10305-1" });
        // A set_num-only prefix finds 21166-1 from 2116.
        EXPECT_EQ(setNumbers(db->searchSetsFullText("{set_num}: 2116*", {}, nullptr, 10)),
            std::vector<std::string> { "21166-1" });
    }
}

TEST_F(HandMadeCatalogTest, SearchFormsThemeTreeAndDescendants)
{
    // Ids beyond the 32-bit range are bound whole.
    const std::int64_t big = std::int64_t(1) << 40;
    auto db = openWith(CatalogDatabaseFile::tableScript()
        + "INSERT INTO themes VALUES (1, 'Town', NULL), (2, 'city', NULL), " + "(3, 'Police', 1), ("
        + std::to_string(big) + ", 'Far', 3), (5, 'Empty', NULL), (6, 'Loop', 7), (7, 'Back', 6);"
        + "INSERT INTO sets VALUES ('60246-1', 'Police Station', 2020, 3, 743, NULL), "
        + "('60215-1', 'Fire Station', 2019, 2, 509, NULL), ('6384-1', 'Police Station', 1983, " + std::to_string(big)
        + ", 393, NULL), ('10305-1', 'Lion Knights'' Castle', 2022, 1, 4514, NULL);"
        + CatalogDatabaseFile::fullTextScript());
    ASSERT_TRUE(db);
    EXPECT_TRUE(*db->hasFullTextIndex());

    // Descendants start with the theme itself. An id with no row still returns itself, and the
    // loop of 6 and 7 ends once each has been seen.
    EXPECT_EQ(*db->descendantThemeIDs(1), (std::vector<std::int64_t> { 1, 3, big }));
    EXPECT_EQ(*db->descendantThemeIDs(big), (std::vector<std::int64_t> { big }));
    EXPECT_EQ(*db->descendantThemeIDs(6), (std::vector<std::int64_t> { 6, 7 })) << "a cycle ends";
    EXPECT_EQ(*db->descendantThemeIDs(99), (std::vector<std::int64_t> { 99 }));

    // Roots are themes without a parent. Root 5 has no set in its subtree, and themes 6 and 7
    // reach no root, which leaves Town and city. Below Town sits 3, and below 3 sits big.
    const auto tree = db->themeTree();
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->size(), 2u) << "Empty and the rootless loop are dropped";
    EXPECT_EQ((*tree)[0].name, "Town") << "byte order: capitals first";
    EXPECT_EQ((*tree)[1].name, "city");
    ASSERT_EQ((*tree)[0].children.size(), 1u);
    ASSERT_EQ((*tree)[0].children[0].children.size(), 1u);
    EXPECT_EQ((*tree)[0].children[0].children[0].id, big);

    const std::vector<std::int64_t> town { 1, 3, big };
    struct Case
    {
        const char *name;
        Result<std::vector<RebrickableSet>> found;
        std::vector<std::string> expected;
    };
    // Every query runs while the array is built, before any check. The expected lists of the
    // non-full-text cases put later years first. With town as the theme filter, 60215-1 in theme 2
    // drops out; adding the year 1983 leaves only 6384-1, in theme big.
    const Case cases[] = {
        { "full text", db->searchSetsFullText("{set_num name}: station*", {}, nullptr, 10),
            { "60246-1", "60215-1", "6384-1" } },
        { "full text in a theme with a year", db->searchSetsFullText("{set_num name}: police*", { 1983 }, &town, 10),
            { "6384-1" } },
        { "full text, limit", db->searchSetsFullText("{set_num name}: station*", {}, nullptr, 1), { "60246-1" } },
        { "years", db->searchSetsOfYears({ 2019, 2022 }, nullptr, 10), { "10305-1", "60215-1" } },
        { "years in a theme", db->searchSetsOfYears({ 2019, 2022, 1983 }, &town, 10), { "10305-1", "6384-1" } },
        { "like", db->searchSetsLike("police", nullptr, 10), { "60246-1", "6384-1" } },
        { "like in a theme", db->searchSetsLike("station", &town, 10), { "60246-1", "6384-1" } },
        { "like, nothing typed", db->searchSetsLike("  ", nullptr, 2), { "10305-1", "60246-1" } },
        { "like with a year token", db->searchSetsLike("2019", nullptr, 10), { "60215-1" } },
    };
    for (const Case &c : cases) {
        // ASSERT stops at the first failing query, because its error has no set numbers to
        // compare.
        ASSERT_TRUE(c.found) << c.name << ": " << c.found.error().description();
        auto found = setNumbers(c.found);
        auto expected = c.expected;
        if (std::string(c.name).rfind("full text", 0) == 0 && expected.size() > 1) {
            std::sort(found.begin(), found.end()); // rank order among equal matches is FTS5's
            std::sort(expected.begin(), expected.end());
        }
        EXPECT_EQ(found, expected) << c.name;
    }
    // A period is not allowed in a bare FTS5 term, so this expression fails to parse.
    const auto bad = db->searchSetsFullText("{set_num name}: st.*", {}, nullptr, 10);
    EXPECT_FALSE(bad) << "an expression FTS5 cannot parse is an error, not an empty list";
}

// The records read with a set's lines are, record for record, what a look-up of each gives: a part, colour
// or category the catalog lacks is not among them, and a line without a part names category 0. Part numbers
// that JSON has to escape find their parts too.
TEST_F(HandMadeCatalogTest, InventoryRecordsAreThoseTheLookUpsFind)
{
    // Set 1000-1 has inventories 1 and 2 at versions 1 and 2, so only inventory 2's lines count;
    // 2000-1 has one inventory and 3000-1 none. Part 3003 names category 99, which is absent, part
    // 9999 is absent from parts, and colours 5 and -1 are absent. Two part numbers hold a quote
    // and a backslash, or a tab and a non-ASCII letter.
    auto db = openWith(CatalogDatabaseFile::tableScript()
        + "INSERT INTO colors VALUES (4, 'Red', 'C91A09', 0), (47, 'Trans-Clear', 'FCFCFC', 1);"
          "INSERT INTO part_categories VALUES (0, 'Unsorted'), (11, 'Bricks'), (12, 'Plates');"
          "INSERT INTO parts VALUES ('3001', 'Brick 2 x 4', 11, 'Plastic'), ('3003', 'Brick 2 x 2', 99, 'Plastic'),"
          "  ('a\"b\\c', 'Quoted', 11, 'Plastic'), ('tab' || char(9) || 'é', 'Tabbed', 11, 'Plastic');"
          "INSERT INTO inventories VALUES (1, 1, '1000-1'), (2, 2, '1000-1'), (3, 1, '2000-1');"
          "INSERT INTO inventory_parts VALUES (1, '3001', 4, 9, 0, NULL), (2, '3003', 47, 2, 1, 'b.png'),"
          "  (2, '3001', 4, 3, 0, NULL), (2, '3001', 5, 1, 0, NULL), (2, '9999', -1, 7, 0, 'https://x/y.png'),"
          "  (2, '3001', 47, 2, 0, NULL), (2, 'a\"b\\c', 4, 1, 0, NULL), (2, 'tab' || char(9) || 'é', 4, 1, 0, NULL),"
          "  (3, '3001', 4, 1, 0, NULL);");
    ASSERT_TRUE(db);
    for (const std::string setNum : { "1000-1", "2000-1", "3000-1" }) {
        SCOPED_TRACE(setNum);
        const auto records = db->inventoryRecords(setNum);
        ASSERT_TRUE(records) << records.error().description();
        // The lines are the same, in the same order, as inventoryPartsWithImages returns.
        EXPECT_EQ(records->lines, *db->inventoryPartsWithImages(setNum));
        std::unordered_map<std::string, Part> parts;
        std::unordered_map<std::int64_t, Color> colors;
        std::unordered_map<std::int64_t, PartCategory> categories;
        for (const InventoryPart &line : records->lines) {
            const auto part = *db->part(line.partNum());
            if (part)
                parts.emplace(line.partNum(), *part);
            if (const auto color = *db->color(line.colorID()))
                colors.emplace(line.colorID(), *color);
            // A line whose part is missing looks up category 0, as the records are expected to.
            if (const auto category = *db->partCategory(part ? part->partCatID() : 0))
                categories.emplace(category->id(), *category);
        }
        EXPECT_EQ(records->parts, parts);
        EXPECT_EQ(records->colors, colors);
        EXPECT_EQ(records->categories, categories);
    }
    const auto records = *db->inventoryRecords("1000-1");
    // Version 2 has seven lines. Parts 3003 and 3001 and the two escaped numbers are found but
    // 9999 is not, which makes four. Colours 4 and 47 remain. The categories are 11, from 3001 and
    // the two escaped parts, and 0, from 9999.
    EXPECT_EQ(records.lines.size(), 7u) << "the lines of version 2";
    EXPECT_EQ(records.parts.size(), 4u);
    EXPECT_EQ(records.parts.count("a\"b\\c"), 1u);
    EXPECT_EQ(records.parts.count("tab\té"), 1u);
    EXPECT_EQ(records.colors.size(), 2u) << "neither colour 5 nor -1";
    EXPECT_EQ(records.categories.size(), 2u) << "category 0 for 9999 and 11; 99 is not in the catalog";
    // A set without an inventory gives empty records, not an error.
    EXPECT_TRUE(db->inventoryRecords("3000-1")->lines.empty());
}
