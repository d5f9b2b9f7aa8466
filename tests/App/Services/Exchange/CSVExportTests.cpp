// The collection CSV format as the export writes it: header, value forms, quoting, line order.

#include "CSVTestSupport.h"

#include <Models/BrickSet.h>
#include <Models/CatalogSet.h>
#include <Models/WishlistItem.h>
#include <Store/SortDescriptor.h>

using namespace Kestrova;
using namespace KestrovaTest;
using KestrovaCore::Decimal;

namespace {

// The 31 columns in the order the export writes them; the expected lines below are read against
// this order, so retired_date is index 29 and entry_type index 30.
const QString kHeader = QStringLiteral(
    "id,set_number,set_name,year,theme,piece_count,date_added,is_favorite,rating,notes,acquisition_type,"
    "acquisition_date,acquisition_source,price_paid,price_currency,overall_condition,box_condition,"
    "instructions_condition,built_status,sticker_status,completeness,is_disposed,disposal_type,disposal_date,"
    "disposal_price,disposal_currency,disposal_notes,is_trashed,trashed_date,retired_date,entry_type");

// m_zone holds the local zone at Tokyo while each test runs, so the calendar dates in the
// expectations do not depend on the machine running them.
class CSVExportTest : public CSVStoreFixture
{
protected:
    // Tokyo is UTC+9 all year: a local midnight is 15:00 UTC of the day before.
    LocalTimeZone m_zone { "Asia/Tokyo" };
};

TEST_F(CSVExportTest, EmptyCollectionGivesTheHeaderAloneWithoutLineFeed)
{
    // With no copies and no wishlist items the export is the header alone, with no line feed after
    // it, and the column list has 31 names.
    EXPECT_EQ(exportOrFail({}, {}), kHeader);
    EXPECT_EQ(CSVExportImportService::columnNames().size(), 31);
}

TEST_F(CSVExportTest, OwnedCopyLineHasEveryValueInItsTextForm)
{
    // makeFullCopy sets every column, so this line shows each text form: the id in upper case
    // without braces, booleans as true and false, the notes quoted with their quotes doubled
    // because of the comma, instants in UTC with Z and the retired date as a bare day.
    BrickSet *copy = makeFullCopy(QUuid(QStringLiteral("{3f2504e0-4f89-11d3-9a0c-0305e82c3301}")));

    EXPECT_EQ(exportOrFail({ copy }, {}),
        kHeader
            + QStringLiteral("\n3F2504E0-4F89-11D3-9A0C-0305E82C3301,6080-1,King's Castle,1984,Castle,410,"
                             "2020-05-06T07:08:09Z,true,5,\"Gift, from \"\"Ann\"\"\",purchased,2019-01-02T00:00:00Z,"
                             "Fair,99.95,GBP,used,poor,good,built,applied,incomplete,true,sold,2021-03-04T00:00:00Z,"
                             "120,GBP,eBay,true,2022-08-09T00:00:00Z,1986-12-31,owned"));
}

TEST_F(CSVExportTest, DisposedTrashedCopyWithoutCatalogSetLeavesTheSetColumnsEmpty)
{
    // A copy with no catalog set: set_number through piece_count come out empty, a zero rating is
    // still written as 0, and the disposal price 12.000 is written as 12 with its trailing zeros
    // dropped.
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

    // section(u'\n', 1) drops the header and leaves the one data line.
    EXPECT_EQ(exportOrFail({ copy }, {}).section(u'\n', 1),
        QStringLiteral("00000000-0000-4000-8000-00000000000A,,,,,,2020-01-02T03:04:05Z,false,0,,,,,,,,,,,,,true,sold,"
                       "2021-06-07T08:09:10Z,12,USD,to a friend,true,2022-01-01T00:00:00Z,,owned"));
}

TEST_F(CSVExportTest, WishlistLinesFollowTheCopiesAndLeaveZeroYearAndPiecesEmpty)
{
    // The catalog set made here has year and piece count 0, and the copy made by makeCopy writes
    // acquisition_type as unknown.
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
    // Wishlist lines carry only set_number through date_added and entry_type, so these notes never
    // reach the export.
    falcon->setNotes(QStringLiteral("not written"));
    falcon->setDateAdded(utc(2024, 1, 2, 3, 4, 5));
    auto *bare = view().insert<WishlistItem>();
    bare->setSetNumber(QStringLiteral("421-1"));
    bare->setDateAdded(utc(2024, 2, 3));
    saveOrFail(view());

    // Copy lines come first, then the wishlist items in the order given: the header plus three
    // lines.
    const QStringList lines = exportOrFail({ copy }, { falcon, bare }).split(u'\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[1],
        QStringLiteral("00000000-0000-4000-8000-000000000001,6080-1,,0,,0,2024-01-01T00:00:00Z,false,0,,unknown")
            + QString(10, u',') + QStringLiteral(",false,,,,,,false,,,owned"))
        << "a catalog set's year 0 and piece count 0 are written as 0";
    // A wishlist line has an empty id and 23 empty fields between date_added (index 6) and
    // entry_type (index 30); the comma in front of wishlist closes the last of them.
    EXPECT_EQ(lines[2],
        QStringLiteral(",75192-1,Millennium Falcon,2017,Star Wars,7541,2024-01-02T03:04:05Z") + QString(23, u',')
            + QStringLiteral(",wishlist"));
    // The item with neither year nor pieces set writes those columns empty, unlike the catalog
    // set's 0 on the copy line.
    EXPECT_EQ(
        lines[3], QStringLiteral(",421-1,,,,,2024-02-03T00:00:00Z") + QString(23, u',') + QStringLiteral(",wishlist"));
    // Every line, the header included, splits back into exactly 31 fields with the importer's own
    // parser.
    for (const QString &line : lines)
        EXPECT_EQ(CSVExportImportService::parseLine(line).size(), 31) << qPrintable(line);
}

TEST(CSVEscapeField, QuotesOnlyWhatTheReaderWouldSplit)
{
    // Each case pairs a value with the field escapeField must make of it: a comma, quote, CR, LF,
    // U+2028 or form feed forces quotes and doubles any quote, while a tab and blanks at either
    // end leave the field unquoted.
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
    // The calendar form takes the local date of the same instant: 23:00 UTC on the 4th is 08:00 on
    // the 5th in Tokyo.
    EXPECT_EQ(CSVExportImportService::formatDate(localLate, Form::calendarDate), QStringLiteral("2024-03-05"));
    // The 999 milliseconds are cut, not rounded: 01:02:03.999 is written as 01:02:03.
    EXPECT_EQ(CSVExportImportService::formatDate(utc(2024, 3, 5, 1, 2, 3).addMSecs(999), Form::internetDateTime),
        QStringLiteral("2024-03-05T01:02:03Z"));
    // No date gives a null string.
    EXPECT_TRUE(CSVExportImportService::formatDate(std::nullopt, Form::calendarDate).isNull());
}

// A store read back as the windows read it: dates come out of the store as UTC instants, and the export turns
// the retired date into the local calendar day of the zone it runs in.
class CSVExportGoldenTest : public CSVExportTest
{
protected:
    // Builds the UTC instant for a count of milliseconds since 1970; negative counts lie before
    // it.
    static QDateTime at(qint64 msSinceEpoch) { return QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::UTC); }

