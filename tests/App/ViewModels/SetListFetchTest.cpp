/*
 * Checks which stored copies the set list view model's fetch request selects for each sidebar
 * item, search text and collection sort. The fixture builds a small collection in an in-memory
 * store, tags every copy with a label in its notes, and dates everything against the fixed `now`.
 * `fetch` sets the search text on the fixture's model, builds a request against `now`, runs it on
 * the view context and returns the labels in store order. Tests compare sorted labels when only
 * membership matters, and raw order when the sort is under test.
 */
#include "ViewModelTestSupport.h"

#include "Models/CachedPriceGuide.h"
#include "QtPrinters.h"
#include "ViewModels/SetListViewModel.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using Kestrova::BrickSet;
using Kestrova::CachedPriceGuide;
using Kestrova::CatalogSet;
using Kestrova::Context;
using Kestrova::SetListViewModel;
using Kestrova::SidebarItem;
using Kind = SidebarItem::Kind;
using namespace KestrovaTest;

namespace {

// A small collection whose copies carry their label in `notes`, all dated against one fixed moment.
class SetListFetchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clearViewModelSettings();
        // A fatal failure here makes gtest skip the test body, so `context()` is only reached with
        // a live container.
        container = openMemoryStore();
        ASSERT_TRUE(container);
    }
    void TearDown() override { clearViewModelSettings(); }

    Context &context() { return container->viewContext(); }

    // Inserts without saving; callers save once through `saveOrFail` after building everything.
    // The year is narrowed to qint16 to match the setter.
    CatalogSet *makeSet(const QString &number, const QString &name, int year)
    {
        auto *set = context().insert<CatalogSet>();
        set->setSetNumber(number);
        set->setName(name);
        set->setYear(qint16(year));
        return set;
    }

    // Each copy gets a fresh UUID. `set` may be null, which gives a copy with no catalog set: no
    // name, no year and no price guide.
    BrickSet *makeCopy(const QString &label, CatalogSet *set, const QDateTime &added)
    {
        auto *copy = context().insert<BrickSet>();
        copy->setId(QUuid::createUuid());
        copy->setNotes(label);
        copy->setDateAdded(added);
        copy->setCatalogSet(set);
        return copy;
    }

    // Only the fetch date varies between guides here, so it alone decides the noPricing and
    // outdatedPricing cases.
    void addGuide(CatalogSet *set, const QDateTime &fetched)
    {
        auto *guide = context().insert<CachedPriceGuide>();
        guide->setConditionType(QStringLiteral("used"));
        guide->setGuideType(QStringLiteral("sold"));
        guide->setLastFetchDate(fetched);
        guide->setCatalogSet(set);
    }

    // The standard collection, dated against `now`.
    void makeCollection()
    {
        // Last available 400 days ago makes this set retired. The police set's date lies 30 days
        // ahead, so it is not, and only falcon17 is listed as retired.
        auto *falcon17 = makeSet(QStringLiteral("75192-1"), QStringLiteral("Millennium Falcon"), 2017);
        falcon17->setDateLastAvailable(now.addDays(-400));
        auto *falcon20 = makeSet(QStringLiteral("75999-1"), QStringLiteral("Falcon Chase"), 2020);
        auto *police = makeSet(QStringLiteral("60246-1"), QStringLiteral("Police Station"), 2020);
        police->setDateLastAvailable(now.addDays(30));
        auto *cafe = makeSet(QStringLiteral("10182-1"), QStringLiteral("Café Corner"), 2007);
        // The café set gets one guide 8 days old and one current; the Lamborghini set gets only a
        // current one. The sets without any guide (falcon17, police and the orphan's missing set)
        // make up the noPricing list.
        addGuide(cafe, now.addDays(-8));
        addGuide(cafe, now);
        auto *fresh = makeSet(QStringLiteral("42115-1"), QStringLiteral("Lamborghini"), 2020);
        addGuide(fresh, now);

        // Dates added decide recentlyAdded: police at 1 day, fresh at 2 and cafe at 10 are kept,
        // while falcon17 at 60 and orphan at 100 fall outside the window.
        auto *copy = makeCopy(QStringLiteral("falcon17"), falcon17, now.addDays(-60));
        copy->setIsFavorite(true);
        copy->setAcquisitionType(QStringLiteral("purchased"));
        copy->setOverallCondition(QStringLiteral("new"));
        // The trashed copies are dated 5 days back, inside the recent window, yet only the trash
        // list shows them, so trash excludes a copy from every other list.
        makeCopy(QStringLiteral("falcon20-trash"), falcon20, now.addDays(-5))->setIsTrashed(true);
        makeCopy(QStringLiteral("police-trash"), police, now.addDays(-5))->setIsTrashed(true);
        makeCopy(QStringLiteral("falcon17-trash"), falcon17, now.addDays(-5))->setIsTrashed(true);
        // Police's "unknown" and cafe's absent acquisition type both land in unknownAcquisition.
        // Police is the only copy with no condition, so it alone is in unknownCondition.
        copy = makeCopy(QStringLiteral("police"), police, now.addDays(-1));
        copy->setAcquisitionType(QStringLiteral("unknown"));
        copy = makeCopy(QStringLiteral("cafe"), cafe, now.addDays(-10));
        copy->setOverallCondition(QStringLiteral("used"));
        copy = makeCopy(QStringLiteral("fresh"), fresh, now.addDays(-2));
        copy->setAcquisitionType(QStringLiteral("gift"));
        copy->setOverallCondition(QStringLiteral("used"));
        copy->setIsFavorite(true);
        copy = makeCopy(QStringLiteral("orphan"), nullptr, now.addDays(-100));
        copy->setAcquisitionType(QStringLiteral("purchased"));
        copy->setOverallCondition(QStringLiteral("new"));
        saveOrFail();
    }

    // The ASSERT only returns from this helper; the calling test goes on after a failed save.
    void saveOrFail()
    {
        auto saved = context().save();
        ASSERT_TRUE(saved.has_value());
    }

    // The labels of the copies the view model's request fetches, in fetch order.
    QStringList fetch(const std::optional<SidebarItem> &item, const QString &search = {})
    {
        // The search text is set on every call, so leaving out `search` clears any earlier text.
        model.setSearchText(search);
        // Passing the fixture's `now` measures the date-relative lists from a fixed moment instead
        // of the clock.
        auto copies = context().fetch<BrickSet>(model.fetchRequest(item, now));
        // EXPECT rather than ASSERT: a failed fetch returns an empty list, and the caller's
        // comparison then reports the mismatch.
        EXPECT_TRUE(copies.has_value());
        QStringList labels;
        if (copies)
            for (BrickSet *copy : *copies)
                labels << copy->notes().value_or(QString());
        return labels;
    }

    static QStringList sorted(QStringList labels)
    {
        labels.sort();
        return labels;
    }

    // The zone has summer time, which the recentlyAdded test relies on to tell calendar days from
    // 24-hour spans.
    const QDateTime now { QDate(2024, 4, 15), QTime(12, 0), QTimeZone("Europe/Berlin") };
    std::unique_ptr<Kestrova::Container> container;
    // Built during fixture construction, before SetUp runs, so it reads whatever settings the
    // previous test's TearDown left, which is none.
    SetListViewModel model { testEnvironment() };
};

