/*
 * Exercises RebrickableCatalog against small SQLite files written by makeCatalogFile. It covers
 * opening and probing the version and full-text support, single-row look-ups and inventory reads.
 * It also covers the theme tree, its flat listing and cycle-safe theme walks, FTS5 query building,
 * set search through full text, years or LIKE, and swapping the shared catalog while reader
 * threads use it. Fixture tests open kSmallCatalogRows from a fresh temporary folder each time.
 * Other tests write their own file with different rows, no full-text table or an older user
 * version.
 */
#include "Services/Catalog/RebrickableCatalog.h"
#include "CatalogFixture.h"
#include "Foundation/Settings.h"
#include "QtPrinters.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using Kestrova::RebrickableCatalog;
using namespace KestrovaTest;

namespace {

QString qpath(const std::filesystem::path &p)
{
    return QString::fromStdString(p.string());
}

// Keeps only the set numbers, in result order, so a search can be compared against a plain list.
std::vector<QString> setNumbers(const std::vector<RebrickableCatalog::CatalogSetResult> &sets)
{
    std::vector<QString> numbers;
    for (const auto &s : sets)
        numbers.push_back(s.setNum);
    return numbers;
}

const QString kImageHost = QStringLiteral("img.test:8443");

class RebrickableCatalogTest : public ::testing::Test
{
protected:
    // Each test gets its own temporary folder and a freshly written file, so no test sees another
    // test's rows.
    void SetUp() override
    {
        catalog = RebrickableCatalog::open(qpath(makeCatalogFile(dir.path(), kSmallCatalogRows)));
        ASSERT_TRUE(catalog);
    }

    TempDir dir;
    std::shared_ptr<RebrickableCatalog> catalog;
};

// A file written with user version 0 and no full-text table must report both. A missing path must
// fail with the given message and leave no file behind.
TEST_F(RebrickableCatalogTest, OpensReadOnlyAndProbesVersionAndFullText)
{
    EXPECT_EQ(catalog->schemaVersion(), Ostrande::CatalogDatabaseFile::userVersion);
    EXPECT_TRUE(catalog->hasFTS());

    TempDir other;
    auto plain = RebrickableCatalog::open(qpath(makeCatalogFile(other.path(), "", false, 0)));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->schemaVersion(), 0);
    EXPECT_FALSE(plain->hasFTS());

    QString error;
    EXPECT_FALSE(RebrickableCatalog::open(qpath(other.file("missing.sqlite")), &error));
    EXPECT_EQ(error, QStringLiteral("Failed to open database"));
    EXPECT_FALSE(std::filesystem::exists(other.file("missing.sqlite"))) << "opening never creates a file";
}

// Theme 1 has a NULL parent, which is read as nullopt. An unknown theme, set or category 12 comes
// back empty rather than throwing. countSets must see all eleven rows.
TEST_F(RebrickableCatalogTest, LookupsReadRowsAndMissAsNone)
{
    const auto theme = catalog->lookupTheme(3);
    ASSERT_TRUE(theme);
    EXPECT_EQ(theme->name, QStringLiteral("Police"));
    EXPECT_EQ(theme->parentID, 2);
    EXPECT_EQ(catalog->lookupTheme(1)->parentID, std::nullopt);
    EXPECT_FALSE(catalog->lookupTheme(12345));

    EXPECT_EQ(catalog->lookupColor(47), (RebrickableCatalog::CatalogColorResult { 47, "Trans-Clear", "FCFCFC", true }));
    EXPECT_EQ(catalog->lookupPart("3003"), (RebrickableCatalog::CatalogPartResult { "3003", "Brick 2 x 2", 11 }));
    EXPECT_EQ(catalog->lookupCategoryName(11), QStringLiteral("Bricks"));
    EXPECT_FALSE(catalog->lookupCategoryName(12));

    const auto set = catalog->lookupSet("42115-1");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->name, QStringLiteral("Lamborghini Sián FKP 37"));
    EXPECT_EQ(set->year, 2020);
    EXPECT_EQ(set->numParts, 3696);
    EXPECT_EQ(set->imgURL, QStringLiteral("https://cdn.example/media/sets/42115-1.jpg"));
    EXPECT_EQ(catalog->lookupSet("60246-1")->imgURL, std::nullopt);
    EXPECT_FALSE(catalog->lookupSet("99999-1"));
    EXPECT_EQ(catalog->countSets(), 11);
}

