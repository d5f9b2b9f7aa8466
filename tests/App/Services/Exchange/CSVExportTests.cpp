// The collection CSV format as the export writes it: header, value forms, quoting, line order.

#include "CSVTestSupport.h"

#include <Models/BrickSet.h>
#include <Models/CatalogSet.h>
#include <Models/WishlistItem.h>

using namespace Kestrova;
using namespace KestrovaTest;
using KestrovaCore::Decimal;

namespace {

const QString kHeader = QStringLiteral(
    "id,set_number,set_name,year,theme,piece_count,date_added,is_favorite,rating,notes,acquisition_type,"
    "acquisition_date,acquisition_source,price_paid,price_currency,overall_condition,box_condition,"
    "instructions_condition,built_status,sticker_status,completeness,is_disposed,disposal_type,disposal_date,"
    "disposal_price,disposal_currency,disposal_notes,is_trashed,trashed_date,retired_date,entry_type");

class CSVExportTest : public CSVStoreFixture
{
protected:
    // Tokyo is UTC+9 all year: a local midnight is 15:00 UTC of the day before.
    LocalTimeZone m_zone { "Asia/Tokyo" };
};

TEST_F(CSVExportTest, EmptyCollectionGivesTheHeaderAloneWithoutLineFeed)
{
    EXPECT_EQ(CSVExportImportService::exportCSV({}, {}), kHeader);
    EXPECT_EQ(CSVExportImportService::columnNames().size(), 31);
}

TEST_F(CSVExportTest, OwnedCopyLineHasEveryValueInItsTextForm)
{
    BrickSet *copy = makeFullCopy(QUuid(QStringLiteral("{3f2504e0-4f89-11d3-9a0c-0305e82c3301}")));

    EXPECT_EQ(CSVExportImportService::exportCSV({ copy }, {}),
        kHeader
            + QStringLiteral("\n3F2504E0-4F89-11D3-9A0C-0305E82C3301,6080-1,King's Castle,1984,Castle,410,"
                             "2020-05-06T07:08:09Z,true,5,\"Gift, from \"\"Ann\"\"\",purchased,2019-01-02T00:00:00Z,"
                             "Fair,99.95,GBP,used,poor,good,built,applied,incomplete,true,sold,2021-03-04T00:00:00Z,"
                             "120,GBP,eBay,true,2022-08-09T00:00:00Z,1986-12-31,owned"));
}

TEST_F(CSVExportTest, DisposedTrashedCopyWithoutCatalogSetLeavesTheSetColumnsEmpty)
{
    auto *copy = view().insert<BrickSet>();
    copy->setId(QUuid(QStringLiteral("{00000000-0000-4000-8000-00000000000a}")));
    copy->setDateAdded(utc(2020, 1, 2, 3, 4, 5));
    copy->setIsDisposed(true);
    copy->setDisposalType(QStringLiteral("sold"));
    copy->setDisposalDate(utc(2021, 6, 7, 8, 9, 10));
    copy->setDisposalPrice(Decimal::parse("12.000"));
    copy->setDisposalCurrency(QStringLiteral("USD"));
    copy->setDisposalNotes(QStringLiteral("to a friend"));
    copy->setIsTrashed(true);
    copy->setTrashedDate(utc(2022, 1, 1));
    saveOrFail(view());

    EXPECT_EQ(CSVExportImportService::exportCSV({ copy }, {}).section(u'\n', 1),
        QStringLiteral("00000000-0000-4000-8000-00000000000A,,,,,,2020-01-02T03:04:05Z,false,0,,,,,,,,,,,,,true,sold,"
                       "2021-06-07T08:09:10Z,12,USD,to a friend,true,2022-01-01T00:00:00Z,,owned"));
}

TEST_F(CSVExportTest, WishlistLinesFollowTheCopiesAndLeaveZeroYearAndPiecesEmpty)
{
    CatalogSet *set = makeCatalogSet(view(), "6080-1");
    BrickSet *copy = makeCopy(view(), set);
    copy->setId(QUuid(QStringLiteral("{00000000-0000-4000-8000-000000000001}")));
    copy->setDateAdded(utc(2024, 1, 1));
    auto *falcon = view().insert<WishlistItem>();
    falcon->setSetNumber(QStringLiteral("75192-1"));
    falcon->setSetName(QStringLiteral("Millennium Falcon"));
    falcon->setYear(2017);
    falcon->setThemeName(QStringLiteral("Star Wars"));
    falcon->setPieceCount(7541);
    falcon->setNotes(QStringLiteral("not written"));
    falcon->setDateAdded(utc(2024, 1, 2, 3, 4, 5));
    auto *bare = view().insert<WishlistItem>();
    bare->setSetNumber(QStringLiteral("421-1"));
    bare->setDateAdded(utc(2024, 2, 3));
    saveOrFail(view());

    const QStringList lines = CSVExportImportService::exportCSV({ copy }, { falcon, bare }).split(u'\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[1],
        QStringLiteral("00000000-0000-4000-8000-000000000001,6080-1,,0,,0,2024-01-01T00:00:00Z,false,0,,unknown")
            + QString(10, u',') + QStringLiteral(",false,,,,,,false,,,owned"))
        << "a catalog set's year 0 and piece count 0 are written as 0";
    EXPECT_EQ(lines[2],
        QStringLiteral(",75192-1,Millennium Falcon,2017,Star Wars,7541,2024-01-02T03:04:05Z") + QString(23, u',')
            + QStringLiteral(",wishlist"));
    EXPECT_EQ(
        lines[3], QStringLiteral(",421-1,,,,,2024-02-03T00:00:00Z") + QString(23, u',') + QStringLiteral(",wishlist"));
    for (const QString &line : lines)
        EXPECT_EQ(CSVExportImportService::parseLine(line).size(), 31) << qPrintable(line);
}

TEST(CSVEscapeField, QuotesOnlyWhatTheReaderWouldSplit)
{
    const struct
    {
        QString value;
        QString field;
    } cases[] = {
        { {}, {} },
        { QStringLiteral("plain text"), QStringLiteral("plain text") },
        { QStringLiteral("a,b"), QStringLiteral("\"a,b\"") },
        { QStringLiteral("say \"hi\""), QStringLiteral("\"say \"\"hi\"\"\"") },
        { QStringLiteral("two\nlines"), QStringLiteral("\"two\nlines\"") },
        { QStringLiteral("cr\ronly"), QStringLiteral("\"cr\ronly\"") },
        { QStringLiteral("crlf\r\nend"), QStringLiteral("\"crlf\r\nend\"") },
        { QStringLiteral("line\u2028separator"), QStringLiteral("\"line\u2028separator\"") },
        { QStringLiteral("form\ffeed"), QStringLiteral("\"form\ffeed\"") },
        { QStringLiteral("\ttab and blanks "), QStringLiteral("\ttab and blanks ") },
    };
    for (const auto &c : cases)
        EXPECT_EQ(CSVExportImportService::escapeField(c.value), c.field) << qPrintable(c.value);
}

TEST_F(CSVExportTest, DatesAreUtcWholeSecondsAndTheCalendarDateIsLocal)
{
    using Form = CSVExportImportService::DateForm;
    const QDateTime localLate(QDate(2024, 3, 5), QTime(8, 0), Qt::LocalTime); // 2024-03-04T23:00:00Z
    EXPECT_EQ(
        CSVExportImportService::formatDate(localLate, Form::internetDateTime), QStringLiteral("2024-03-04T23:00:00Z"));
    EXPECT_EQ(CSVExportImportService::formatDate(localLate, Form::calendarDate), QStringLiteral("2024-03-05"));
    EXPECT_EQ(CSVExportImportService::formatDate(utc(2024, 3, 5, 1, 2, 3).addMSecs(999), Form::internetDateTime),
        QStringLiteral("2024-03-05T01:02:03Z"));
    EXPECT_TRUE(CSVExportImportService::formatDate(std::nullopt, Form::calendarDate).isNull());
}

} // namespace