TEST_F(SetListFetchTest, SmartListsSelectTheirCopies)
{
    makeCollection();
    // Every non-trashed copy, including the orphan without a catalog set.
    const QStringList active { "cafe", "falcon17", "fresh", "orphan", "police" };
    const struct
    {
        std::optional<SidebarItem> item;
        QStringList expected;
    } cases[] = {
        { std::nullopt, active },
        { SidebarItem(Kind::allSets), active },
        { SidebarItem(Kind::favorites), { "falcon17", "fresh" } },
        { SidebarItem(Kind::recentlyAdded), { "cafe", "fresh", "police" } },
        { SidebarItem(Kind::unknownAcquisition), { "cafe", "police" } },
        { SidebarItem(Kind::unknownCondition), { "police" } },
        { SidebarItem(Kind::retired), { "falcon17" } },
        { SidebarItem(Kind::noPricing), { "falcon17", "orphan", "police" } },
        // One guide 8 days old and one of today: listed (ANY); a set with only a fresh guide is not.
        { SidebarItem(Kind::outdatedPricing), { "cafe" } },
        { SidebarItem(Kind::trash), { "falcon17-trash", "falcon20-trash", "police-trash" } },
        { SidebarItem(Kind::wishlist), active },
        { SidebarItem(Kind::inventory), active },
        { SidebarItem(Kind::catalogAll), active },
        { SidebarItem(Kind::catalogAllThemes), active },
        { SidebarItem::catalogTheme(3, QStringLiteral("Police")), active },
    };
    // Items outside the collection's smart lists, including catalog items, fetch the same active
    // copies as allSets.
    for (const auto &c : cases)
        EXPECT_EQ(sorted(fetch(c.item)), c.expected) << (c.item ? c.item->id().toStdString() : "none");
}

