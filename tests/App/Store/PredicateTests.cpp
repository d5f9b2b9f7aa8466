// One predicate, two evaluations: SQL over stored rows and C++ over a context's pending objects must give
// the same objects. Each case runs against the same data once saved (fresh context) and once unsaved.

#include "StoreTestSupport.h"

#include <Models/CachedPriceGuide.h>
#include <Store/ManagedObjectModel.h>

using namespace Kestrova;
using KestrovaCore::Decimal;
using KestrovaTest::StoreFixture;

namespace {

// Every date in the data and in the predicates is an offset from this one fixed UTC instant, so
// the expected matches do not depend on when the test runs.
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1750000000000, Qt::UTC);

// Five copies over three catalog sets (one copy without a set), with guides of various dates.
void makeData(Context &context)
{
    // Helper to insert a catalog set. A year of 0 is a stored value, not nil, so "unnamed" passes
    // integer comparisons such as < 3000 while its name stays nil.
    auto set = [&](const QString &number, const std::optional<QString> &name, int year) {
        auto *s = context.insert<CatalogSet>();
        s->setSetNumber(number);
        s->setName(name);
        s->setYear(qint16(year));
        return s;
    };
    auto *falcon = set("75192-1", QStringLiteral("Millennium Falcon"), 2017);
    auto *creme = set("40000-1", QStringLiteral("Crème Brûlée Café"), 2020);
    auto *unnamed = set("1-1", std::nullopt, 0);
    auto guide = [&](CatalogSet *s, const char *provider, std::optional<QDateTime> date) {
        auto *g = context.insert<CachedPriceGuide>();
        g->setConditionType("used");
        g->setGuideType("sold");
        g->setProviderName(QString::fromLatin1(provider));
        g->setLastFetchDate(date);
        g->setCatalogSet(s);
    };
    guide(falcon, "brickeconomy", kNow.addDays(-30));
    guide(falcon, "rapidapi", kNow);
    guide(creme, "brickeconomy", std::nullopt);
    // Helper to insert a copy. Its rating equals n and is what every case uses to name the copy;
    // dateAdded grows by n seconds, so copy 5 is the newest.
    auto copy = [&](int n, CatalogSet *s, bool trashed, std::optional<Decimal> paid, std::optional<QString> notes) {
        auto *c = context.insert<BrickSet>();
        // The id's last group takes n as its final digit, which fills the twelve hex digits only
        // while n is a single digit.
        c->setId(QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-00000000000%1").arg(n)));
        c->setDateAdded(kNow.addSecs(n));
        c->setCatalogSet(s);
        c->setIsTrashed(trashed);
        c->setPricePaid(paid);
        c->setNotes(notes);
        c->setRating(qint16(n));
    };
    copy(1, falcon, false, Decimal::parse("9.5"), QStringLiteral("ÉTAGÈRE top shelf"));
    copy(2, falcon, true, Decimal::parse("10"), std::nullopt);
    copy(3, creme, false, Decimal::parse("100.25"), QStringLiteral("gift"));
    copy(4, unnamed, false, std::nullopt, QStringLiteral(""));
    // Copy 5 has no catalog set at all, so every path through catalogSet is nil for it, and its
    // counts through the set are zero.
    copy(5, nullptr, false, Decimal::parse("-1"), QStringLiteral("loose"));
}

struct Case
{
    const char *name;
    Predicate predicate;
    QList<int> ratings; // the copies (by rating) that match
};

// Fetches the copies matching the predicate and returns their ratings. A failed fetch yields an
// empty list as well as a test failure. Sorting is optional because the fetch itself has no sort
// descriptors.
QList<int> ratingsOf(Context &context, const Predicate &predicate, bool sorted)
{
    FetchRequest request = BrickSet::fetchRequest();
    request.setPredicate(predicate);
    auto copies = context.fetch<BrickSet>(request);
    EXPECT_TRUE(copies) << (copies ? "" : qPrintable(copies.error().userInfoText()));
    QList<int> ratings;
    if (copies)
        for (BrickSet *copy : *copies)
            ratings << copy->rating();
    if (sorted)
        std::sort(ratings.begin(), ratings.end());
    // The store's count for the same request must equal the number fetched, so the count path is
    // checked against every predicate as well.
    EXPECT_EQ(KestrovaTest::storeCount(context, request), ratings.size());
    return ratings;
}

} // namespace

