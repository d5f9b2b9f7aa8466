#include "ViewModels/ViewModelTestSupport.h"

#include "Models/CachedPriceGuide.h"
#include "Models/WishlistItem.h"
#include "ViewModels/SetListViewModel.h"
#include "ViewModels/SidebarCountsViewModel.h"

#include "QtPrinters.h"

#include <QSignalSpy>
#include <QTimeZone>

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

using Kind = SidebarItem::Kind;

const QDateTime kNow = QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);
constexpr qint64 kWeekMs = SidebarCountsViewModel::outdatedAfterMs;

struct CopyFields
{
    bool trashed = false;
    bool favorite = false;
    std::optional<QString> acquisition = QStringLiteral("purchased");
    std::optional<QString> condition = QStringLiteral("new");
};

// A collection store in a temporary folder and a clock the test moves.
class SidebarCountsTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        m_container = openStore();
        ASSERT_TRUE(m_container);
    }

    Context &context() { return m_container->viewContext(); }

    std::unique_ptr<SidebarCountsViewModel> makeCounts()
    {
        return std::make_unique<SidebarCountsViewModel>(context(), [this] { return m_now; });
    }

    CatalogSet *set(Context &in, const QString &number, std::optional<QDateTime> lastAvailable = std::nullopt)
    {
        auto *made = makeCatalogSet(in, number, QStringLiteral("Set ") + number);
        made->setDateLastAvailable(lastAvailable);
        return made;
    }

    static BrickSet *copy(Context &in, CatalogSet *set, const CopyFields &fields = {})
    {
        auto *made = in.insert<BrickSet>();
        made->setId(QUuid::createUuid());
        made->setDateAdded(kNow.addDays(-100));
        made->setCatalogSet(set);
        made->setIsTrashed(fields.trashed);
        made->setIsFavorite(fields.favorite);
        made->setAcquisitionType(fields.acquisition);
        made->setOverallCondition(fields.condition);
        return made;
    }

    static CachedPriceGuide *guide(Context &in, CatalogSet *set, std::optional<QDateTime> fetched)
    {
        auto *made = in.insert<CachedPriceGuide>();
        made->setConditionType(QStringLiteral("used"));
        made->setGuideType(QStringLiteral("sold"));
        made->setLastFetchDate(fetched);
        made->setCatalogSet(set);
        return made;
    }

    static WishlistItem *wish(Context &in, const QString &number)
    {
        auto *made = in.insert<WishlistItem>();
        made->setSetNumber(number);
        made->setDateAdded(kNow);
        return made;
    }

    static void save(Context &in)
    {
        const auto saved = in.save();
        ASSERT_TRUE(saved.has_value()) << qPrintable(saved.error().description());
    }

    std::unique_ptr<Container> m_container;
    QDateTime m_now = kNow;
};

