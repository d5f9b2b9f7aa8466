/*
 * Tests SetListViewModel's catalog search against a small shared catalog built from
 * kSmallCatalogRows plus rows the full-text index lacks. Each test builds a view model from
 * testEnvironment() and starts searches through refreshCatalog(), the debounced setSearchText() or
 * scheduleCatalogRefresh(). It then pumps the GUI event loop until catalogSearchFinished arrives
 * and reads catalogResults(). The tests cover result order and re-sorting, the exact set-number
 * lookup, theme filters, theme names resolved on the catalog pool, stale answers being dropped,
 * debouncing, and following the sidebar. Settings are cleared around every test so a sort column
 * stored by one test cannot change the order another expects.
 */
#include "ViewModelTestSupport.h"

#include "QtPrinters.h"
#include "ViewModels/SetListViewModel.h"
#include "ViewModels/SidebarViewModel.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <mutex>

using Kestrova::SetListViewModel;
using Kestrova::SidebarItem;
using Kestrova::SidebarViewModel;
using Kestrova::SortDescriptor;
using CatalogSetResult = SetListViewModel::CatalogSetResult;
using Kind = SidebarItem::Kind;
using namespace KestrovaTest;
using namespace std::chrono_literals;

namespace {

// Sets the full-text index does not hold (added after it was built): only the exact lookup finds them.
const char *const kUnindexedRows = R"(
INSERT INTO sets VALUES ('60-1', 'Hidden Sixty', 1990, 1, 10, NULL), ('2017-1', 'Hidden Year', 2001, 1, 5, NULL),
  ('999-1', 'Lost Theme Set', 2021, 999, 3, NULL);
)";

// Reduces results to their set numbers in order, so each expectation checks both membership and
// sort order in one comparison.
QStringList numbers(const std::vector<CatalogSetResult> &results)
{
    QStringList list;
    for (const auto &r : results)
        list << r.setNum;
    return list;
}

class CatalogSearchTest : public ::testing::Test
{
protected:
    // Settings::shared() outlives the fixture, and setCatalogSortOrder stores the chosen column
    // there, so clearing it both before and after keeps each test on the default year-descending
    // sort.
    void SetUp() override { clearViewModelSettings(); }
    void TearDown() override { clearViewModelSettings(); }

    // Runs one search and waits for its results.
    QStringList search(SetListViewModel &model, const QString &text, std::optional<qint64> theme = std::nullopt)
    {
        // Theme and text are both written on every call, so each case in a loop starts from its
        // own filter rather than inheriting the previous one.
        model.setCurrentCatalogThemeID(theme);
        model.setSearchText(text);
        // The spy is made just before the explicit refresh and the wait expects exactly one
        // finish; the text is printed on failure to name the case.
        QSignalSpy finished(&model, &SetListViewModel::catalogSearchFinished);
        model.refreshCatalog();
        EXPECT_TRUE(waitUntil([&] { return finished.count() == 1; })) << qPrintable(text);
        return numbers(model.catalogResults());
    }

    // A theme's name once the look-up that themeName() starts for an id not cached has answered.
    QString lookedUpThemeName(SetListViewModel &model, qint64 themeID)
    {
        // The first call only starts the look-up when the id is not cached, and its answer is
        // discarded; the wait lasts until the pool's answer lands in the cache, and the second
        // call reads it from there.
        model.themeName(themeID);
        EXPECT_TRUE(waitUntil([&] { return model.themeNameCache().contains(themeID); })) << themeID;
        return model.themeName(themeID);
    }

    // Fixture member rebuilt for every test; ThemeNamesAreGathered calls catalog.rebuild() on it
    // to swap in a catalog with an extra theme row.
    SharedCatalog catalog { kSmallCatalogRows, kUnindexedRows };
};

// Fourteen sets, including the three unindexed rows: 999-1 (2021) sits near the top and 60-1
// (1990) near the end, so an empty search reads all rows, not only indexed ones.
TEST_F(CatalogSearchTest, EmptySearchListsEverySetYearDescendingThenByName)
{
    SetListViewModel model(testEnvironment());
    EXPECT_EQ(search(model, {}),
        QStringList({ "10305-1", "999-1", "42115-1", "60246-1", "60215-1", "75257-1", "75192-1", "21309-1", "2017-1",
            "8880-1", "60-1", "606-1", "6080-1", "421-1" }));
}