class PredicateTest : public StoreFixture
{
};

TEST_F(PredicateTest, SqlAndInMemoryEvaluationAgree)
{
    // This is copy 3's id. The "uuid" case compares it as a QUuid and the "uuid as text" case
    // compares it as its string form; both must match only copy 3.
    const QUuid third = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-000000000003"));
    // Each case lists the matching ratings. "key path not equal keeps nil" gives {3, 4, 5}: a nil
    // name counts as not equal. An ordering against nil is false, and its negation is true: !(year
    // > 2018) keeps copy 5. "any nil" gives only {3}: copies 4 and 5 have no guides, so no element
    // can be nil. "refresh rule" matches all five: 1 and 2 through the 30-day-old guide, 3 through
    // its undated guide, and 4 and 5 through a count of zero.
    const std::vector<Case> cases = {
        { "empty", Predicate(), { 1, 2, 3, 4, 5 } },
        { "false", Predicate::constant(false), {} },
        { "bool", key("isTrashed") == false, { 1, 3, 4, 5 } },
        { "bool not equal", key("isTrashed") != false, { 2 } },
        { "key path", key("catalogSet.setNumber") == "75192-1", { 1, 2 } },
        { "key path nil through absent link", key("catalogSet.name") == nullptr, { 4, 5 } },
        { "key path not equal keeps nil", key("catalogSet.name") != "Millennium Falcon", { 3, 4, 5 } },
        { "object nil", key("catalogSet") == nullptr, { 5 } },
        { "object not nil", key("catalogSet") != nullptr, { 1, 2, 3, 4 } },
        { "integer order", key("catalogSet.year") >= 2017, { 1, 2, 3 } },
        { "order with nil is false", key("catalogSet.year") < 3000, { 1, 2, 3, 4 } },
        { "decimal by value", key("pricePaid") > Decimal(9), { 1, 2, 3 } },
        { "decimal equality", key("pricePaid") == Decimal::parse("10").value(), { 2 } },
        { "date", key("dateAdded") > kNow.addSecs(3), { 4, 5 } },
        { "uuid", key("id") == third, { 3 } },
        { "uuid as text", key("id") == third.toString(), { 3 } },
        { "folded contains, diacritics and case", key("catalogSet.name").containsFolded("creme brulee"), { 3 } },
        { "folded contains in the data", key("notes").containsFolded("etagere"), { 1 } },
        { "folded contains of accented needle", key("notes").containsFolded("ÉtaGÈre"), { 1 } },
        { "folded contains of empty text", key("notes").containsFolded(""), {} },
        { "count zero", count("catalogSet.cachedPriceGuides") == 0, { 4, 5 } },
        { "count", count("catalogSet.cachedPriceGuides") >= 2, { 1, 2 } },
        { "any date", any("catalogSet.cachedPriceGuides.lastFetchDate") < kNow.addDays(-7), { 1, 2 } },
        { "any nil", any("catalogSet.cachedPriceGuides.lastFetchDate") == nullptr, { 3 } },
        { "any text", any("catalogSet.cachedPriceGuides.providerName") == "rapidapi", { 1, 2 } },
        { "nested and/or", (key("isTrashed") == false && key("catalogSet.year") > 2000) || key("rating") == 5,
            { 1, 3, 5 } },
        { "not with nil", !(key("catalogSet.year") > 2018), { 1, 2, 4, 5 } },
        { "not of and", !(key("notes") == "gift" && key("isTrashed") == false), { 1, 2, 4, 5 } },
        { "refresh rule of the price sync",
            count("catalogSet.cachedPriceGuides") == 0 || any("catalogSet.cachedPriceGuides.lastFetchDate") == nullptr
                || any("catalogSet.cachedPriceGuides.lastFetchDate") < kNow.addDays(-7),
            { 1, 2, 3, 4, 5 } },
    };

    auto container = openStore();
    makeData(container->viewContext());
    // A second container with its own store holds the unsaved copy of the data, so its fetches can
    // only evaluate pending objects in memory.
    auto memory = Container::openInMemory(CollectionModel::model());
    ASSERT_TRUE(memory);
    Context *pending = &(*memory)->viewContext();
    makeData(*pending); // the same data in a store of its own, never saved
    // Only the file-backed container is saved. Its view context then has nothing pending, and the
    // stored data is read back through a separate context.
    saveOrFail(container->viewContext());
    // A new background context starts with no registered or pending objects, so its fetches go
    // through SQL.
    auto stored = container->newBackgroundContext();

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both paths are sorted before the comparison. This case checks which objects match, not
        // their order.
        EXPECT_EQ(ratingsOf(*stored, c.predicate, true), c.ratings) << "SQL";
        EXPECT_EQ(ratingsOf(*pending, c.predicate, true), c.ratings) << "in memory";
    }
}