// Ids are bound and read as 64-bit integers: an id beyond the 32-bit range finds its row, whole, and is never
// cut to a smaller id that may name another row.
TEST_F(RebrickableCatalogTest, IdsBeyondThirtyTwoBitsFindTheirRows)
{
    // The id is 2^40 + 3 = 1099511627779. Cut to 32 bits it becomes 3, which is Police, so a
    // truncating bind would return Police instead of Wide.
    const qint64 wide = (qint64(1) << 40) + 3; // its low 32 bits name the theme "Police"
    TempDir other;
    auto widened = RebrickableCatalog::open(qpath(makeCatalogFile(other.path(),
        std::string(kSmallCatalogRows) + "INSERT INTO themes VALUES (" + std::to_string(wide) + ", 'Wide', 2);"
            + "INSERT INTO colors VALUES (" + std::to_string(wide) + ", 'Wide Red', 'FF0000', 0);")));
    ASSERT_TRUE(widened);
    const auto theme = widened->lookupTheme(wide);
    ASSERT_TRUE(theme);
    EXPECT_EQ(theme->id, wide);
    EXPECT_EQ(theme->name, QStringLiteral("Wide"));
    EXPECT_EQ(theme->parentID, 2);
    const auto color = widened->lookupColor(wide);
    ASSERT_TRUE(color);
    EXPECT_EQ(color->id, wide);
    EXPECT_EQ(color->name, QStringLiteral("Wide Red"));
    // The low 32 bits of wide + 1 are 4, which is Fire, so this miss shows there is no fallback to
    // a truncated id.
    EXPECT_FALSE(widened->lookupTheme(wide + 1));
}

TEST_F(RebrickableCatalogTest, InventoryTakesTheHighestVersionAndRestoresImagePrefix)
{
    const auto lines = catalog->fetchInventoryParts("60246-1", kImageHost);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].partNum, QStringLiteral("3001"));
    EXPECT_EQ(lines[0].imgURL, QStringLiteral("https://other.example/3001.png"));
    EXPECT_TRUE(lines[0].isSpare);
    EXPECT_EQ(lines[1].partNum, QStringLiteral("3001"));
    EXPECT_EQ(lines[1].imgURL, std::nullopt);
    EXPECT_EQ(lines[2].partNum, QStringLiteral("3003"));
    EXPECT_EQ(lines[2].imgURL, QStringLiteral("https://img.test:8443/media/parts/3003.jpg"));
    EXPECT_EQ(lines[2].quantity, 4);

    EXPECT_EQ(catalog->fetchInventoryParts("75192-1", kImageHost)[0].imgURL,
        QStringLiteral("https://img.test:8443/media/parts/elements/300126.jpg"));
    // A set with no inventory yields an empty list rather than an error.
    EXPECT_TRUE(catalog->fetchInventoryParts("12345-1", kImageHost).empty());
}