TEST_F(SidebarCountsTest, EachSmartListCountsItsDistinctSets)
{
    {
        auto background = m_container->newBackgroundContext();
        Context &c = *background;
        // Two favourite copies of a retired set with a fresh guide.
        CatalogSet *a = set(c, QStringLiteral("1000-1"), kNow.addYears(-1));
        copy(c, a, { .favorite = true });
        copy(c, a, { .favorite = true });
        guide(c, a, kNow.addDays(-1));
        // No guide, acquisition absent, condition "unknown", retiring tomorrow.
        CatalogSet *b = set(c, QStringLiteral("2000-1"), kNow.addDays(1));
        copy(c, b, { .acquisition = std::nullopt, .condition = QStringLiteral("unknown") });
        // A guide exactly seven days old; acquisition "unknown", condition absent.
        CatalogSet *cset = set(c, QStringLiteral("3000-1"));
        copy(c, cset, { .acquisition = QStringLiteral("unknown"), .condition = std::nullopt });
        guide(c, cset, kNow.addMSecs(-kWeekMs));
        // A fresh guide and one without a fetch date.
        CatalogSet *d = set(c, QStringLiteral("4000-1"));
        copy(c, d, { .acquisition = QStringLiteral("gift"), .condition = QStringLiteral("used") });
        guide(c, d, kNow.addDays(-2));
        guide(c, d, std::nullopt);
        // A guide one millisecond past seven days.
        CatalogSet *e = set(c, QStringLiteral("5000-1"));
        copy(c, e);
        guide(c, e, kNow.addMSecs(-kWeekMs - 1));
        // Only in the trash: counts in nothing but Trash.
        CatalogSet *f = set(c, QStringLiteral("6000-1"), kNow.addYears(-2));
        copy(c, f, { .trashed = true, .favorite = true, .acquisition = std::nullopt, .condition = std::nullopt });
        // Copies without a catalog set: none of the distinct-set lists; the trashed one counts in Trash.
        copy(c, nullptr, { .favorite = true, .acquisition = std::nullopt, .condition = std::nullopt });
        copy(c, nullptr, { .trashed = true });
        // Three wishes, two of one set number.
        wish(c, QStringLiteral("7000-1"));
        wish(c, QStringLiteral("7000-1"));
        wish(c, QStringLiteral("8000-1"));
        save(c);
    }
    auto counts = makeCounts();
    const std::pair<Kind, int> expected[] = {
        { Kind::allSets, 5 },
        { Kind::favorites, 1 },
        { Kind::wishlist, 3 },
        { Kind::recentlyAdded, 0 },
        { Kind::unknownAcquisition, 2 },
        { Kind::unknownCondition, 2 },
        { Kind::retired, 1 },
        { Kind::noPricing, 1 },
        { Kind::outdatedPricing, 2 },
        { Kind::inventory, 0 },
        { Kind::trash, 2 },
        { Kind::catalogAll, 0 },
    };
    for (const auto &[kind, number] : expected)
        EXPECT_EQ(counts->count(kind), number) << SidebarItem(kind).id().toStdString();
    EXPECT_TRUE(counts->errorText().isEmpty());
}

TEST_F(SidebarCountsTest, AGuideIsOutdatedOnlyAfterExactlySevenDays)
{
    CatalogSet *s = set(context(), QStringLiteral("1000-1"));
    copy(context(), s);
    guide(context(), s, kNow);
    save(context());
    auto counts = makeCounts();
    struct Case
    {
        qint64 ageMs;
        int outdated;
    };
    const Case cases[] = {
        { 0, 0 },
        { kWeekMs - 1, 0 },
        { kWeekMs, 0 }, // exactly 604,800 s
        { kWeekMs + 1, 1 },
        { kWeekMs + 5000, 1 },
    };
    for (const Case &c : cases) {
        m_now = kNow.addMSecs(c.ageMs);
        counts->recount();
        EXPECT_EQ(counts->count(Kind::outdatedPricing), c.outdated) << c.ageMs;
        EXPECT_EQ(counts->count(Kind::noPricing), 0);
    }
    // The timer waits for the moment the guide turns outdated, not longer.
    m_now = kNow.addMSecs(kWeekMs - 5000);
    counts->recount();
    ASSERT_TRUE(counts->nextRecountDelay().has_value());
    EXPECT_EQ(*counts->nextRecountDelay(), 5001);
}

TEST_F(SidebarCountsTest, RetiredUsesTheTimeOfEachCount)
{
    CatalogSet *s = set(context(), QStringLiteral("1000-1"), kNow.addSecs(60));
    copy(context(), s);
    save(context());
    auto counts = makeCounts();
    EXPECT_EQ(counts->count(Kind::retired), 0);
    ASSERT_TRUE(counts->nextRecountDelay().has_value());
    EXPECT_EQ(*counts->nextRecountDelay(), 60001);
    m_now = kNow.addSecs(60);
    counts->recount();
    EXPECT_EQ(counts->count(Kind::retired), 0); // the same moment is not before it
    m_now = kNow.addMSecs(60001);
    counts->recount();
    EXPECT_EQ(counts->count(Kind::retired), 1);
    EXPECT_FALSE(counts->nextRecountDelay().has_value());
}