TEST_F(CatalogSearchTest, ASingleSetNumberWordAddsTheExactSetInItsSortedPlace)
{
    SetListViewModel model(testEnvironment());
    // Each row is a search text, an optional theme filter and the exact ordered set numbers
    // expected.
    const struct
    {
        const char *text;
        std::optional<qint64> theme;
        QStringList expected;
    } cases[] = {
        // The full-text search misses 60-1; the exact lookup adds it, then the year sort places it.
        { "60", std::nullopt, { "60246-1", "60215-1", "60-1", "606-1", "6080-1" } },
        { " 60\n", std::nullopt, { "60246-1", "60215-1", "60-1", "606-1", "6080-1" } },
        // A set number with its variant is looked up as it is.
        { "60-1", std::nullopt, { "60246-1", "60215-1", "60-1", "606-1", "6080-1" } },
        // A year word gets no exact lookup (2017-1 exists).
        { "2017", std::nullopt, { "75192-1", "21309-1" } },
        // Two words get none either.
        { "60 hidden", std::nullopt, {} },
        // Nor does a search within a theme (60-1 is a Technic set, outside city).
        { "60", 2, { "60246-1", "60215-1" } },
    };
    // The text goes into the failure message because several cases share the same expected list.
    for (const auto &c : cases)
        EXPECT_EQ(search(model, QString::fromLatin1(c.text), c.theme), c.expected) << c.text;
}

// Theme 6's list holds sets of its descendant themes too; adding "falcon" narrows that same list
// to two, so text and theme filters combine.
TEST_F(CatalogSearchTest, ThemeSearchCoversDescendantThemes)
{
    SetListViewModel model(testEnvironment());
    EXPECT_EQ(search(model, {}, 6), QStringList({ "75257-1", "75192-1", "21309-1" }));
    EXPECT_EQ(search(model, QStringLiteral("falcon"), 6), QStringList({ "75257-1", "75192-1" }));
}

// A sort change re-sorts the results already shown without a new search: one
// catalogResultsChanged, the matching column and direction, and the column's name stored in
// settings.
TEST_F(CatalogSearchTest, ChangingTheCatalogSortReordersTheShownResults)
{
    SetListViewModel model(testEnvironment());
    search(model, QStringLiteral("castle"));
    ASSERT_EQ(model.catalogResults().size(), 3u);
    QSignalSpy changed(&model, &SetListViewModel::catalogResultsChanged);

    model.setCatalogSortOrder({ SortDescriptor(QStringLiteral("numParts"), SortDescriptor::Order::ascending) });
    EXPECT_EQ(numbers(model.catalogResults()), QStringList({ "421-1", "6080-1", "10305-1" }));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.catalogSortColumn(), SetListViewModel::SortColumn::pieces);
    EXPECT_TRUE(model.catalogSortAscending());
    EXPECT_EQ(Kestrova::Settings::shared().string(QStringLiteral("catalogSortColumn")), QStringLiteral("pieces"));

    // A new search sorts the same way.
    EXPECT_EQ(search(model, QStringLiteral("castle")), QStringList({ "421-1", "6080-1", "10305-1" }));

    // A comparator on a key path without a column sorts by name, ascending.
    model.setCatalogSortOrder({ SortDescriptor(QStringLiteral("themeID"), SortDescriptor::Order::descending) });
    // themeID maps to no column, so the reported column falls back to name ascending, while the
    // results themselves follow the written comparator, theme descending.
    EXPECT_EQ(model.catalogSortColumn(), SetListViewModel::SortColumn::name);
    EXPECT_TRUE(model.catalogSortAscending());
    EXPECT_EQ(numbers(model.catalogResults()), QStringList({ "10305-1", "421-1", "6080-1" }))
        << "re-sorted by the comparator written (theme 10, then theme 9 in the previous order)";
}

