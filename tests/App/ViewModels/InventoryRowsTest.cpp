/*
 * Tests the row functions behind the inventory spreadsheet on a real in-memory store. The fixture
 * inserts catalog sets and copies, loads them into an InventoryEntries snapshot with
 * loadFromObjects, and runs filtered or totals on that snapshot. It then maps the surviving
 * entries back to store objects by their id. Expectations are written as each copy's notes, which
 * the fixture uses as a label. The cases cover status and text filtering, code-point ordering of
 * set numbers, whole-local-day date bounds, and totals kept per currency.
 */
#include "InventoryTestSupport.h"
#include "ViewModelTestSupport.h"

#include "ViewModels/InventoryRows.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using Kestrova::BrickSet;
using Kestrova::CatalogSet;
using Kestrova::Context;
using KestrovaCore::Decimal;
using namespace Kestrova::InventoryRows;
using namespace KestrovaTest;

namespace {

// Fields for one test copy. A name without a number is never attached to any set.
struct CopyFields
{
    QString label; // the copy's notes, to tell copies apart in expectations
    std::optional<QString> number; // none: no catalog set
    std::optional<QString> name;
    // Mapped to the copy's disposed flag, which the status filters read.
    bool disposed = false;
};

class InventoryRowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets a fresh in-memory store, so objects inserted by one test never appear in
        // another. The assertion stops the test if the store did not open.
        container = openMemoryStore();
        ASSERT_TRUE(container);
    }

    Context &context() { return container->viewContext(); }

    // Returns the set already made for a number, so copies that share a number share one set. On
    // reuse the name of the later call is ignored.
    CatalogSet *setFor(const QString &number, const std::optional<QString> &name)
    {
        for (CatalogSet *set : sets)
            if (set->setNumber() == number)
                return set;
        auto *set = context().insert<CatalogSet>();
        set->setSetNumber(number);
        set->setName(name);
        sets.append(set);
        return set;
    }

    BrickSet *makeCopy(const CopyFields &fields)
    {
        auto *copy = context().insert<BrickSet>();
        copy->setId(QUuid::createUuid());
        // Stamped with the current UTC time. DateBoundsAreWholeLocalDays overwrites it to place
        // copies on chosen days.
        copy->setDateAdded(QDateTime::currentDateTimeUtc());
        copy->setNotes(fields.label);
        copy->setIsDisposed(fields.disposed);
        if (fields.number)
            copy->setCatalogSet(setFor(*fields.number, fields.name));
        // Kept in creation order. The expected row order comes from the filter's sorting, not from
        // this list.
        copies.append(copy);
        return copy;
    }

    // The copies that the filter keeps, in the spreadsheet's order, as it reads them.
    QList<BrickSet *> rows(const QList<BrickSet *> &of, const Filter &filter)
    {
        // A fresh snapshot is built on each call, so the filter sees the objects' current values.
        // Each kept entry's id is looked up again in the view context to recover the copy.
        Kestrova::InventoryEntries entries;
        loadFromObjects(entries, of);
        QList<BrickSet *> kept;
        for (const Entry *entry : filtered(entries.ordered(), filter, entries.setCount()))
            kept.append(context().existingObject<BrickSet>(entry->id));
        return kept;
    }

    // Sums every loaded entry without filtering, so the case's own amounts alone decide the
    // totals.
    static QList<CurrencyTotal> totalsOf(const QList<BrickSet *> &of, Kestrova::InventoryRows::Amount amount)
    {
        Kestrova::InventoryEntries entries;
        loadFromObjects(entries, of);
        return totals(QList<Entry *>(entries.ordered().begin(), entries.ordered().end()), amount);
    }

    static QStringList labels(const QList<BrickSet *> &rows)
    {
        QStringList result;
        // Copies without notes give an empty label.
        for (const BrickSet *copy : rows)
            result.append(copy->notes().value_or(QString()));
        return result;
    }

    // The store that holds the objects. The raw pointers in sets and copies refer to objects in
    // its view context.
    std::unique_ptr<Kestrova::Container> container;
    QList<CatalogSet *> sets;
    QList<BrickSet *> copies; // in "fetch" order
};