// Each line read with its part, colour and category carries what the inventory and the look-ups give for it,
// also for a part, colour or category the catalog lacks, and with its picture address completed (or not, for
// a host that is not valid).
TEST_F(RebrickableCatalogTest, InventoryLinesCarryWhatTheirLookUpsGive)
{
    // Adds three awkward lines: part 3070 in category 12, which has no row; part 9999, absent from
    // parts, in colour -1; and a line in colour 5, which has no colours row.
    TempDir other;
    auto odd = RebrickableCatalog::open(qpath(makeCatalogFile(other.path(),
        std::string(kSmallCatalogRows)
            + "INSERT INTO parts VALUES ('3070', 'Tile 1 x 1', 12, 'Plastic');"
              "INSERT INTO inventory_parts VALUES (101, '9999', -1, 3, 0, NULL), (101, '3070', 47, 1, 0, NULL),"
              "  (101, '3001', 5, 1, 0, NULL);")));
    ASSERT_TRUE(odd);
    for (const QString &host : { kImageHost, QStringLiteral("not a host") }) {
        // Each line is checked against separate look-ups of its part, colour and category.
        // Category id 0 is used when the part is missing, so fetchInventoryLines must agree with
        // those look-ups field by field.
        for (const QString &setNum : { QStringLiteral("60246-1"), QStringLiteral("75192-1") }) {
            SCOPED_TRACE((setNum + QLatin1Char(' ') + host).toStdString());
            const auto parts = odd->fetchInventoryParts(setNum, host);
            const auto lines = odd->fetchInventoryLines(setNum, host);
            ASSERT_EQ(lines.size(), parts.size());
            for (size_t i = 0; i < parts.size(); ++i) {
                const auto part = odd->lookupPart(parts[i].partNum);
                EXPECT_EQ(lines[i],
                    (RebrickableCatalog::CatalogInventoryLineResult { parts[i], part,
                        odd->lookupColor(parts[i].colorID), odd->lookupCategoryName(part ? part->partCatID : 0) }));
            }
        }
    }
    // Version 2 of 60246-1 held three lines and three more were added, so 3 + 3 = 6.
    EXPECT_EQ(odd->fetchInventoryLines(QStringLiteral("60246-1"), kImageHost).size(), 6u);
    EXPECT_TRUE(odd->fetchInventoryLines(QStringLiteral("12345-1"), kImageHost).empty());
}

// Roots sort by byte value, so the lower-case "city" comes after every capitalized name.
TEST_F(RebrickableCatalogTest, ThemeTreeKeepsByteOrderAndDropsEmptyBranches)
{
    const auto tree = catalog->fetchThemeTree();
    std::vector<QString> roots;
    for (const auto &node : tree)
        roots.push_back(node.name);
    // "Empty Root" has no sets and no children; "Orphan" hangs from a missing parent.
    EXPECT_EQ(roots, (std::vector<QString> { "Castle", "Star Wars", "Technic", "city" }));
    // By that order, index 3 is city. Both of its children, Fire and Police, hold sets.
    const auto &city = tree[3];
    ASSERT_EQ(city.children.size(), 2u);
    EXPECT_EQ(city.children[0].name, QStringLiteral("Fire"));
    EXPECT_EQ(city.children[1].name, QStringLiteral("Police"));
}

// Unlike the tree, these paths compare without case, so "city > …" falls between Castle and Star
// Wars. A theme appears only if it holds sets itself: Castle and Star Wars appear for their own
// sets.
TEST_F(RebrickableCatalogTest, FlatThemesListThemesWithSetsByCaseInsensitivePath)
{
    const auto flat = catalog->fetchFlatThemes();
    std::vector<QString> paths;
    for (const auto &t : flat)
        paths.push_back(t.path);
    EXPECT_EQ(paths,
        (std::vector<QString> { "Castle", "Castle > Lion Knights", "city > Fire", "city > Police", "Star Wars",
            "Star Wars > Ultimate Collector Series", "Technic" }));
    // Technic's own sets are 42115-1 (2020), 606-1 (1985) and 8880-1 (1994). That makes three
    // sets, from 1985 to 2020.
    const auto technic = std::find_if(flat.begin(), flat.end(), [](const auto &t) { return t.id == 1; });
    ASSERT_NE(technic, flat.end());
    EXPECT_EQ(technic->setCount, 3);
    EXPECT_EQ(technic->minYear, 1985);
    EXPECT_EQ(technic->maxYear, 2020);
}

// Paths join ancestor names with " > ", and an unknown id gives an empty path. descendantThemeIDs
// starts with the id it was given, even 777, which has no row, then adds the children: 2 gives 2,
// 3, 4.
TEST_F(RebrickableCatalogTest, ThemePathsAndDescendants)
{
    EXPECT_EQ(catalog->resolveThemePath(7), QStringLiteral("Star Wars > Ultimate Collector Series"));
    EXPECT_EQ(catalog->resolveThemePath(424242), QString());
    EXPECT_EQ(catalog->descendantThemeIDs(2), (std::vector<qint64> { 2, 3, 4 }));
    EXPECT_EQ(catalog->descendantThemeIDs(1), (std::vector<qint64> { 1 }));
    EXPECT_EQ(catalog->descendantThemeIDs(777), (std::vector<qint64> { 777 }));
}