// sortCatalogResults is static and works on a plain vector, so no catalog or model is needed; the
// fields are set number, name, year, theme, part count and a last empty value.
TEST(CatalogSortTest, TextsCompareInLocalizedStandardOrderAndNumbersNumerically)
{
    std::vector<CatalogSetResult> results {
        { "100-1", "Set 10", 2001, 1, 5, {} },
        { "9-1", "set 2", 2001, 1, 50, {} },
        { "10-1", "Set 1", 1999, 1, 500, {} },
    };
    // Takes the vector by value, so every call sorts a fresh copy of the same three results.
    const auto byName = [](std::vector<CatalogSetResult> r, SortDescriptor::Order order, const char *key) {
        SetListViewModel::sortCatalogResults(r, { SortDescriptor(QLatin1String(key), order) });
        return numbers(r);
    };
    // "Set 1" < "set 2" < "Set 10": case is ignored and digit runs compare as numbers, so plain
    // string order (which would put "Set 10" before "set 2") is not used.
    EXPECT_EQ(byName(results, SortDescriptor::Order::ascending, "name"), QStringList({ "10-1", "9-1", "100-1" }));
    // Set numbers also compare numerically: 9 < 10 < 100.
    EXPECT_EQ(byName(results, SortDescriptor::Order::ascending, "setNum"), QStringList({ "9-1", "10-1", "100-1" }));
    // Part counts 500, 50, 5 descending give 10-1, 9-1, 100-1.
    EXPECT_EQ(byName(results, SortDescriptor::Order::descending, "numParts"), QStringList({ "10-1", "9-1", "100-1" }));
    // Equal years keep their order (stable).
    EXPECT_EQ(byName(results, SortDescriptor::Order::descending, "year"), QStringList({ "100-1", "9-1", "10-1" }));
}

// A full search fills the cache for its themes, storing the dash for 999, which the catalog does
// not know; theme 4 is read through the look-up helper instead of the cache.
TEST_F(CatalogSearchTest, ThemeNamesAreGatheredOnceAndUnknownThemesShowADash)
{
    SetListViewModel model(testEnvironment());
    search(model, {});
    const auto &cache = model.themeNameCache();
    EXPECT_EQ(cache.value(10), QStringLiteral("Lion Knights"));
    EXPECT_EQ(cache.value(3), QStringLiteral("Police"));
    EXPECT_EQ(cache.value(999), QStringLiteral("\u2014"));
    EXPECT_EQ(model.themeName(999), QStringLiteral("\u2014"));
    EXPECT_EQ(lookedUpThemeName(model, 4), QStringLiteral("Fire"));

    // A rebuild that adds the theme does not replace a name already cached.
    catalog.rebuild(std::string(kSmallCatalogRows) + "INSERT INTO themes VALUES (999, 'Found', NULL);");
    search(model, {});
    EXPECT_EQ(model.themeName(999), QStringLiteral("\u2014"));
    // An id never seen is looked up in the new catalog.
    EXPECT_EQ(lookedUpThemeName(model, 2), QStringLiteral("city"));
}

// A name not cached never reads the catalog on the GUI thread: the call answers the dash at once and the
// name arrives from the catalog pool. One look-up runs at a time; the ids asked for meanwhile go together
// into the next one.
TEST_F(CatalogSearchTest, ThemeNamesNotCachedAreLookedUpOffTheGUIThread)
{
    // Records the thread of every catalog read; the mutex is needed because the reads happen on
    // pool threads while the test thread later inspects the list.
    std::mutex lock;
    QList<QThread *> readers;
    Kestrova::ViewModelEnvironment environment = testEnvironment();
    // Replaces the environment's catalog accessor with one that logs the caller and then returns
    // the shared catalog as usual.
    environment.catalog = [&] {
        const std::lock_guard guard(lock);
        readers.append(QThread::currentThread());
        return Kestrova::RebrickableCatalog::shared();
    };
    SetListViewModel model(environment);
    QSignalSpy cacheChanged(&model, &SetListViewModel::themeNameCacheChanged);
    const QString dash = QStringLiteral("\u2014");
    // Each call answers the dash at once; 4 is asked twice, yet the cache stays empty until an
    // answer comes back.
    EXPECT_EQ(model.themeName(4), dash);
    EXPECT_EQ(model.themeName(3), dash);
    EXPECT_EQ(model.themeName(999), dash);
    EXPECT_EQ(model.themeName(4), dash);
    EXPECT_TRUE(model.themeNameCache().isEmpty()) << "nothing cached before the catalog answered";

    // Three entries, 4, 3 and 999, once both look-ups have answered; 999 gets the dash cached.
    ASSERT_TRUE(waitUntil([&] { return model.themeNameCache().size() == 3; }));
    EXPECT_EQ(model.themeName(4), QStringLiteral("Fire"));
    EXPECT_EQ(model.themeName(3), QStringLiteral("Police"));
    EXPECT_EQ(model.themeName(999), dash) << "unknown to the catalog";
    EXPECT_EQ(cacheChanged.count(), 2) << "once per look-up";
    // Waiting for the pool and draining queued calls ensures no late look-up can still add a
    // reader before the count below.
    testCatalogPool().waitForDone();
    drainEvents();
    const std::lock_guard guard(lock);
    // The repeated 4 started no third read: it was either in flight or already batched.
    EXPECT_EQ(readers.size(), 2) << "{4}, then {3, 999} asked while the first ran";
    EXPECT_FALSE(readers.contains(QThread::currentThread()));
}