// One collection, filtered by status and search text.
TEST_F(InventoryRowsTest, StatusAndSearch)
{
    // Two copies share the Falcon name under different numbers. One copy has no set at all, and
    // one has a set with no name.
    for (const CopyFields &fields : std::vector<CopyFields> {
             { "castle", "6080-1", "King's Castle" },
             { "station", "60246-1", "Police Station", true },
             { "cafe", "10182-1", QStringLiteral("Caf\u00E9 Corner") },
             { "falcon", "75192-1", "Millennium Falcon" },
             { "falcon-b", "75192-2", "Millennium Falcon", true },
             { "unlinked", std::nullopt, std::nullopt },
             { "nameless", "40000-1", std::nullopt },
         })
        makeCopy(fields);

    struct Case
    {
        const char *what;
        QString status;
        QString search;
        QStringList expected;
    };
    // By set number: none, 10182-1, 40000-1, 60246-1, 6080-1, 75192-1, 75192-2.
    const QStringList all { "unlinked", "cafe", "nameless", "station", "castle", "falcon", "falcon-b" };
    // Expected lists follow set-number order, with the unlinked copy first. Status text is
    // compared exactly, so a capitalised Disposed falls back to all. The search matches a name or
    // number ignoring case and after canonical composition, but it does not strip accents or trim
    // blanks.
    const Case cases[] = {
        { "all, no search", allFilter, {}, all },
        { "in stock only", inStockFilter, {}, { "unlinked", "cafe", "nameless", "castle", "falcon" } },
        { "disposed only", disposedFilter, {}, { "station", "falcon-b" } },
        { "unknown status text reads as all", "Disposed", {}, all },
        { "empty status text reads as all", "", {}, all },
        { "one blank finds names with a blank", allFilter, " ", { "cafe", "station", "castle", "falcon", "falcon-b" } },
        { "case ignored", allFilter, "CASTLE", { "castle" } },
        { "the stored suffix is searched", allFilter, "-1", { "cafe", "nameless", "station", "castle", "falcon" } },
        { "number substring", allFilter, "7519", { "falcon", "falcon-b" } },
        { "search and status together", disposedFilter, "falcon", { "falcon-b" } },
        { "canonically equal text matches", allFilter, QStringLiteral("CAFE\u0301"), { "cafe" } },
        { "no folding of diacritics", allFilter, "cafe", {} },
        { "blanks are not trimmed", allFilter, "castle ", {} },
        { "no match", allFilter, "zzz", {} },
    };
    // The date bounds stay empty, so only status and search decide which rows are kept.
    for (const Case &c : cases)
        EXPECT_EQ(labels(rows(copies, Filter { c.status, c.search, std::nullopt, std::nullopt })), c.expected)
            << c.what;
}