// Nil sorts first in ascending order and last in descending order. Trace of the year sort: 3
// (2020); then 2 and 1 (both 2017, newer dateAdded first); then 4 (year 0); then 5 (nil).
TEST_F(PredicateTest, SortsThroughToOnePathsAgreeWithNilFirst)
{
    auto container = openStore();
    makeData(container->viewContext());
    auto memory = Container::openInMemory(CollectionModel::model());
    ASSERT_TRUE(memory);
    Context *pending = &(*memory)->viewContext();
    makeData(*pending); // the same data in a store of its own, never saved
    saveOrFail(container->viewContext());
    auto stored = container->newBackgroundContext();

    const std::vector<std::pair<QList<SortDescriptor>, QList<int>>> sorts = {
        { { SortDescriptor("catalogSet.name"), SortDescriptor("rating") }, { 4, 5, 3, 1, 2 } },
        { { SortDescriptor("catalogSet.name", SortDescriptor::Order::descending), SortDescriptor("rating") },
            { 1, 2, 3, 4, 5 } },
        { { SortDescriptor("pricePaid") }, { 4, 5, 1, 2, 3 } },
        { { SortDescriptor("catalogSet.year", SortDescriptor::Order::descending),
              SortDescriptor("dateAdded", SortDescriptor::Order::descending) },
            { 3, 2, 1, 4, 5 } },
    };
    for (const auto &[descriptors, expected] : sorts) {
        // The same descriptors run against the SQL-backed context and the pending in-memory
        // context, and both must give the same expected order.
        for (Context *context : { stored.get(), pending }) {
            FetchRequest request = BrickSet::fetchRequest();
            request.setSortDescriptors(descriptors);
            auto copies = context->fetch<BrickSet>(request);
            ASSERT_TRUE(copies);
            QList<int> ratings;
            for (BrickSet *copy : *copies)
                ratings << copy->rating();
            EXPECT_EQ(ratings, expected) << (context == stored.get() ? "SQL" : "in memory");
        }
    }
}

// Each request here must fail with invalidRequest for both fetch and count, instead of quietly
// matching nothing. In the last case, catalogSet is compared with a BrickSet, which belongs to
// another entity.
TEST_F(PredicateTest, RequestsThatDoNotFitTheEntityFailClearly)
{
    auto container = openStore();
    Context &view = container->viewContext();
    const std::vector<std::pair<const char *, Predicate>> bad = {
        { "unknown key", key("nothing") == 1 },
        { "unknown key on a path", key("catalogSet.nothing") == 1 },
        { "to-many without any()", key("catalogSet.cachedPriceGuides.providerName") == "x" },
        { "count of an attribute", count("notes") == 1 },
        { "text for a date", key("dateAdded") == "yesterday" },
        { "contains on a number", key("rating").containsFolded("1") },
        { "ordering of an object", key("catalogSet") < 3 },
        { "object of another entity", key("catalogSet") == static_cast<ManagedObject *>(makeCopy(view, nullptr)) },
    };
    for (const auto &[name, predicate] : bad) {
        FetchRequest request = BrickSet::fetchRequest();
        request.setPredicate(predicate);
        auto result = view.fetch(request);
        ASSERT_FALSE(result) << name;
        EXPECT_EQ(result.error().code(), StoreError::Code::invalidRequest) << name;
        EXPECT_FALSE(view.count(request)) << name;
    }
    FetchRequest badSort = BrickSet::fetchRequest();
    // A sort through a to-many relationship has no single value per object, so the fetch must
    // fail.
    badSort.setSortDescriptors({ SortDescriptor("catalogSet.brickSets") });
    EXPECT_FALSE(view.fetch(badSort));
}