TEST_F(CatalogSearchTest, WithoutCatalogTheResultsEmptyAndNamesAreDashes)
{
    SetListViewModel model(testEnvironment());
    search(model, {});
    ASSERT_FALSE(model.catalogResults().empty());
    // With no shared catalog the new search yields an empty list instead of keeping the previous
    // results.
    Kestrova::RebrickableCatalog::setShared(nullptr);
    EXPECT_TRUE(search(model, QStringLiteral("falcon")).isEmpty());
    EXPECT_EQ(lookedUpThemeName(model, 2), QStringLiteral("\u2014")) << "an id never cached";
    EXPECT_EQ(model.themeName(7), QStringLiteral("Ultimate Collector Series")) << "cached names stay";
}

TEST_F(CatalogSearchTest, LongResultListsAreClearedWhenANewSearchStarts)
{
    SetListViewModel model(testEnvironment());
    // Makes n results with only the set number filled, enough to measure list length.
    const auto fake = [](size_t n) {
        std::vector<CatalogSetResult> results(n);
        for (size_t i = 0; i < n; ++i)
            results[i].setNum = QString::number(i);
        return results;
    };
    QSignalSpy finished(&model, &SetListViewModel::catalogSearchFinished);
    // With 250 results shown, refreshCatalog empties the list before the answer; with 150 it keeps
    // them, so the clearing depends on the list's length.
    model.setCatalogResults(fake(250));
    model.refreshCatalog();
    EXPECT_TRUE(model.catalogResults().empty()) << "emptied at once";
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));

    model.setCatalogResults(fake(150));
    model.refreshCatalog();
    EXPECT_EQ(model.catalogResults().size(), 150u) << "a short list stays until the results arrive";
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 2; }));
    // Fourteen is the whole catalog, the same count as the empty search in the first test.
    EXPECT_EQ(model.catalogResults().size(), 14u);
}

TEST_F(CatalogSearchTest, ANewerSearchReplacesAnOlderOne)
{
    SetListViewModel model(testEnvironment());
    QSignalSpy changed(&model, &SetListViewModel::catalogResultsChanged);
    QSignalSpy finished(&model, &SetListViewModel::catalogSearchFinished);
    // Both refreshes are started before the event loop runs, so the first one's answer can only
    // arrive after the second was asked for.
    model.setCurrentCatalogThemeID(9);
    model.refreshCatalog();
    model.setCurrentCatalogThemeID(6);
    model.refreshCatalog();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    // Give a late answer of the first search every chance to arrive.
    testCatalogPool().waitForDone();
    drainEvents();
    // Still one finish after the pool is idle: the older search's answer was dropped without a
    // signal.
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(changed.count(), 1) << "only the newer search wrote results";
    EXPECT_EQ(numbers(model.catalogResults()), QStringList({ "75257-1", "75192-1", "21309-1" }));
}

// A header click while a search runs: the answer that arrives afterwards shows in the new sort, not the old.
TEST_F(CatalogSearchTest, AnAnswerArrivingAfterASortChangeIsShownInTheNewSort)
{
    SetListViewModel model(testEnvironment());
    search(model, QStringLiteral("castle"));
    // The year column is the default once settings were cleared.
    ASSERT_EQ(model.catalogSortColumn(), SetListViewModel::SortColumn::year);
    QSignalSpy finished(&model, &SetListViewModel::catalogSearchFinished);
    model.refreshCatalog(); // the event loop has not run: its answer can only arrive after the click below
    model.setCatalogSortOrder({ SortDescriptor(QStringLiteral("numParts"), SortDescriptor::Order::ascending) });
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(numbers(model.catalogResults()), QStringList({ "421-1", "6080-1", "10305-1" }));
    EXPECT_EQ(model.catalogSortColumn(), SetListViewModel::SortColumn::pieces);
}

TEST_F(CatalogSearchTest, AnAnswerForAViewModelThatIsGoneIsDropped)
{
    // Heap allocation lets the model be deleted while its search is still on the pool; the test
    // passes if the late answer arrives without touching the deleted object.
    auto *model = new SetListViewModel(testEnvironment());
    model->refreshCatalog();
    delete model;
    testCatalogPool().waitForDone();
    drainEvents();
    SUCCEED();
}