// Set numbers in code-point order, stable for copies of one set.
TEST_F(InventoryRowsTest, OrderBySetNumberCodePoints)
{
    makeCopy({ "200-1 first", "200-1", "A" });
    makeCopy({ "200-2", "200-2", "B" });
    makeCopy({ "1000-1", "1000-1", "C" });
    makeCopy({ "lower", "a-1", "D" });
    makeCopy({ "upper", "B-1", "E" });
    // U+1F600 lies above U+FF21 as a code point, so this copy must sort last even though its first
    // UTF-16 unit is a surrogate below U+FF21.
    makeCopy({ "astral", QStringLiteral("\U0001F600-1"), "F" });
    makeCopy({ "fullwidth", QStringLiteral("\uFF21-1"), "G" });
    // A second copy of 200-1, made last, must still follow the first copy of that set.
    makeCopy({ "200-1 second", "200-1", "A" });
    makeCopy({ "none", std::nullopt, std::nullopt });
    // Digits compare character by character, so 1000-1 precedes 200-1. Uppercase B precedes
    // lowercase a. The copy without a set leads, and the two 200-1 copies keep their creation
    // order.
    const QStringList expected { "none", "1000-1", "200-1 first", "200-1 second", "200-2", "upper", "lower",
        "fullwidth", "astral" };
    EXPECT_EQ(labels(rows(copies, Filter { allFilter, {}, {}, {} })), expected);

    struct Case
    {
        QString a;
        QString b;
        int sign;
    };
    const Case pairs[] = {
        { "1000-1", "200-1", -1 },
        { "B", "a", -1 },
        { "abc", "ab", 1 },
        { "", "", 0 },
        // U+FF21 is below U+1F600, though its UTF-16 unit is above the surrogate.
        { QStringLiteral("\uFF21"), QStringLiteral("\U0001F600"), -1 },
        { QStringLiteral("\U0001F600"), QStringLiteral("\U0001F601"), -1 },
    };
    for (const Case &c : pairs) {
        const int got = Kestrova::compareCodePoints(c.a, c.b);
        // Only the sign is compared, so any magnitude passes: (got > 0) - (got < 0) maps 37 to 1,
        // -2 to -1 and 0 to 0.
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << qPrintable(c.a) << " vs " << qPrintable(c.b);
    }
}

// The bounds take whole local days, by the effective date (acquired, else added).
TEST_F(InventoryRowsTest, DateBoundsAreWholeLocalDays)
{
    // Makes New York the local zone for this test, so local days and the 23-hour 10 March do not
    // depend on the machine.
    LocalTimeZone zone("America/New_York");
    auto local = [](int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0) {
        return QDateTime(QDate(y, m, d), QTime(h, min, s, ms), Qt::LocalTime);
    };
    // Each copy's set number equals its label, so the expected lists sort by label. Dates are
    // stored as UTC, and an acquisition date is set only when given, so the filter must fall back
    // to the date added.
    auto copy = [&](const char *label, const QDateTime &added, const std::optional<QDateTime> &acquired) {
        BrickSet *c = makeCopy({ label, QString::fromLatin1(label), "x" });
        c->setDateAdded(added.toUTC());
        if (acquired)
            c->setAcquisitionDate(acquired->toUTC());
    };
    copy("day-start", local(2024, 6, 1), std::nullopt);
    // The last millisecond of 1 June, which a bound on that day must still include.
    copy("day-end", local(2024, 6, 1, 23, 59, 59, 999), std::nullopt);
    // Exactly midnight of 2 June, which belongs to the next day and must fall outside a 1 June
    // bound.
    copy("next-midnight", local(2024, 6, 2), std::nullopt);
    copy("eve", local(2024, 5, 31, 23, 59, 59, 999), std::nullopt);
    // Added on 1 June 2024 but acquired in 2019. The acquisition date decides, so a 2024 bound
    // leaves this copy out.
    copy("acquired-2019", local(2024, 6, 1, 12), local(2019, 3, 1, 12));
    // 10 March 2024 has 23 hours in New York; the day still ends at the next midnight.
    copy("short-day-late", local(2024, 3, 10, 23, 30), std::nullopt);
    copy("after-short-day", local(2024, 3, 11), std::nullopt);

    struct Case
    {
        const char *what;
        std::optional<QDateTime> from;
        std::optional<QDateTime> to;
        QStringList expected;
    };
    // Bounds widen to the start of the from day and the end of the to day. So a from at 18:00 and
    // a to at 06:00 on 1 June still keep that whole day, while next-midnight falls on 2 June. A
    // from day after the to day keeps nothing.
    const Case cases[] = {
        { "one day, bounds at odd times", local(2024, 6, 1, 18), local(2024, 6, 1, 6), { "day-end", "day-start" } },
        { "from only", local(2024, 6, 1, 23), std::nullopt, { "day-end", "day-start", "next-midnight" } },
        { "to only", std::nullopt, local(2024, 5, 31),
            { "acquired-2019", "after-short-day", "eve", "short-day-late" } },
        { "a 2019 range holds the copy acquired then", local(2019, 1, 1), local(2019, 12, 31), { "acquired-2019" } },
        { "a 2024 day leaves it out though added then", local(2024, 6, 1), local(2024, 6, 1),
            { "day-end", "day-start" } },
        { "23-hour day", local(2024, 3, 10), local(2024, 3, 10), { "short-day-late" } },
        { "from after to", local(2024, 6, 2), local(2024, 6, 1), {} },
    };
    for (const Case &c : cases)
        EXPECT_EQ(labels(rows(copies, Filter { allFilter, {}, c.from, c.to })), c.expected) << c.what;

    // The 10 March day lasts 82,800,000 ms (23 × 3600 × 1000). The day therefore ends at the next
    // local midnight, not at its start plus 24 hours.
    EXPECT_EQ(endOfLocalDay(local(2024, 3, 10, 12)) - startOfLocalDay(local(2024, 3, 10, 12)), 23 * 3600 * 1000LL);
}