// A sorted fetch has three orders that must agree: SQLite's (a fetch with a limit sorts in SQL), the rows
// read unsorted and sorted in the context (a fetch without a limit), and pending objects sorted in memory.
// The texts tell code-point order from UTF-16 order (U+1F600 comes after U+FF3A), the decimals numeric order
// from text order.
TEST_F(PredicateTest, SortsInSqlAndInTheContextAgree)
{
    // A null name or price leaves that value unset, which is how nil rows enter the sorts.
    const struct
    {
        const char *name;
        const char *paid;
    } rows[] = {
        { "\xF0\x9F\x98\x80 smile", "10" }, // U+1F600
        { "\xEF\xBC\xBA wide", "9.5" }, // U+FF3A
        { "a", "-1" },
        { "B", nullptr },
        { "\xC3\xA9t\xC3\xA9", "100.25" }, // été
        { nullptr, "9.50" },
        { "a", "0.001" },
    };
    // Row n gets set number "n-1", rating n, and dateAdded kNow minus n seconds, so later rows are
    // older. The id's last group is n padded to twelve decimal digits, so ids sort by n.
    auto fill = [&](Context &context) {
        int n = 0;
        for (const auto &row : rows) {
            auto *set = context.insert<CatalogSet>();
            set->setSetNumber(QStringLiteral("%1-1").arg(n));
            if (row.name)
                set->setName(QString::fromUtf8(row.name));
            auto *copy = context.insert<BrickSet>();
            copy->setId(QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))));
            copy->setDateAdded(kNow.addSecs(-n));
            copy->setCatalogSet(set);
            // The post-increment happens after every other use of n in this iteration.
            copy->setRating(qint16(n++));
            if (row.paid)
                copy->setPricePaid(Decimal::parse(row.paid));
        }
    };
    auto container = openStore();
    // The stored data is filled and saved before the in-memory store gets its own unsaved copy.
    fill(container->viewContext());
    saveOrFail(container->viewContext());
    auto memory = Container::openInMemory(CollectionModel::model());
    ASSERT_TRUE(memory);
    Context *pending = &(*memory)->viewContext();
    fill(*pending);

    // Trace of the first sort: nil (5), then "B" (3) before "a" because code-point order is case
    // sensitive, then the two "a" rows with the older 6 before 2, then é (4), U+FF3A (1) and
    // U+1F600 (0). In the price sorts, 9.5 and 9.50 tie by value, so the second descriptor orders
    // rows 1 and 5.
    const std::vector<std::pair<QList<SortDescriptor>, QList<int>>> sorts = {
        { { SortDescriptor("catalogSet.name"), SortDescriptor("dateAdded") }, { 5, 3, 6, 2, 4, 1, 0 } },
        { { SortDescriptor("catalogSet.name", SortDescriptor::Order::descending) }, { 0, 1, 4, 2, 6, 3, 5 } },
        { { SortDescriptor("pricePaid"), SortDescriptor("rating", SortDescriptor::Order::descending) },
            { 3, 2, 6, 5, 1, 0, 4 } },
        { { SortDescriptor("pricePaid", SortDescriptor::Order::descending), SortDescriptor("id") },
            { 4, 0, 1, 5, 6, 2, 3 } },
    };
    // A limit of 100 makes the store sort in SQL. A limit of 0 reads the rows unsorted and sorts
    // them in the context.
    auto order = [](Context &context, const QList<SortDescriptor> &descriptors, int limit) {
        FetchRequest request = BrickSet::fetchRequest();
        request.setSortDescriptors(descriptors);
        request.setFetchLimit(limit);
        auto copies = context.fetch<BrickSet>(request);
        EXPECT_TRUE(copies);
        QList<int> ratings;
        if (copies)
            for (BrickSet *copy : *copies)
                ratings << copy->rating();
        return ratings;
    };
    for (const auto &[descriptors, expected] : sorts) {
        // Each call uses a fresh background context, so rows come from the store and not from
        // objects already registered in a context.
        const QList<int> sql = order(*container->newBackgroundContext(), descriptors, 100);
        // All seven rows must come back, which shows that the limit of 100 did not cut the result.
        EXPECT_EQ(sql.size(), 7);
        EXPECT_EQ(order(*container->newBackgroundContext(), descriptors, 0), sql) << "rows sorted in the context";
        EXPECT_EQ(order(*pending, descriptors, 0), sql) << "pending objects sorted in memory";
        EXPECT_EQ(sql, expected) << "SQL";
    }
}