// Words match case-insensitively and ignore accents ("CAFÉ" and "cafe" both find the café set).
// They may match part of a word ("lambo"), the set number or the year. Whitespace alone applies no
// filter.
TEST_F(SetListFetchTest, SearchWordsNarrowCollectionListsOnly)
{
    makeCollection();
    const struct
    {
        std::optional<SidebarItem> item;
        const char *search;
        QStringList expected;
    } cases[] = {
        // Every word must match: falcon in the name, and 2020 in name or number or as the year.
        { SidebarItem(Kind::trash), "falcon 2020", { "falcon20-trash" } },
        { SidebarItem(Kind::trash), "falcon", { "falcon17-trash", "falcon20-trash" } },
        { SidebarItem(Kind::allSets), "cafe", { "cafe" } },
        { SidebarItem(Kind::allSets), "CAFÉ", { "cafe" } },
        { SidebarItem(Kind::allSets), "60246", { "police" } },
        { SidebarItem(Kind::allSets), "2017", { "falcon17" } },
        { SidebarItem(Kind::allSets), "  falcon\tmillennium ", { "falcon17" } },
        { SidebarItem(Kind::allSets), "   ", { "cafe", "falcon17", "fresh", "orphan", "police" } },
        { SidebarItem(Kind::favorites), "lambo", { "fresh" } },
        { std::nullopt, "station", { "police" } },
        // The catalog browser searches the catalog, not the collection.
        { SidebarItem(Kind::catalogAll), "falcon", { "cafe", "falcon17", "fresh", "orphan", "police" } },
        { SidebarItem::catalogTheme(1, {}), "zzz", { "cafe", "falcon17", "fresh", "orphan", "police" } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(sorted(fetch(c.item, QString::fromUtf8(c.search))), c.expected) << c.search;
}

TEST_F(SetListFetchTest, RecentlyAddedCountsCalendarDaysAcrossSummerTime)
{
    // 30 calendar days before 15 April 12:00 (summer time) is 16 March 12:00 (winter time), 11:00 UTC;
    // thirty times 24 hours would be 10:00 UTC.
    const QDateTime before(QDate(2024, 3, 16), QTime(10, 30), QTimeZone::utc());
    const QDateTime after(QDate(2024, 3, 16), QTime(11, 30), QTimeZone::utc());
    // Neither copy has a catalog set, so only the date added can put it into recentlyAdded.
    makeCopy(QStringLiteral("before"), nullptr, before);
    makeCopy(QStringLiteral("after"), nullptr, after);
    saveOrFail();
    EXPECT_EQ(fetch(SidebarItem(Kind::recentlyAdded)), QStringList({ "after" }));
}

// Year descending: fresh and police share 2020 and stay name-ascending, then falcon17 (2017) and
// cafe (2007); the orphan has no year and comes last. Ascending puts it first. Date added
// descending runs 1, 2, 10, 60, 100 days back.
TEST_F(SetListFetchTest, StoreOrderFollowsTheCollectionSort)
{
    makeCollection();
    model.setCollectionSortColumn(SetListViewModel::SortColumn::year);
    model.setCollectionSortAscending(false);
    // Same year: by name ascending; no catalog set (no year) last when descending.
    EXPECT_EQ(fetch(SidebarItem(Kind::allSets)), QStringList({ "fresh", "police", "falcon17", "cafe", "orphan" }));
    model.setCollectionSortAscending(true);
    EXPECT_EQ(fetch(SidebarItem(Kind::allSets)), QStringList({ "orphan", "cafe", "falcon17", "fresh", "police" }));
    model.setCollectionSortColumn(SetListViewModel::SortColumn::dateAdded);
    model.setCollectionSortAscending(false);
    EXPECT_EQ(fetch(SidebarItem(Kind::allSets)), QStringList({ "police", "fresh", "cafe", "falcon17", "orphan" }));
    // The direction is still descending, so the order is by name from P to C, with the nameless
    // orphan last.
    model.setCollectionSortColumn(SetListViewModel::SortColumn::value);
    EXPECT_EQ(fetch(SidebarItem(Kind::allSets)), QStringList({ "police", "falcon17", "fresh", "cafe", "orphan" }))
        << "value sorts as name";
}

// Inserted but never saved, yet the fetch already finds the copy in the view context, both in
// allSets and, through the enum setter, in unknownAcquisition.
TEST_F(SetListFetchTest, UnsavedCopiesAreListedAtOnce)
{
    auto *set = makeSet(QStringLiteral("6080-1"), QStringLiteral("King's Castle"), 1984);
    auto *copy = makeCopy(QStringLiteral("new"), set, now);
    copy->setAcquisitionTypeValue(KestrovaCore::AcquisitionType::unknown);
    EXPECT_EQ(fetch(SidebarItem(Kind::allSets)), QStringList({ "new" }));
    EXPECT_EQ(fetch(SidebarItem(Kind::unknownAcquisition)), QStringList({ "new" }));
}

} // namespace