// Totals never add different currencies; zero totals are not shown.
TEST_F(InventoryRowsTest, TotalsPerCurrency)
{
    struct Amount
    {
        std::optional<Decimal> value;
        std::optional<QString> currency;
    };
    // Unlike the file-level helper in FormattersTest, this one keeps the optional, so absent
    // amounts can be expressed.
    auto dec = [](const char *text) { return Decimal::parse(text); };
    struct Case
    {
        const char *what;
        std::vector<Amount> amounts;
        QList<CurrencyTotal> expected;
    };
    // Results are ordered by code, EUR before USD. A missing or empty code is summed as USD. A
    // total of zero, whether 0.00 or 4 plus -4, is dropped. A sum that overflows, here the largest
    // int64 plus one, keeps its currency with no amount.
    const Case cases[] = {
        { "one currency", { { dec("10"), "EUR" }, { dec("5.5"), "EUR" } }, { { "EUR", dec("15.5") } } },
        { "two currencies stay apart", { { dec("10"), "USD" }, { dec("5"), "EUR" } },
            { { "EUR", dec("5") }, { "USD", dec("10") } } },
        { "no code counts as USD, as its cell shows it",
            { { dec("10"), std::nullopt }, { dec("5"), "USD" }, { dec("1"), "" } }, { { "USD", dec("16") } } },
        { "rows without an amount are skipped", { { std::nullopt, "GBP" }, { dec("2"), "GBP" } },
            { { "GBP", dec("2") } } },
        { "0.00 is zero and not shown", { { dec("0.00"), "EUR" } }, {} },
        { "a currency summing to zero is left out", { { dec("4"), "EUR" }, { dec("-4"), "EUR" }, { dec("3"), "JPY" } },
            { { "JPY", dec("3") } } },
        { "a sum that does not fit is N/A",
            { { Decimal(std::numeric_limits<std::int64_t>::max()), "CHF" }, { dec("1"), "CHF" } },
            { { "CHF", std::nullopt } } },
        { "nothing", {}, {} },
    };
    for (const Case &c : cases) {
        // A fresh list per case keeps earlier cases' copies, which are still in the store, out of
        // the sums.
        QList<BrickSet *> rowsOf;
        for (const Amount &a : c.amounts) {
            // All copies share the 1-1 set. Totals group by currency only, not by set.
            BrickSet *copy = makeCopy({ "x", "1-1", "x" });
            copy->setPricePaid(a.value);
            copy->setPriceCurrency(a.currency);
            // The sold total reads the disposal price, also of copies not marked disposed.
            copy->setDisposalPrice(a.value);
            copy->setDisposalCurrency(a.currency);
            rowsOf.append(copy);
        }
        // Paid and sold read different fields that were given the same values, so both must
        // produce the same totals.
        EXPECT_EQ(totalsOf(rowsOf, Kestrova::InventoryRows::Amount::paid), c.expected) << c.what;
        EXPECT_EQ(totalsOf(rowsOf, Kestrova::InventoryRows::Amount::sold), c.expected) << c.what;
    }
}

} // namespace