TEST_F(SidebarCountsTest, TheTimerRecountsWhenAGuideAgesPastSevenDays)
{
    CatalogSet *s = set(context(), QStringLiteral("1000-1"));
    copy(context(), s);
    // Turns outdated 300 ms from now, on the real clock.
    guide(context(), s, QDateTime::currentDateTimeUtc().addMSecs(-kWeekMs + 300));
    save(context());
    SidebarCountsViewModel counts(context());
    EXPECT_EQ(counts.count(Kind::outdatedPricing), 0);
    QSignalSpy changed(&counts, &SidebarCountsViewModel::countsChanged);
    EXPECT_TRUE(waitUntil([&] { return counts.count(Kind::outdatedPricing) == 1; }));
    EXPECT_EQ(changed.count(), 1);
}

// Distinct set numbers: catalog sets renumbered onto one number count once, and apart again twice.
TEST_F(SidebarCountsTest, CatalogSetsSharingASetNumberCountOnce)
{
    copy(context(), set(context(), QStringLiteral("1000-1")), { .favorite = true });
    CatalogSet *other = set(context(), QStringLiteral("2000-1"));
    copy(context(), other, { .favorite = true });
    save(context());
    auto counts = makeCounts();
    EXPECT_EQ(counts->count(Kind::allSets), 2);
    EXPECT_EQ(counts->count(Kind::favorites), 2);

    other->setSetNumber(QStringLiteral("1000-1"));
    context().processPendingChanges();
    EXPECT_EQ(counts->count(Kind::allSets), 1);
    EXPECT_EQ(counts->count(Kind::favorites), 1);
    EXPECT_EQ(counts->count(Kind::noPricing), 1);

    other->setSetNumber(QStringLiteral("3000-1"));
    context().processPendingChanges();
    EXPECT_EQ(counts->count(Kind::allSets), 2);
    EXPECT_EQ(counts->count(Kind::favorites), 2);
    EXPECT_EQ(counts->count(Kind::noPricing), 2);
}

// Every badge number, in the order of the kinds.
std::vector<int> allCounts(const SidebarCountsViewModel &counts)
{
    std::vector<int> numbers;
    for (int kind = 0; kind <= int(Kind::catalogAllThemes); ++kind)
        numbers.push_back(counts.count(Kind(kind)));
    return numbers;
}

TEST_F(SidebarCountsTest, AReadOnThePoolTakesInTheChangesMadeWhileItRan)
{
    CatalogSet *a = set(context(), QStringLiteral("1000-1"));
    BrickSet *first = copy(context(), a, { .favorite = true });
    CatalogSet *b = set(context(), QStringLiteral("2000-1"), kNow.addYears(-1));
    BrickSet *second = copy(context(), b, { .condition = std::nullopt });
    copy(context(), b, { .trashed = true });
    guide(context(), b, kNow.addDays(-30));
    wish(context(), QStringLiteral("9000-1"));
    save(context());

    SidebarCountsViewModel counts(
        context(), [this] { return m_now; }, m_container.get());
    // While the read may still run: a save elsewhere and an unsaved edit here.
    {
        auto background = m_container->newBackgroundContext();
        background->existingObject<BrickSet>(first->objectID())->setIsTrashed(true);
        save(*background);
    }
    second->setIsFavorite(true);
    context().processPendingChanges();

    ASSERT_TRUE(waitUntil([&] { return !counts.isReading() && counts.count(Kind::trash) == 2; }));
    EXPECT_EQ(counts.errorText(), QString());
    // The same as a read made now on this thread, which sees the unsaved edit.
    const auto now = makeCounts();
    EXPECT_EQ(allCounts(counts), allCounts(*now));
    EXPECT_EQ(counts.count(Kind::allSets), 1);
    EXPECT_EQ(counts.count(Kind::favorites), 1);
    EXPECT_EQ(counts.count(Kind::unknownCondition), 1);
    EXPECT_EQ(counts.count(Kind::retired), 1);
    EXPECT_EQ(counts.count(Kind::outdatedPricing), 1);
    EXPECT_EQ(counts.count(Kind::wishlist), 1);
}

