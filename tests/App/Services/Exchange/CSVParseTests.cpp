// Reading the pieces of a collection CSV file: fields of a record, dates and decimals.

#include "CSVTestSupport.h"

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

TEST(CSVParseLine, SplitsFieldsWithQuotesAnywhere)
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
        { QStringLiteral("ab\"c,d\"e"), { "abc,de" } },
        { QStringLiteral("\"two\nlines\",\"cr\r\nlf\""), { "two\nlines", "cr\r\nlf" } },
        { QStringLiteral("\"open,to the end"), { "open,to the end" } },
        { QStringLiteral("\"\""), { "" } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(CSVExportImportService::parseLine(c.record), c.fields) << qPrintable(c.record);
}

TEST(CSVParseDate, ReadsInternetDateTimesAndCalendarDatesOnly)
{
    LocalTimeZone zone("Asia/Tokyo");
    const struct
    {
        const char *text;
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
        EXPECT_EQ(date.has_value(), c.date.has_value()) << c.text;
        if (date && c.date) {
            EXPECT_EQ(date->toMSecsSinceEpoch(), c.date->toMSecsSinceEpoch()) << c.text;
        }
    }
    EXPECT_EQ(CSVExportImportService::parseDate(u"2024-03-05")->toUTC(), utc(2024, 3, 4, 15))
        << "midnight in Tokyo is 15:00 UTC the day before";
}

TEST(CSVParseDecimal, UsesThePointWhateverTheLocale)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(CSVExportImportService::parseDecimal(u"12.5"), KestrovaCore::Decimal::parse("12.5"));
    EXPECT_EQ(CSVExportImportService::parseDecimal(u"1299.99"), KestrovaCore::Decimal::parse("1299.99"));
    EXPECT_EQ(CSVExportImportService::parseDecimal(u"-3"), KestrovaCore::Decimal(-3));
    EXPECT_FALSE(CSVExportImportService::parseDecimal(u"12,50")) << "never read as twelve and a half";
    EXPECT_FALSE(CSVExportImportService::parseDecimal(u"1.299,99"));
    EXPECT_FALSE(CSVExportImportService::parseDecimal(u"€12"));
    EXPECT_FALSE(CSVExportImportService::parseDecimal(u"NaN"));
    QLocale::setDefault(QLocale::c());
}

} // namespace