    // One copy per instant, each of its own catalog set retired at that instant; every date of the copy is
    // near the instant too (fractions of a second, before 1970, across changes of the clocks).
    void SetUp() override
    {
        // The base SetUp runs first so that view() and the store exist before any catalog set is
        // made.
        CSVExportTest::SetUp();
        const qint64 instants[] = {
            1711839600000, // 2024-03-30T23:00:00Z: midnight in Berlin the day its clocks go forward
            1711846799999, // 2024-03-31T00:59:59.999Z: 01:59:59 in Berlin, the last second before the jump
            1729989000000, // 2024-10-27T00:30:00Z: 02:30 in Berlin, the hour that comes twice
            1541300399000, // 2018-11-04T02:59:59Z: 23:59:59 in Sao Paulo before its midnight was skipped
            1541300400000, // 2018-11-04T03:00:00Z: 01:00 in Sao Paulo, the first moment of that day
            1325239199000, // 2011-12-30T09:59:59Z: the last second of 29 December in Apia, which skipped the 30th
            1325239200000, // 2011-12-30T10:00:00Z: midnight of 31 December in Apia
            1554566400000, // 2019-04-06T16:00:00Z: 02:30 on Lord Howe, an hour after its clocks went back half an hour
            -143240400500, // 1965-06-18T02:59:59.500Z: before 1970, half a second past the second
            -1, // 1969-12-31T23:59:59.999Z
            0, // 1970-01-01T00:00:00Z
            253402300799000, // 9999-12-31T23:59:59Z: east of UTC its local day is in the year 10000, written empty
        };
        // n gives each row its set number 1000+n, its name, year 1960+n, piece count 10n and the
        // last twelve id digits, zero padded so that sorting by id keeps the order of n, 10 after
        // 9.
        int n = 0;
        for (const qint64 ms : instants) {
            CatalogSet *set
                = makeCatalogSet(view(), QStringLiteral("%1-1").arg(1000 + n), QStringLiteral("Set %1").arg(n));
            set->setYear(qint16(1960 + n));
            set->setPieceCount(10 * n);
            set->setDateLastAvailable(at(ms));
            auto *copy = view().insert<BrickSet>();
            copy->setId(QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))));
            copy->setCatalogSet(set);
            copy->setDateAdded(at(ms));
            // Acquisition is 999 ms later and disposal 1 ms earlier, so the whole-second cut shows
            // on both sides: for 1711846799999 (00:59:59.999) they export as 01:00:00 and
            // 00:59:59, and for -1 as 1970-01-01T00:00:00Z and 1969-12-31T23:59:59Z.
            copy->setAcquisitionDate(at(ms + 999));
            copy->setDisposalDate(at(ms - 1));
            // The trashed date is one day later; for the last instant that day falls in the year
            // 10000, and the export writes it empty.
            copy->setTrashedDate(at(ms + 86400000));
            ++n;
        }
        saveOrFail(view());
    }

    // The export of every copy, fetched in a fresh context in id order as the windows fetch them.
    QString exportFromStore()
    {
        // A fresh context reads the copies back from the store file rather than using the objects
        // view() still holds, so the dates are exactly what the store returns.
        auto context = m_container->newBackgroundContext();
        FetchRequest request = BrickSet::fetchRequest();
        // Sorting by id fixes the line order the golden text expects; the prefetch asks the fetch
        // to load each copy's catalog set with it.
        request.setSortDescriptors({ SortDescriptor(QStringLiteral("id")) });
        request.setRelationshipsToPrefetch({ QStringLiteral("catalogSet") });
        auto copies = context->fetch<BrickSet>(request);
        EXPECT_TRUE(copies.has_value());
        // When the fetch fails, the EXPECT above records it and an empty string is returned, so
        // the comparison fails as well.
        return copies ? exportOrFail(*copies, {}) : QString();
    }

    // The "retired_date" column of every line after the header, joined by blanks.
    static QString retiredDates(const QString &csv)
    {
        QStringList dates;
        // mid(1) skips the header; value(29) gives an empty string for a line with fewer fields,
        // and empty dates still take their place in the join, which leaves the trailing blank seen
        // in the Berlin list.
        for (const QString &line : csv.split(u'\n').mid(1))
            dates.append(CSVExportImportService::parseLine(line).value(29));
        return dates.join(u' ');
    }
};

