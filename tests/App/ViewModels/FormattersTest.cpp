/*
 * Pins the exact text of the formatting helpers for prices, calendar dates, relative dates and
 * byte counts by comparing whole strings, so a change in spacing, symbol placement or rounding
 * fails a case. Prices reach the formatter as exact decimals parsed from text, so half-rounding
 * cases such as 2.675 are checked without binary floating point. Most cases use a fixed US English
 * locale, and German, Swedish and British locales show how separators, symbol placement and day
 * order change. Relative dates are measured against a fixed zoned moment, except in one test that
 * reads the real clock.
 */
#include "ViewModels/Formatters.h"
#include "QtPrinters.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using KestrovaCore::Decimal;
namespace Formatters = Kestrova::Formatters;

namespace {

// Built explicitly, not taken from the system, so the expected separators, grouping and symbol
// placement hold on any machine.
const QLocale kUS(QLocale::English, QLocale::UnitedStates);

Decimal dec(const char *text)
{
    // The parse result is dereferenced without a check, so only valid decimal text may be passed
    // here.
    return *Decimal::parse(text);
}

// One price to format. The amount stays as text until it is parsed, so it reaches the formatter as
// an exact decimal.
struct PriceCase
{
    const char *amount;
    const char *code; // null: no code
    QLocale locale;
    QString expected;
};

TEST(FormattersTest, PricesFollowTheCurrencyTableWithExactDigits)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale swedish(QLocale::Swedish, QLocale::Sweden);
    // The cases cover half rounding at two and at zero fraction digits, symbols that differ from
    // the code (CA$, A$), codes printed as they stand, and German and Swedish order with the
    // symbol after the amount and a no-break space.
    const PriceCase cases[] = {
        { "0", nullptr, kUS, QStringLiteral("$0.00") }, { "1234.5", "USD", kUS, QStringLiteral("$1,234.50") },
        { "1234.5", "JPY", kUS, QStringLiteral("\u00a51,235") }, // no decimals, half away from zero
        { "12.345", "EUR", kUS, QStringLiteral("\u20ac12.35") },
        { "2.675", "GBP", kUS, QStringLiteral("\u00a32.68") }, // 2.675 as a double would round down
        { "0.125", "CAD", kUS, QStringLiteral("CA$0.13") }, { "99", "AUD", kUS, QStringLiteral("A$99.00") },
        { "5", "CHF", kUS, QStringLiteral("CHF5.00") }, { "1000000", "NOK", kUS, QStringLiteral("NOK1,000,000.00") },
        { "7", "XYZ", kUS, QStringLiteral("XYZ 7.00") }, // outside the table: the code itself, apart
        { "1234.5", "EUR", german, QStringLiteral("1.234,50\u00a0\u20ac") },
        { "1234.5", "SEK", swedish, QStringLiteral("1\u00a0234,50\u00a0kr") }, // the locale's own symbol
    };
    for (const PriceCase &c : cases) {
        // A null code becomes nullopt, meaning no currency at all. The empty-string form of no
        // code is covered separately in ACodeGivenOnceDoesNotStickToLaterCalls.
        const std::optional<QString> code = c.code ? std::optional(QString::fromLatin1(c.code)) : std::nullopt;
        // The streamed amount and code name the failing row, since the loop gives no index of its
        // own.
        EXPECT_EQ(Formatters::formatPrice(dec(c.amount), code, c.locale), c.expected)
            << c.amount << " " << (c.code ? c.code : "none");
    }
}

TEST(FormattersTest, NegativeAmountsKeepTheLocaleSignAndAbsentOnesReadNA)
{
    const QString negative = Formatters::formatPrice(dec("-5"), QStringLiteral("USD"), kUS);
    // Checked loosely first so that a failure prints the actual text. The exact check then
    // requires the minus sign before the dollar sign.
    EXPECT_TRUE(negative.contains(QStringLiteral("5.00")) && negative.contains(QLatin1Char('$')))
        << qPrintable(negative);
    EXPECT_EQ(negative, QStringLiteral("-$5.00"));
    // An absent amount reads N/A even though a currency code is given.
    EXPECT_EQ(Formatters::formatPrice(std::nullopt, QStringLiteral("EUR"), kUS), QStringLiteral("N/A"));
}