// Themes 2 and 3 name each other as parent, and theme 4 names itself. Every walk must end at the
// first repeated id instead of looping, so the path of 2 is "B > A".
TEST(RebrickableCatalogCycles, ThemeWalksStopAtARepeatedID)
{
    TempDir dir;
    const auto path = makeCatalogFile(dir.path(), R"(
        INSERT INTO themes VALUES (1, 'Root', NULL), (2, 'A', 3), (3, 'B', 2), (4, 'Self', 4), (5, 'Child', 1);
        INSERT INTO sets VALUES ('1-1', 'Looped', 2000, 2, 1, NULL), ('2-1', 'Own', 2000, 4, 1, NULL),
                                ('3-1', 'Fine', 2001, 5, 1, NULL);
    )");
    auto catalog = RebrickableCatalog::open(qpath(path));
    ASSERT_TRUE(catalog);
    EXPECT_EQ(catalog->resolveThemePath(2), QStringLiteral("B > A"));
    EXPECT_EQ(catalog->resolveThemePath(4), QStringLiteral("Self"));
    EXPECT_EQ(catalog->descendantThemeIDs(2), (std::vector<qint64> { 2, 3 }));
    EXPECT_EQ(catalog->descendantThemeIDs(4), (std::vector<qint64> { 4 }));
    // Three themes hold sets (2, 4 and 5), and each is listed once. Only Root becomes a tree root,
    // carrying Child, because A, B and Self lead up to no root.
    const auto flat = catalog->fetchFlatThemes();
    ASSERT_EQ(flat.size(), 3u);
    const auto tree = catalog->fetchThemeTree();
    ASSERT_EQ(tree.size(), 1u);
    EXPECT_EQ(tree[0].children.size(), 1u);
}

TEST(RebrickableCatalogFTSQuery, BuildsTermsAndYears)
{
    struct Case
    {
        const char *text;
        std::optional<QString> expression;
        std::vector<int> years;
    };
    // Plain words become prefix terms over set_num and name. All-digit words such as 421 search
    // set_num alone, and 606-1 splits at the hyphen into two such terms. Whole numbers from 1949
    // to 2100 become years, while 1948 and 2101 stay terms. Inner punctuation is removed, so
    // "fal*con" becomes falcon. Text that leaves no term gives no expression.
    const Case cases[] = {
        { "star wars", "{set_num name}: star* AND {set_num name}: wars*", {} },
        { "421", "{set_num}: 421*", {} },
        { "606-1", "{set_num}: 606* AND {set_num}: 1*", {} },
        { "castle 1984", "{set_num name}: castle*", { 1984 } },
        { "2023", std::nullopt, { 2023 } },
        { "1949 2100", std::nullopt, { 1949, 2100 } },
        { "1948 2101", "{set_num}: 1948* AND {set_num}: 2101*", {} },
        { "*", std::nullopt, {} },
        { "fal*con (ucs)", "{set_num name}: falcon* AND {set_num name}: ucs*", {} },
        // Apostrophes go, as they went from the names of the index; the letters join.
        { "king's", "{set_num name}: kings*", {} },
        { "King\xE2\x80\x99s castle", "{set_num name}: Kings* AND {set_num name}: castle*", {} },
        { "' \xE2\x80\x99", std::nullopt, {} },
        // Words that are no FTS5 barewords become quoted prefix phrases.
        { "st. AND", "{set_num name}: \"st.\"* AND {set_num name}: \"AND\"*", {} },
        { "r2/d2 & c-3po",
            "{set_num name}: \"r2/d2\"* AND {set_num name}: \"&\"* AND {set_num name}: c* AND "
            "{set_num name}: 3po*",
            {} },
        { "sián", "{set_num name}: sián*", {} },
    };
    for (const Case &c : cases) {
        const auto q = RebrickableCatalog::buildFTSQuery(QString::fromUtf8(c.text));
        EXPECT_EQ(q.expression, c.expression) << c.text;
        EXPECT_EQ(q.years, c.years) << c.text;
    }
}