TEST_F(CSVExportGoldenTest, DatesAcrossClockChangesAreWrittenAsBefore)
{
    // Only retired_date follows the zone: the first row's 2024-03-30T23:00:00Z is midnight of the
    // 31st in Berlin, so it reads 2024-03-31 while every other column stays in UTC.
    LocalTimeZone berlin("Europe/Berlin");
    EXPECT_EQ(exportFromStore(),
        kHeader
            + QStringLiteral("\n00000000-0000-4000-8000-000000000000,1000-1,Set "
                             "0,1960,,0,2024-03-30T23:00:00Z,false,0,,,2024-03-30T23:00:00Z,,,,,,,,,,false,,2024-03-"
                             "30T22:59:59Z,,,,false,2024-03-31T23:00:00Z,2024-03-31,owned")
            + QStringLiteral("\n00000000-0000-4000-8000-000000000001,1001-1,Set "
                             "1,1961,,10,2024-03-31T00:59:59Z,false,0,,,2024-03-31T01:00:00Z,,,,,,,,,,false,,2024-03-"
                             "31T00:59:59Z,,,,false,2024-04-01T00:59:59Z,2024-03-31,owned")
            + QStringLiteral("\n00000000-0000-4000-8000-000000000002,1002-1,Set "
                             "2,1962,,20,2024-10-27T00:30:00Z,false,0,,,2024-10-27T00:30:00Z,,,,,,,,,,false,,2024-10-"
                             "27T00:29:59Z,,,,false,2024-10-28T00:30:00Z,2024-10-27,owned")
            + QStringLiteral("\n00000000-0000-4000-8000-000000000003,1003-1,Set "
                             "3,1963,,30,2018-11-04T02:59:59Z,false,0,,,2018-11-04T02:59:59Z,,,,,,,,,,false,,2018-11-"
                             "04T02:59:58Z,,,,false,2018-11-05T02:59:59Z,2018-11-04,owned")
            + QStringLiteral("\n00000000-0000-4000-8000-000000000004,1004-1,Set "
                             "4,1964,,40,2018-11-04T03:00:00Z,false,0,,,2018-11-04T03:00:00Z,,,,,,,,,,false,,2018-11-"
                             "04T02:59:59Z,,,,false,2018-11-05T03:00:00Z,2018-11-04,owned")
            + QStringLiteral("\n00000000-0000-4000-8000-000000000005,1005-1,Set "
                             "5,1965,,50,2011-12-30T09:59:59Z,false,0,,,2011-12-30T09:59:59Z,,,,,,,,,,false,,2011-12-"
                             "30T09:59:58Z,,,,false,2011-12-31T09:59:59Z,2011-12-30,owned")
            + QStringLiteral("\n00000000-0000-4000-8000-000000000006,1006-1,Set "
                             "6,1966,,60,2011-12-30T10:00:00Z,false,0,,,2011-12-30T10:00:00Z,,,,,,,,,,false,,2011-12-"
                             "30T09:59:59Z,,,,false,2011-12-31T10:00:00Z,2011-12-30,owned")
            + QStringLiteral("\n00000000-0000-4000-8000-000000000007,1007-1,Set "
                             "7,1967,,70,2019-04-06T16:00:00Z,false,0,,,2019-04-06T16:00:00Z,,,,,,,,,,false,,2019-04-"
                             "06T15:59:59Z,,,,false,2019-04-07T16:00:00Z,2019-04-06,owned")
            + QStringLiteral("\n00000000-0000-4000-8000-000000000008,1008-1,Set "
                             "8,1968,,80,1965-06-18T02:59:59Z,false,0,,,1965-06-18T03:00:00Z,,,,,,,,,,false,,1965-06-"
                             "18T02:59:59Z,,,,false,1965-06-19T02:59:59Z,1965-06-18,owned")
            + QStringLiteral("\n00000000-0000-4000-8000-000000000009,1009-1,Set "
                             "9,1969,,90,1969-12-31T23:59:59Z,false,0,,,1970-01-01T00:00:00Z,,,,,,,,,,false,,1969-12-"
                             "31T23:59:59Z,,,,false,1970-01-01T23:59:59Z,1970-01-01,owned")
            + QStringLiteral("\n00000000-0000-4000-8000-000000000010,1010-1,Set "
                             "10,1970,,100,1970-01-01T00:00:00Z,false,0,,,1970-01-01T00:00:00Z,,,,,,,,,,false,,1969-12-"
                             "31T23:59:59Z,,,,false,1970-01-02T00:00:00Z,1970-01-01,owned")
            + QStringLiteral("\n00000000-0000-4000-8000-000000000011,1011-1,Set "
                             "11,1971,,110,9999-12-31T23:59:59Z,false,0,,,9999-12-31T23:59:59Z,,,,,,,,,,false,,9999-12-"
                             "31T23:59:58Z,,,,false,,,owned"));
}