TEST(FormattersTest, ACodeGivenOnceDoesNotStickToLaterCalls)
{
    // The euro call comes first. If the formatter kept the code from an earlier call, the two
    // calls below would print euros instead of dollars.
    EXPECT_EQ(Formatters::formatPrice(dec("3"), QStringLiteral("EUR"), kUS), QStringLiteral("\u20ac3.00"));
    EXPECT_EQ(Formatters::formatPrice(dec("3"), std::nullopt, kUS), QStringLiteral("$3.00"));
    // An empty string counts as no code, the same as nullopt.
    EXPECT_EQ(Formatters::formatPrice(dec("3"), QString(), kUS), QStringLiteral("$3.00"));
}

TEST(FormattersTest, SupportedCurrenciesInTheirOrder)
{
    // The order of the list is part of the contract. Fraction digits come from the same table:
    // zero for yen and two for the Danish krone.
    EXPECT_EQ(Formatters::supportedCurrencyCodes(),
        QStringList({ "USD", "EUR", "GBP", "CAD", "AUD", "JPY", "CHF", "SEK", "DKK", "NOK" }));
    EXPECT_EQ(Formatters::currencyFractionDigits(QStringLiteral("JPY")), 0);
    EXPECT_EQ(Formatters::currencyFractionDigits(QStringLiteral("DKK")), 2);
}

TEST(FormattersTest, DatesShowTheLocalCalendarDayWithoutTime)
{
    // A time at noon keeps the calendar day at 5 January under any ordinary UTC offset, so the
    // expected dates do not depend on the machine.
    const QDateTime noon(QDate(2024, 1, 5), QTime(12, 0));
    EXPECT_EQ(Formatters::mediumDate(noon, kUS), QStringLiteral("Jan 5, 2024"));
    EXPECT_EQ(
        Formatters::mediumDate(noon, QLocale(QLocale::English, QLocale::UnitedKingdom)), QStringLiteral("5 Jan 2024"));
    EXPECT_EQ(Formatters::shortDate(noon, kUS), QStringLiteral("1/5/24"));
    EXPECT_EQ(Formatters::formatDate(noon, kUS), QStringLiteral("Jan 5, 2024"));
    // A missing value and an invalid QDateTime both read Unknown.
    EXPECT_EQ(Formatters::formatDate(std::nullopt, kUS), QStringLiteral("Unknown"));
    EXPECT_EQ(Formatters::formatDate(QDateTime(), kUS), QStringLiteral("Unknown"));
}

TEST(FormattersTest, RelativeDatesUseTheLargestCalendarUnit)
{
    // The moment is fixed in a named zone and passed as now, so these cases never read the clock.
    const QDateTime now(QDate(2024, 3, 15), QTime(10, 0), QTimeZone("Europe/Berlin"));
    // Counts are truncated to the largest whole unit. For example, 2 h 0 min 59 s back reads 2
    // hr., 8 days reads 1 wk., 40 days reads 1 mo. and 400 days reads 1 yr. A difference of zero
    // is phrased as the future.
    const struct
    {
        QDateTime date;
        QString expected;
    } cases[] = {
        { now, QStringLiteral("in 0 sec.") },
        { now.addSecs(60), QStringLiteral("in 1 min.") },
        { now.addSecs(-10), QStringLiteral("10 sec. ago") },
        { now.addSecs(-2 * 3600 - 59), QStringLiteral("2 hr. ago") },
        { now.addDays(-1), QStringLiteral("1 day ago") },
        { now.addDays(-3), QStringLiteral("3 days ago") },
        { now.addDays(3), QStringLiteral("in 3 days") },
        { now.addDays(-8), QStringLiteral("1 wk. ago") },
        { now.addDays(-40), QStringLiteral("1 mo. ago") },
        { now.addMonths(2), QStringLiteral("in 2 mo.") },
        { now.addDays(-400), QStringLiteral("1 yr. ago") },
        // Across the change to summer time (31 March): still whole days of the calendar.
        { now.addDays(20), QStringLiteral("in 2 wk.") },
        { now.toUTC().addSecs(-90), QStringLiteral("1 min. ago") },
    };
    // The date in ISO form identifies which case failed.
    for (const auto &c : cases)
        EXPECT_EQ(Formatters::relativeDate(c.date, now), c.expected) << qPrintable(c.date.toString(Qt::ISODate));
}