// Against a file whose index splits names at apostrophes, a word keeps its apostrophe and is matched as the
// phrase it makes there.
TEST(RebrickableCatalogFTSQuery, KeepsApostrophesForAnOlderIndex)
{
    using Apostrophes = RebrickableCatalog::Apostrophes;
    EXPECT_EQ(RebrickableCatalog::apostrophesOf(2), Apostrophes::kept);
    EXPECT_EQ(RebrickableCatalog::apostrophesOf(Ostrande::CatalogDatabaseFile::userVersion), Apostrophes::dropped);
    EXPECT_EQ(RebrickableCatalog::buildFTSQuery("king's castle", Apostrophes::kept).expression,
        "{set_num name}: \"king's\"* AND {set_num name}: castle*");
}

// Each case lists the sets expected. Unordered cases are sorted on both sides because only
// membership is fixed for them. The empty query orders all eleven sets by year, newest first, then
// by name: 42115-1 (Lamborghini) precedes 60246-1 (Police Station), both of 2020.
TEST_F(RebrickableCatalogTest, SearchUsesFullTextYearsOrLike)
{
    struct Case
    {
        const char *text;
        std::vector<QString> expected; // in result order; empty means none
        bool ordered;
    };
    const Case cases[] = {
        { "millennium falcon", { "75192-1", "75257-1" }, false },
        { "sian", { "42115-1" }, true }, // diacritics folded
        // With or without the apostrophe, straight or curly.
        { "king's", { "6080-1" }, true },
        { "kings castle", { "6080-1" }, true },
        { "king's castle", { "6080-1" }, true },
        { "King\xE2\x80\x99s Castle", { "6080-1" }, true },
        { "lion knights castle", { "10305-1" }, true },
        { "castle 1984", { "6080-1" }, true }, // year filter
        { "2020", { "42115-1", "60246-1" }, true }, // year only: by name within the year
        { "421", { "421-1", "42115-1" }, false }, // set-number prefix
        { "*", {}, true }, // LIKE on the raw text: nothing contains "*"
        { "",
            { "10305-1", "42115-1", "60246-1", "60215-1", "75257-1", "75192-1", "21309-1", "8880-1", "606-1", "6080-1",
                "421-1" },
            true },
    };
    for (const Case &c : cases) {
        auto found = setNumbers(catalog->searchSets(QString::fromUtf8(c.text), 1000));
        auto expected = c.expected;
        if (!c.ordered) {
            std::sort(found.begin(), found.end());
            std::sort(expected.begin(), expected.end());
        }
        EXPECT_EQ(found, expected) << '"' << c.text << '"';
    }
    // Asking for 3 of the 11 sets must return exactly 3.
    EXPECT_EQ(catalog->searchSets(QString(), 3).size(), 3u) << "the limit cuts in the database";
}

// A catalog of schema version 2 (names indexed with their apostrophes as word breaks) still finds a name
// typed with its apostrophe until the next build replaces it.
TEST(RebrickableCatalogVersions, AnOlderFileStillAnswersWithTheApostrophe)
{
    TempDir dir;
    // User version 2 makes the fixture write the older full-text table, and the catalog must read
    // that version back.
    auto older = RebrickableCatalog::open(qpath(makeCatalogFile(dir.path(), kSmallCatalogRows, true, 2)));
    ASSERT_TRUE(older);
    ASSERT_EQ(older->schemaVersion(), 2);
    EXPECT_EQ(setNumbers(older->searchSets("king's castle", 1000)), std::vector<QString> { "6080-1" });
    // A trailing apostrophe, as in "knights'", must still match against the older index.
    EXPECT_EQ(setNumbers(older->searchSets("lion knights' castle", 1000)), std::vector<QString> { "10305-1" });
    EXPECT_EQ(setNumbers(older->searchSets("castle 1984", 1000)), std::vector<QString> { "6080-1" });
}

