// Reading the pieces of a collection CSV file: fields of a record, dates and decimals.

#include "CSVTestSupport.h"

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

// Each case pins one rule of parseLine: a record with no text gives one empty field, spaces around
// fields are kept, a quote inside unquoted text is a literal character, a doubled quote inside a
// quoted field gives one quote, quoted commas and line breaks stay in the field, and an unclosed
// quote runs to the end of the record.
TEST(CSVParseLine, SplitsFieldsQuotedOnlyFromTheirStart)
{
    const struct
    {
        QString record;
        QStringList fields;
    } cases[] = {
        { QString(), { QString() } },
        { QStringLiteral("a,b,c"), { "a", "b", "c" } },
        { QStringLiteral("a,"), { "a", "" } },
        { QStringLiteral(" a , b "), { " a ", " b " } },
        { QStringLiteral("\"x, y\",z"), { "x, y", "z" } },
        { QStringLiteral("\"say \"\"hi\"\"\""), { "say \"hi\"" } },
        { QStringLiteral("ab\"c,d\"e"), { "ab\"c", "d\"e" } },
        { QStringLiteral("1, \"b, c\", x"), { "1", " b, c", " x" } },
        { QStringLiteral("box 5\" wide,x"), { "box 5\" wide", "x" } },
        { QStringLiteral("\"two\nlines\",\"cr\r\nlf\""), { "two\nlines", "cr\r\nlf" } },
        { QStringLiteral("\"open,to the end"), { "open,to the end" } },
        { QStringLiteral("\"\""), { "" } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(CSVExportImportService::parseLine(c.record), c.fields) << qPrintable(c.record);
}

TEST(CSVParseDate, ReadsInternetDateTimesAndCalendarDatesOnly)
{
    // Tokyo's offset of +9 hours puts local midnight at 15:00 UTC the previous day, so a calendar
    // date read as UTC midnight would not match.
    LocalTimeZone zone("Asia/Tokyo");
    const struct
    {
        const char *text;
        // An empty optional means parseDate must reject the text.
        std::optional<QDateTime> date;
    } cases[] = {
        { "2024-03-05T14:07:09Z", utc(2024, 3, 5, 14, 7, 9) },
        { "2024-03-05T14:07:09+02:00", utc(2024, 3, 5, 12, 7, 9) },
        { "2024-03-05T01:00:00-05:30", utc(2024, 3, 5, 6, 30) },
        { "2024-03-05", localMidnight(2024, 3, 5) },
        { "2024-02-29", localMidnight(2024, 2, 29) },
        { "05/03/2024", std::nullopt },
        { "2024-02-30", std::nullopt },
        { "2024-3-5", std::nullopt },
        { "2024-03-05T14:07:09", std::nullopt },
        { "2024-03-05T14:07:09.5Z", std::nullopt },
        { "2024-03-05T24:00:00Z", std::nullopt },
        { "2024-03-05 14:07:09Z", std::nullopt },
        { "2024-03-05T14:07:09+0200", std::nullopt },
        { "yesterday", std::nullopt },
    };
    for (const auto &c : cases) {
        const auto date = CSVExportImportService::parseDate(QString::fromLatin1(c.text));
        // Presence is compared first, so a case that is wrongly accepted or rejected still shows
        // its text.
        EXPECT_EQ(date.has_value(), c.date.has_value()) << c.text;
        if (date && c.date) {
            // Instants are compared as milliseconds, so a UTC result and a local-time result for
            // the same moment count as equal. For example, 01:00:00-05:30 is 06:30 UTC.
            EXPECT_EQ(date->toMSecsSinceEpoch(), c.date->toMSecsSinceEpoch()) << c.text;
        }
    }
    EXPECT_EQ(CSVExportImportService::parseDate(u"2024-03-05")->toUTC(), utc(2024, 3, 4, 15))
        << "midnight in Tokyo is 15:00 UTC the day before";
}

// A calendar date is the start of that local day, also where the clocks jump from 23:59:59 to 01:00 and
// local midnight does not exist.
TEST(CSVParseDate, CalendarDateIsTheStartOfTheLocalDayInEveryZone)
{
    const struct
    {
        const char *zone;
        const char *text;
        QDateTime start;
    } cases[] = {
        // clang-format off
        { "America/Sao_Paulo", "2018-11-03", utc(2018, 11, 3, 3) },
        { "America/Sao_Paulo", "2018-11-04", utc(2018, 11, 4, 3) }, // 01:00 -02
        { "America/Sao_Paulo", "2018-11-05", utc(2018, 11, 5, 2) },
        { "Asia/Beirut",       "2020-03-29", utc(2020, 3, 28, 22) },
        { "Africa/Cairo",      "2023-04-28", utc(2023, 4, 27, 22) },
        { "America/Santiago",  "2019-09-08", utc(2019, 9, 8, 4) },
        { "America/Havana",    "2019-03-10", utc(2019, 3, 10, 5) },
        { "Atlantic/Azores",   "2020-03-29", utc(2020, 3, 29, 1) },
        { "America/Asuncion",  "2019-10-06", utc(2019, 10, 6, 4) },
        { "Europe/Berlin",     "2020-03-29", utc(2020, 3, 28, 23) }, // the jump is at 02:00
        // clang-format on
    };
    for (const auto &c : cases) {
        // The zone is set inside the loop, so each case parses under its own zone and the previous
        // case's zone is dropped at the end of its pass.
        LocalTimeZone zone(c.zone);
        const auto date = CSVExportImportService::parseDate(QString::fromLatin1(c.text));
        // ASSERT ends the test before an empty result is dereferenced.
        ASSERT_TRUE(date) << c.zone << " " << c.text;
        EXPECT_TRUE(date->isValid()) << c.zone << " " << c.text;
        EXPECT_EQ(date->toMSecsSinceEpoch(), c.start.toMSecsSinceEpoch()) << c.zone << " " << c.text;
        // Formatting the parsed start as a calendar date must give back the same text, even on
        // days whose start is 01:00.
        EXPECT_EQ(CSVExportImportService::formatDate(date, CSVExportImportService::DateForm::calendarDate),
            QLatin1String(c.text))
            << c.zone;
    }
}

TEST(CSVParseDecimal, UsesThePointWhateverTheLocale)
{
    // German uses a comma as the decimal mark, so a locale-aware parse would read "12,50" as a
    // number, and this test would catch it.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(CSVExportImportService::parseDecimal(u"12.5"), KestrovaCore::Decimal::parse("12.5"));
    EXPECT_EQ(CSVExportImportService::parseDecimal(u"1299.99"), KestrovaCore::Decimal::parse("1299.99"));
    EXPECT_EQ(CSVExportImportService::parseDecimal(u"-3"), KestrovaCore::Decimal(-3));
    EXPECT_FALSE(CSVExportImportService::parseDecimal(u"12,50")) << "never read as twelve and a half";
    EXPECT_FALSE(CSVExportImportService::parseDecimal(u"1.299,99"));
    EXPECT_FALSE(CSVExportImportService::parseDecimal(u"€12"));
    EXPECT_FALSE(CSVExportImportService::parseDecimal(u"NaN"));
    // Restores the C locale so that later tests parse under the default locale.
    QLocale::setDefault(QLocale::c());
}

} // namespace