TEST_F(CatalogSearchTest, TypingIsDebouncedAndClearingSearchesAtOnce)
{
    SetListViewModel model(testEnvironment());
    // Shortened from the 200 ms default to keep the wait brief.
    EXPECT_EQ(model.catalogDebounceInterval(), 200ms);
    model.setCatalogDebounceInterval(50ms);
    // The catalog sidebar item is required: outside the catalog, text changes schedule nothing.
    model.setSidebarItem(SidebarItem(Kind::catalogAll));
    QSignalSpy started(&model, &SetListViewModel::catalogSearchStarted);
    QSignalSpy finished(&model, &SetListViewModel::catalogSearchFinished);

    // Four edits in quick succession; none starts a search, and the pending refresh runs once for
    // the last text after the pause.
    for (const char *text : { "f", "fa", "fal", "falc" })
        model.setSearchText(QLatin1String(text));
    EXPECT_EQ(started.count(), 0);
    EXPECT_TRUE(model.isCatalogRefreshScheduled());
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(started.count(), 1) << "one search after the pause, for the last text";
    EXPECT_EQ(numbers(model.catalogResults()), QStringList({ "75257-1", "75192-1" }));

    // An empty text starts a search synchronously: started reaches 2 before the event loop runs
    // and nothing stays scheduled.
    model.setSearchText(QString());
    EXPECT_EQ(started.count(), 2) << "an empty text searches at once";
    EXPECT_FALSE(model.isCatalogRefreshScheduled());
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 2; }));
    EXPECT_EQ(model.catalogResults().size(), 14u);
}

TEST_F(CatalogSearchTest, NoCatalogSearchOutsideTheCatalog)
{
    SetListViewModel model(testEnvironment());
    model.setCatalogDebounceInterval(20ms);
    QSignalSpy started(&model, &SetListViewModel::catalogSearchStarted);
    // Outside the catalog, neither a text change nor an explicit scheduleCatalogRefresh leaves a
    // refresh pending.
    model.setSidebarItem(SidebarItem(Kind::allSets));
    model.setSearchText(QStringLiteral("falcon"));
    model.scheduleCatalogRefresh();
    EXPECT_FALSE(model.isCatalogRefreshScheduled());

    // Leaving the catalog drops a waiting search.
    model.setSidebarItem(SidebarItem(Kind::catalogAll));
    model.setSearchText(QStringLiteral("castle"));
    EXPECT_TRUE(model.isCatalogRefreshScheduled());
    // Switching to favorites cancels the refresh that the "castle" text had scheduled.
    model.setSidebarItem(SidebarItem(Kind::favorites));
    EXPECT_FALSE(model.isCatalogRefreshScheduled());
    // 100 ms is well beyond the 20 ms interval, so a search that survived would have started.
    QTest::qWait(100);
    EXPECT_EQ(started.count(), 0);
}

TEST_F(CatalogSearchTest, AfterARestartTheFirstSearchRunsWithinTheRememberedTheme)
{
    // The remembered sidebar item is read when the sidebar view model is built; followSidebar then
    // hands its theme 2 to the list.
    Kestrova::Settings::shared().setValue(
        QStringLiteral("sidebar.lastSelectedItem"), QStringLiteral("catalog_theme_2"));
    SidebarViewModel sidebar(nullptr, testEnvironment());
    SetListViewModel list(testEnvironment());
    list.followSidebar(sidebar);
    EXPECT_EQ(list.currentCatalogThemeID(), 2);
    EXPECT_TRUE(list.isCatalogMode());

    // The list comes on screen with an empty search text: it searches at once.
    QSignalSpy finished(&list, &SetListViewModel::catalogSearchFinished);
    list.scheduleCatalogRefresh();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    // Only the two sets of theme 2, named "city", are found.
    EXPECT_EQ(numbers(list.catalogResults()), QStringList({ "60246-1", "60215-1" }));

    // Each later sidebar selection is followed: catalogAll clears the theme, a catalog theme sets
    // its id, and trash leaves catalog mode.
    sidebar.setSelectedItem(SidebarItem(Kind::catalogAll));
    EXPECT_FALSE(list.currentCatalogThemeID());
    sidebar.setSelectedItem(SidebarItem::catalogTheme(9, QStringLiteral("Castle")));
    EXPECT_EQ(list.currentCatalogThemeID(), 9);
    sidebar.setSelectedItem(SidebarItem(Kind::trash));
    EXPECT_FALSE(list.currentCatalogThemeID());
    EXPECT_FALSE(list.isCatalogMode());
}

} // namespace