// Theme 2 covers 3 and 4, so both stations match. Theme 6 covers 7, adding 75192-1 to 75257-1 and
// 21309-1, and "2017" narrows these to the two sets of 2017. An unknown theme and an id beyond 32
// bits both give nothing.
TEST_F(RebrickableCatalogTest, SearchInThemeCoversDescendants)
{
    EXPECT_EQ(setNumbers(catalog->searchSetsInTheme(2, "station", 1000)).size(), 2u);
    EXPECT_EQ(setNumbers(catalog->searchSetsInTheme(3, "station", 1000)), (std::vector<QString> { "60246-1" }));
    EXPECT_EQ(setNumbers(catalog->searchSetsInTheme(6, "", 1000)),
        (std::vector<QString> { "75257-1", "75192-1", "21309-1" }));
    EXPECT_EQ(setNumbers(catalog->searchSetsInTheme(6, "2017", 1000)), (std::vector<QString> { "75192-1", "21309-1" }));
    EXPECT_TRUE(catalog->searchSetsInTheme(999, "", 1000).empty());
    EXPECT_TRUE(catalog->searchSetsInTheme(qint64(1) << 40, "", 1000).empty());
}

// Without a full-text table, "CASTLE" matches names as a case-insensitive substring. That gives
// the three castle sets newest first: 2022, 1984, 1970.
TEST(RebrickableCatalogLike, WithoutFullTextTableEveryQueryIsLike)
{
    TempDir dir;
    auto catalog = RebrickableCatalog::open(qpath(makeCatalogFile(dir.path(), kSmallCatalogRows, false)));
    ASSERT_TRUE(catalog);
    EXPECT_FALSE(catalog->hasFTS());
    // "2017" carries a year: matches names/numbers containing it or year 2017.
    EXPECT_EQ(setNumbers(catalog->searchSets("falcon 2017", 1000)), (std::vector<QString> { "75192-1" }));
    EXPECT_EQ(setNumbers(catalog->searchSets("CASTLE", 1000)), (std::vector<QString> { "10305-1", "6080-1", "421-1" }));
    EXPECT_EQ(setNumbers(catalog->searchSetsInTheme(9, "castle", 1000)),
        (std::vector<QString> { "10305-1", "6080-1", "421-1" }));
}

// Two files hold 11 sets and 1 set. Four readers each take a handle and read twice while the main
// thread swaps the slot 200 times. A valid pair of reads is 11 sets with 3 castle matches, or 1
// set with none; any mixture counts as bad.
TEST(RebrickableCatalogSlot, ConcurrentReadersKeepTheirHandleWhileTheSlotIsReplaced)
{
    TempDir a;
    TempDir b;
    auto first = RebrickableCatalog::open(qpath(makeCatalogFile(a.path(), kSmallCatalogRows)));
    auto second = RebrickableCatalog::open(
        qpath(makeCatalogFile(b.path(), "INSERT INTO sets VALUES ('1-1', 'Only', 2000, 1, 1, NULL);")));
    ASSERT_TRUE(first && second);
    RebrickableCatalog::setShared(first);

    std::atomic<bool> stop { false };
    std::atomic<int> bad { 0 };
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            while (!stop) {
                // The held shared_ptr keeps this catalog alive for both reads, even if setShared
                // replaces the slot in between.
                auto handle = RebrickableCatalog::shared();
                const qint64 n = handle->countSets();
                const auto found = handle->searchSets("castle", 1000);
                // One operation sees one file throughout.
                if (!((n == 11 && found.size() == 3) || (n == 1 && found.empty())))
                    ++bad;
            }
        });
    }
    for (int i = 0; i < 200; ++i)
        RebrickableCatalog::setShared(i % 2 ? first : second);
    stop = true;
    for (auto &t : readers)
        t.join();
    EXPECT_EQ(bad.load(), 0);
    // Storing nullptr clears the slot, so later tests start with no shared catalog.
    RebrickableCatalog::setShared(nullptr);
    EXPECT_EQ(RebrickableCatalog::shared(), nullptr) << "a stored none is remembered";
}

} // namespace