TEST_F(CSVExportGoldenTest, RetiredDatesAreTheLocalDayOfEachZone)
{
    // Each zone's list holds the retired days of the twelve rows in id order; the last entry is
    // empty wherever the local day of 9999-12-31T23:59:59Z falls in the year 10000, as in Berlin,
    // Apia, Lord Howe and Kathmandu.
    const struct
    {
        const char *zone;
        QString dates;
    } cases[] = {
        { "UTC",
            QStringLiteral("2024-03-30 2024-03-31 2024-10-27 2018-11-04 2018-11-04 2011-12-30 2011-12-30 2019-04-06 "
                           "1965-06-18 1969-12-31 1970-01-01 9999-12-31") },
        { "Europe/Berlin",
            QStringLiteral("2024-03-31 2024-03-31 2024-10-27 2018-11-04 2018-11-04 2011-12-30 2011-12-30 2019-04-06 "
                           "1965-06-18 1970-01-01 1970-01-01 ") },
        { "America/Sao_Paulo",
            QStringLiteral("2024-03-30 2024-03-30 2024-10-26 2018-11-03 2018-11-04 2011-12-30 2011-12-30 2019-04-06 "
                           "1965-06-17 1969-12-31 1969-12-31 9999-12-31") },
        { "Pacific/Apia",
            QStringLiteral("2024-03-31 2024-03-31 2024-10-27 2018-11-04 2018-11-04 2011-12-29 2011-12-31 2019-04-07 "
                           "1965-06-17 1969-12-31 1969-12-31 ") },
        { "Australia/Lord_Howe",
            QStringLiteral("2024-03-31 2024-03-31 2024-10-27 2018-11-04 2018-11-04 2011-12-30 2011-12-30 2019-04-07 "
                           "1965-06-18 1970-01-01 1970-01-01 ") },
        { "America/St_Johns",
            QStringLiteral("2024-03-30 2024-03-30 2024-10-26 2018-11-04 2018-11-04 2011-12-30 2011-12-30 2019-04-06 "
                           "1965-06-18 1969-12-31 1969-12-31 9999-12-31") },
        { "Asia/Kathmandu",
            QStringLiteral("2024-03-31 2024-03-31 2024-10-27 2018-11-04 2018-11-04 2011-12-30 2011-12-30 2019-04-06 "
                           "1965-06-18 1970-01-01 1970-01-01 ") },
    };
    for (const auto &c : cases) {
        // The zone applies to this pass only; the same store is exported again under it, so only
        // the local days differ from one pass to the next.
        LocalTimeZone zone(c.zone);
        EXPECT_EQ(retiredDates(exportFromStore()), c.dates) << c.zone;
    }
}

} // namespace