TEST_F(SidebarCountsTest, UnsavedChangesAreReadHereAtOnce)
{
    CatalogSet *a = set(context(), QStringLiteral("1000-1"));
    copy(context(), a, { .favorite = true });
    save(context());
    copy(context(), set(context(), QStringLiteral("2000-1")));

    SidebarCountsViewModel counts(
        context(), [this] { return m_now; }, m_container.get());
    EXPECT_FALSE(counts.isReading());
    EXPECT_EQ(counts.count(Kind::allSets), 2);
    EXPECT_EQ(counts.count(Kind::favorites), 1);
}

TEST_F(SidebarCountsTest, CountsFollowSavesOfEveryContext)
{
    CatalogSet *a = set(context(), QStringLiteral("1000-1"));
    BrickSet *first = copy(context(), a);
    CatalogSet *b = set(context(), QStringLiteral("2000-1"));
    copy(context(), b);
    save(context());
    auto counts = makeCounts();
    QSignalSpy changed(counts.get(), &SidebarCountsViewModel::countsChanged);
    auto expect = [&](int all, int trash, int noPricing, int wishes) {
        EXPECT_TRUE(waitUntil([&] {
            return counts->count(Kind::allSets) == all && counts->count(Kind::trash) == trash
                && counts->count(Kind::noPricing) == noPricing && counts->count(Kind::wishlist) == wishes;
        })) << counts->count(Kind::allSets)
            << " " << counts->count(Kind::trash) << " " << counts->count(Kind::noPricing) << " "
            << counts->count(Kind::wishlist);
    };
    expect(2, 0, 2, 0);

    // Trashed in another context: the merge moves it.
    {
        auto background = m_container->newBackgroundContext();
        background->existingObject<BrickSet>(first->objectID())->setIsTrashed(true);
        save(*background);
    }
    expect(1, 1, 1, 0);

    // Restored here, unsaved: the local edit counts at once.
    first->setIsTrashed(false);
    context().processPendingChanges();
    expect(2, 0, 2, 0);
    save(context());

    // A price guide and a wish added elsewhere.
    {
        auto background = m_container->newBackgroundContext();
        guide(*background, background->existingObject<CatalogSet>(b->objectID()), QDateTime::currentDateTimeUtc());
        wish(*background, QStringLiteral("9000-1"));
        save(*background);
    }
    expect(2, 0, 1, 1);

    // A copy added here and saved (a temporary ID turned permanent), then trashed elsewhere by its new ID.
    CatalogSet *c = set(context(), QStringLiteral("3000-1"));
    BrickSet *added = copy(context(), c);
    save(context());
    expect(3, 0, 2, 1);
    {
        auto background = m_container->newBackgroundContext();
        background->existingObject<BrickSet>(added->objectID())->setIsTrashed(true);
        save(*background);
    }
    expect(2, 1, 1, 1);

    // A catalog set deleted elsewhere: its copies stay, unlinked, and count in no set.
    {
        auto background = m_container->newBackgroundContext();
        background->deleteObject(background->existingObject<CatalogSet>(a->objectID()));
        save(*background);
    }
    expect(1, 1, 0, 1);

    // The unlinked copy edited: still in no set. A new catalog set with a copy of its own counts once, and
    // its deletion takes it out again.
    {
        auto background = m_container->newBackgroundContext();
        background->existingObject<BrickSet>(first->objectID())->setIsFavorite(true);
        copy(*background, set(*background, QStringLiteral("4000-1")), { .favorite = true });
        save(*background);
    }
    expect(2, 1, 1, 1);
    EXPECT_EQ(counts->count(Kind::favorites), 1);
    {
        auto background = m_container->newBackgroundContext();
        auto sets = background->fetch<CatalogSet>(CatalogSet::fetchRequest());
        ASSERT_TRUE(sets.has_value());
        for (CatalogSet *s : *sets)
            if (s->setNumber() == QStringLiteral("4000-1"))
                background->deleteObject(s);
        save(*background);
    }
    expect(1, 1, 0, 1);
    EXPECT_EQ(counts->count(Kind::favorites), 0);

    // A batch delete of the trash.
    FetchRequest trashed = BrickSet::fetchRequest();
    trashed.setPredicate(key("isTrashed") == true);
    ASSERT_TRUE(context().executeBatchDelete(trashed).has_value());
    expect(1, 0, 0, 1);

    // A change that moves no number sends nothing.
    drainEvents();
    changed.clear();
    {
        auto background = m_container->newBackgroundContext();
        background->existingObject<CatalogSet>(b->objectID())->setName(QStringLiteral("Renamed"));
        save(*background);
    }
    EXPECT_TRUE(waitUntil(
        [&] { return context().existingObject<CatalogSet>(b->objectID())->name() == QStringLiteral("Renamed"); }));
    drainEvents();
    EXPECT_EQ(changed.count(), 0);
}