TEST(FormattersTest, RelativeDateAgainstNowOrUnknown)
{
    // formatRelativeDate measures against the current time. The offsets therefore sit mid-unit: 90
    // seconds ahead cannot drop below one minute or reach two, and three days plus five seconds
    // stays at three days.
    EXPECT_EQ(Formatters::formatRelativeDate(std::nullopt), QStringLiteral("Unknown"));
    // A minute and a half ahead stays "in 1 min." however slow the machine is.
    EXPECT_EQ(Formatters::formatRelativeDate(QDateTime::currentDateTime().addSecs(90)), QStringLiteral("in 1 min."));
    EXPECT_EQ(Formatters::formatRelativeDate(QDateTime::currentDateTime().addDays(-3).addSecs(-5)),
        QStringLiteral("3 days ago"));
}

TEST(FormattersTest, ByteCountsInMegabytesAndGigabytes)
{
    // A megabyte here is 1,000,000 bytes, so 1048576 reads 1 MB and 1050000 reads 1.1 MB. Values
    // show one decimal, halves round up (150000 gives 0.2), and a trailing .0 is dropped. Any
    // positive count below that is raised to 0.1, and negative counts read 0. Once megabytes round
    // to 1000, as 999960000 does (999.96 MB), the unit becomes GB with up to two decimals and
    // group separators.
    const struct
    {
        qint64 bytes;
        QString expected;
    } cases[] = {
        { 0, QStringLiteral("0 MB") },
        { -5, QStringLiteral("0 MB") },
        { 1, QStringLiteral("0.1 MB") }, // a cache that holds anything never reads as empty
        { 49999, QStringLiteral("0.1 MB") },
        { 50000, QStringLiteral("0.1 MB") },
        { 123456, QStringLiteral("0.1 MB") },
        { 150000, QStringLiteral("0.2 MB") },
        { 390000, QStringLiteral("0.4 MB") },
        { 390 * 1024, QStringLiteral("0.4 MB") },
        { 512000, QStringLiteral("0.5 MB") }, // megabytes, never kilobytes
        { 999999, QStringLiteral("1 MB") },
        { 1000000, QStringLiteral("1 MB") },
        { 1048576, QStringLiteral("1 MB") },
        { 1050000, QStringLiteral("1.1 MB") },
        { 12345678, QStringLiteral("12.3 MB") },
        { 500000000, QStringLiteral("500 MB") },
        { 999949999, QStringLiteral("999.9 MB") },
        { 999960000, QStringLiteral("1 GB") },
        { 1500000000, QStringLiteral("1.5 GB") },
        { 2345678901, QStringLiteral("2.35 GB") },
        { 1500000000000, QStringLiteral("1,500 GB") },
    };
    for (const auto &c : cases)
        EXPECT_EQ(Formatters::byteCount(c.bytes, kUS), c.expected) << c.bytes;
    // Only the decimal separator changes under German, which shows the number is formatted through
    // the locale.
    EXPECT_EQ(Formatters::byteCount(12345678, QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("12,3 MB"));
}

} // namespace