// Each smart list's badge counts the distinct set numbers of the list it opens, at the same moment, on a
// collection of the edge cases: absent, "unknown" and unknown texts; prices never fetched; a guide without
// a fetch date; guides right at the seven-day boundary; a week that spans the change to summer time.
TEST_F(SidebarCountsTest, EachBadgeCountsTheSetsOfTheListItOpens)
{
    // Sunday 31 March 2024, the day Berlin moves to summer time: seven calendar days ago is 3,600 s less
    // than 604,800 s ago.
    const QDateTime now(QDate(2024, 3, 31), QTime(12, 0), QTimeZone("Europe/Berlin"));
    m_now = now;
    struct Fixture
    {
        const char *number;
        CopyFields fields;
        std::vector<std::optional<qint64>> guideAgesMs; // none: a guide without a fetch date
    };
    const Fixture fixtures[] = {
        { "1000-1", { .condition = std::nullopt }, {} },
        { "2000-1", { .acquisition = std::nullopt, .condition = QStringLiteral("unknown") }, { 0 } },
        { "3000-1", { .acquisition = QStringLiteral("unknown"), .condition = QStringLiteral("mint") },
            { std::nullopt } },
        { "4000-1", { .acquisition = QStringLiteral("bartered") }, { kWeekMs } },
        { "5000-1", {}, { kWeekMs + 1, 0 } },
        { "6000-1", {}, { kWeekMs - 1800 * 1000 } },
        { "7000-1", { .trashed = true, .condition = std::nullopt }, { std::nullopt } },
    };
    for (const Fixture &f : fixtures) {
        CatalogSet *s = set(context(), QString::fromLatin1(f.number), now.addYears(-1));
        copy(context(), s, f.fields);
        for (const std::optional<qint64> &age : f.guideAgesMs)
            guide(context(), s, age ? std::optional(now.addMSecs(-*age)) : std::nullopt);
    }
    // A second copy of a set: its own condition is known, the first one's is not.
    copy(context(), set(context(), QStringLiteral("1000-1")), { .condition = QStringLiteral("new") });
    save(context());

    auto counts = makeCounts();
    clearViewModelSettings();
    SetListViewModel list(testEnvironment());
    auto listed = [&](Kind kind) {
        auto copies = context().fetch<BrickSet>(list.fetchRequest(SidebarItem(kind), now));
        QSet<QString> numbers;
        if (!copies) {
            ADD_FAILURE() << qPrintable(copies.error().description());
            return -1;
        }
        for (const BrickSet *c : *copies)
            if (c->catalogSet())
                numbers.insert(c->catalogSet()->setNumber());
        return int(numbers.size());
    };
    const std::pair<Kind, int> expected[] = {
        { Kind::allSets, 6 }, // 1000-1 once for two catalog sets; 7000-1 only in the trash
        { Kind::favorites, 0 },
        { Kind::unknownAcquisition, 2 }, // absent, "unknown"; "bartered" is no unknown value
        { Kind::unknownCondition, 2 }, // absent, "unknown"; "mint" is a stored text of its own
        { Kind::retired, 6 },
        { Kind::noPricing, 1 }, // 1000-1, prices never fetched
        // No fetch date; one past seven days beside a fresh one. Not: exactly seven days, and seven calendar
        // days across the change to summer time (less than 604,800 s).
        { Kind::outdatedPricing, 2 },
    };
    for (const auto &[kind, number] : expected) {
        const std::string name = SidebarItem(kind).id().toStdString();
        EXPECT_EQ(counts->count(kind), number) << name;
        EXPECT_EQ(listed(kind), counts->count(kind)) << name;
    }
    clearViewModelSettings();
}

} // namespace
