// Reading a collection CSV file into a real store file: refusals, line handling, the value rules of each
// column, wishlist lines, the catalog lookup, and export then import.

#include "CSVTestSupport.h"

#include "Services/Catalog/CatalogFixture.h"

#include <Models/BrickSet.h>
#include <Models/CatalogSet.h>
#include <Models/WishlistItem.h>
#include <Services/Catalog/RebrickableCatalog.h>

using namespace Kestrova;
using namespace KestrovaTest;
using KestrovaCore::Decimal;
using ImportError = CSVExportImportService::ImportError;
using ImportResult = CSVExportImportService::ImportResult;

namespace {

// Fixed ids: kFirst is the copy most tests make with makeFullCopy, kSecond a second copy in the
// round trips.
const QUuid kFirst(QStringLiteral("{1b4e28ba-2fa1-11d2-883f-0016d3cca427}"));
const QUuid kSecond(QStringLiteral("{6fa459ea-ee8a-3ca4-894e-db77e160355e}"));

QString idText(const QUuid &id)
{
    // QUuid writes lower-case hex without braces while the export writes upper case; the import
    // matches either, as the fixture file test shows.
    return id.toString(QUuid::WithoutBraces);
}

QString fullHeader()
{
    // The 31 export column names joined by commas, the header that line() fields line up with.
    return CSVExportImportService::columnNames().join(u',');
}

// A line of the full header with the given columns set and every other one empty.
QString line(const QMap<QString, QString> &values)
{
    // Columns not named in values get QMap::value's empty default, and names outside columnNames()
    // are ignored; each field passes through escapeField, so a value with a comma or quote stays
    // one field.
    QStringList fields;
    for (const QString &name : CSVExportImportService::columnNames())
        fields.append(CSVExportImportService::escapeField(values.value(name)));
    return fields.join(u',');
}

class CSVImportTest : public CSVStoreFixture
{
protected:
    BrickSet *storedCopy(const QUuid &id)
    {
        // Each call opens a new context and replaces the previous one in m_reader, so the copy is
        // read from the store as the latest import left it, not from objects cached before.
        m_reader = m_container->newBackgroundContext();
        return copyWithId(*m_reader, id);
    }

    // Imports the text into an empty store file of its own (m_emptyStore) through a context that stays for
    // reading (m_emptyStoreContext); none when the import failed.
    std::optional<ImportResult> importIntoAnEmptyStore(const QString &csv)
    {
        // The empty store lives in its own temp folder, apart from the fixture's store, so the
        // import starts with no copies, sets or wishlist items.
        auto store = Container::open(
            CollectionModel::model(), QString::fromStdString(m_emptyStoreDir.file("Kestrova.sqlite").string()));
        EXPECT_TRUE(store);
        if (!store)
            return std::nullopt;
        m_emptyStore = std::move(*store);
        // Kept in a member so that objects fetched through it later with copyWithId remain
        // reachable after this returns.
        m_emptyStoreContext = m_emptyStore->newBackgroundContext();
        // No catalog is passed here, unlike the catalog test that hands one to importOrFail.
        auto result = CSVExportImportService::importCSV(csv, *m_emptyStoreContext, nullptr);
        EXPECT_TRUE(result) << (result ? "" : qPrintable(CSVExportImportService::description(result.error())));
        return result ? std::optional<ImportResult>(*result) : std::nullopt;
    }

    // Replaced on every storedCopy call.
    std::unique_ptr<Context> m_reader;
    TempDir m_emptyStoreDir;
    std::unique_ptr<Container> m_emptyStore;
    // Declared after m_emptyStore, so it is destroyed first, before the container it came from.
    std::unique_ptr<Context> m_emptyStoreContext;
};

// Both kinds of refusal must leave the stored copies as they were, checked with snapshots taken
// before and after.
TEST_F(CSVImportTest, RefusesFilesWithoutLinesOrRequiredColumnsAndChangesNothing)
{
    makeFullCopy(kFirst);
    const QStringList before = snapshot(*m_container, BrickSet::entity());
    // Only line breaks (LF, CR LF, U+2028, form feed, vertical tab, U+0085, a lone CR) still count
    // as an empty file; the required names must match exactly, so setnumber and a header in
    // capitals both lack the required columns.
    const struct
    {
        QString csv;
        ImportError error;
    } cases[] = {
        { QString(), ImportError::emptyFile },
        { QStringLiteral("\n\r\n\u2028\f\v\u0085\r"), ImportError::emptyFile },
        { QStringLiteral("set_number,name\n6080-1,x"), ImportError::missingRequiredColumns },
        { QStringLiteral("id,setnumber\n") + idText(kFirst) + QStringLiteral(",6080-1"),
            ImportError::missingRequiredColumns },
        { QStringLiteral("ID,Set_Number"), ImportError::missingRequiredColumns },
    };
    for (const auto &c : cases) {
        auto result = importText(c.csv);
        ASSERT_FALSE(result.has_value()) << qPrintable(c.csv);
        // The error side is a variant: an ImportError for a refused file, a StoreError when the
        // store fails, as a later test shows.
        const auto *error = std::get_if<ImportError>(&result.error());
        ASSERT_TRUE(error) << qPrintable(c.csv);
        EXPECT_EQ(*error, c.error) << qPrintable(c.csv);
    }
    EXPECT_EQ(CSVExportImportService::description(ImportError::emptyFile), "The CSV file is empty.");
    EXPECT_EQ(CSVExportImportService::description(ImportError::missingRequiredColumns),
        "The CSV file is missing required columns (id, set_number).");
    EXPECT_EQ(snapshot(*m_container, BrickSet::entity()), before);
}

TEST_F(CSVImportTest, HeaderAloneImportsNothing)
{
    // A header followed only by empty lines gives an all-zero result with both lists empty, and no
    // catalog set is made.
    EXPECT_EQ(importOrFail(QStringLiteral("id,set_number\n\n")), ImportResult {});
    EXPECT_EQ(storeCount(view(), CatalogSet::fetchRequest()), 0);
}

// A file as a spreadsheet might save it: carriage-return line ends, blank lines, missing columns, wishlist
// lines, ids that cannot be read, one id twice.
TEST_F(CSVImportTest, FixtureFileWithSkippedLinesWishlistLinesAndDuplicateIds)
{
    // Expected: the upper-case id creates the copy and the lower-case one updates it, so ids match
    // whatever their case; Wishlist in capitals is not taken as a wishlist entry; and a line of
    // blanks is not skipped like an empty line but fails its field count.
    const QString csv = QStringLiteral("id,set_number,set_name,year,theme,piece_count,notes,is_favorite,entry_type\r\n"
                                       "\r\n"
                                       "1B4E28BA-2FA1-11D2-883F-0016D3CCA427,6080-1,King's Castle,1984,Castle,410,"
                                       "first,1,owned\r\n"
                                       ",10305-1,Lion Knights' Castle,2022,Castle,4514,wish,,wishlist\r\n"
                                       ",10305-1,,,,,,,wishlist\r\n"
                                       "   \r\n"
                                       "not-a-uuid,6080-1,,,,,,,owned\r\n"
                                       ",42115-1,,,,,,,Wishlist\r\n"
                                       "1b4e28ba-2fa1-11d2-883f-0016d3cca427,6080-1,,,,,second,TRUE,\r\n"
                                       ",,,,,,,,wishlist\r\n"
                                       "00000000-0000-0000-0000-000000000000,6080-1,,,,,,,owned\r\n");

    const ImportResult result = importOrFail(csv);

    EXPECT_EQ(result.created, 1);
    EXPECT_EQ(result.wishlistAdded, 1) << "the repeated wishlist set adds none";
    EXPECT_EQ(result.updated, 1) << "the second line with the same id, in lower case";
    EXPECT_EQ(result.errors,
        QStringList({ "Line 5: 1 field where the header has 9", "Line 6: missing id", "Line 7: missing id",
            "Line 9: missing set_number", "Line 10: missing id" }));

    BrickSet *copy = storedCopy(kFirst);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->notes(), "second");
    EXPECT_FALSE(copy->isFavorite()) << "TRUE in capitals is not true";
    EXPECT_TRUE(copy->dateAdded().isValid()) << "a new copy without date_added is added now";
    ASSERT_TRUE(copy->catalogSet());
    EXPECT_EQ(copy->catalogSet()->name(), "King's Castle") << "an empty set_name leaves the name";
    // The year comes from the first line; the second line's empty year does not clear it.
    EXPECT_EQ(copy->catalogSet()->year(), 1984);
    EXPECT_EQ(storeCount(*m_reader, BrickSet::fetchRequest()), 1);
    EXPECT_EQ(storeCount(*m_reader, CatalogSet::fetchRequest()), 1) << "skipped lines make no catalog set";

    // Only the first 10305-1 line made an item, and every value, notes included, comes from that
    // line.
    const QList<WishlistItem *> wishlist = fetchAll<WishlistItem>(*m_reader);
    ASSERT_EQ(wishlist.size(), 1);
    EXPECT_EQ(wishlist[0]->setNumber(), "10305-1");
    EXPECT_EQ(wishlist[0]->setName(), "Lion Knights' Castle");
    EXPECT_EQ(wishlist[0]->themeName(), "Castle");
    EXPECT_EQ(wishlist[0]->year(), 2022);
    EXPECT_EQ(wishlist[0]->pieceCount(), 4514);
    EXPECT_EQ(wishlist[0]->notes(), "wish");
}

TEST_F(CSVImportTest, WishlistSetAlreadyOnTheWishlistIsNeitherChangedNorCounted)
{
    auto *item = view().insert<WishlistItem>();
    item->setSetNumber(QStringLiteral("75192-1"));
    item->setSetName(QStringLiteral("Falcon"));
    item->setDateAdded(utc(2023, 1, 1));
    saveOrFail(view());

    // The stored item's name Falcon must survive a line that gives the same set another name.
    const ImportResult result = importOrFail(QStringLiteral("id,set_number,set_name,entry_type\n"
                                                            ",75192-1,Other name,wishlist\n"
                                                            ",21309-1,Saturn V,wishlist"));

    EXPECT_EQ(result, (ImportResult { 0, 0, 1, {}, {} }));
    // filter picks the stored row for 75192-1, which must still match the item as described before
    // the import.
    EXPECT_EQ(
        snapshot(*m_container, WishlistItem::entity()).filter(QStringLiteral("75192-1")), QStringList(describe(*item)));
}

// A line whose number of fields is not the header's would put its values under the wrong columns: it is
// skipped and reported with its line number, and the copy keeps every stored value.
TEST_F(CSVImportTest, LineWhoseFieldCountIsNotTheHeadersIsSkippedAndReported)
{
    // The description of makeFullCopy's values taken before any import is what every skipped line
    // must leave in place.
    const QString before = describe(*makeFullCopy(kFirst));
    const QString full = line({ { "id", idText(kFirst) }, { "set_number", "6080-1" }, { "price_paid", "12" },
        { "price_currency", "USD" }, { "overall_condition", "new" }, { "disposal_type", "sold" } });
    QString decimalComma = full;
    // Writing 12,50 unquoted splits the price into two fields, 32 in all; ASSERT_NE guards that
    // the replacement actually happened.
    decimalComma.replace(QStringLiteral(",12,USD,"), QStringLiteral(",12,50,USD,"));
    ASSERT_NE(decimalComma, full);
    struct Case
    {
        const char *name;
        QString line;
        const char *error;
    };
    // A line of blanks is one field, not an empty line, so it is reported rather than skipped.
    const Case cases[] = {
        { "an unquoted decimal comma", decimalComma, "Line 2: 32 fields where the header has 31" },
        { "a field too many at the end", full + u',', "Line 2: 32 fields where the header has 31" },
        { "two fields", idText(kFirst) + QStringLiteral(",6080-1"), "Line 2: 2 fields where the header has 31" },
        { "a line of blanks", QStringLiteral("  "), "Line 2: 1 field where the header has 31" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each bad line on its own: nothing created or updated, one error, and the copy unchanged.
        EXPECT_EQ(importOrFail(fullHeader() + u'\n' + c.line),
            (ImportResult { 0, 0, 0, { QString::fromLatin1(c.error) }, {} }));
        BrickSet *copy = storedCopy(kFirst);
        ASSERT_TRUE(copy);
        EXPECT_EQ(describe(*copy), before);
    }
    // The line itself, and its line number after others.
    EXPECT_EQ(importOrFail(fullHeader() + u'\n' + full + u'\n' + decimalComma),
        (ImportResult { 0, 1, 0, { QStringLiteral("Line 3: 32 fields where the header has 31") }, {} }));
    EXPECT_EQ(storedCopy(kFirst)->pricePaid(), KestrovaCore::Decimal::parse("12"));
    EXPECT_EQ(storedCopy(kFirst)->priceCurrency(), QStringLiteral("USD"));
}

// A quote that only blanks precede opens a quoted field: its commas stay in it, and the line keeps the header's
// number of fields. A quote inside a field's text stays a character.
TEST_F(CSVImportTest, QuoteAfterBlanksOpensAQuotedField)
{
    // The NOTES and SOURCE placeholders are replaced raw below, so each case's quotes and blanks
    // reach the parser without escaping.
    const QString full = line({ { "id", idText(kFirst) }, { "set_number", "6080-1" }, { "notes", "NOTES" },
        { "acquisition_source", "SOURCE" } });
    struct Case
    {
        const char *notes, *source; // as written in the line
        const char *storedNotes, *storedSource;
    };
    // The blanks before an opening quote may be spaces, a tab or U+00A0; the quoted content keeps
    // its own blank in b, c, while an unquoted field is trimmed, as " x" becomes x.
    const Case cases[] = {
        { " \"b, c\"", " x", "b, c", "x" },
        { "\t \"b, \"\"c\"\"\"", "x", "b, \"c\"", "x" },
        { "\u00a0\"b, c\"", "x", "b, c", "x" },
        { "box 5\" wide", "y", "box 5\" wide", "y" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.notes);
        QString text = full;
        text.replace(QStringLiteral("NOTES"), QString::fromUtf8(c.notes));
        text.replace(QStringLiteral("SOURCE"), QString::fromUtf8(c.source));
        // No errors means the line kept its 31 fields, the comma inside the quotes included.
        EXPECT_EQ(importOrFail(fullHeader() + u'\n' + text).errors, QStringList());
        BrickSet *copy = storedCopy(kFirst);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->notes(), QString::fromUtf8(c.storedNotes));
        EXPECT_EQ(copy->acquisitionSource(), QString::fromUtf8(c.storedSource));
    }
}

// The import finds the stored copies by their ids, read from the store after its fetch of them: when those
// cannot be read, the import fails there with the read's error and stores nothing, rather than taking the copies
// for absent and adding them again.
TEST_F(CSVImportTest, StoredCopiesThatCannotBeReadFailTheImport)
{
    makeFullCopy(kFirst);
    const QString csv = fullHeader() + u'\n' + line({ { "id", idText(kFirst) }, { "set_number", "6080-1" } });
    // Renaming a column the copy table needs makes reading the stored copies fail; it is renamed
    // back right after the import so the checks and the second import that follow see a working
    // store.
    execOnStoreFile(storePath(), "ALTER TABLE \"BrickSet\" RENAME COLUMN \"disposalNotes\" TO \"away\"");
    const auto result = importText(csv);
    execOnStoreFile(storePath(), "ALTER TABLE \"BrickSet\" RENAME COLUMN \"away\" TO \"disposalNotes\"");
    ASSERT_FALSE(result);
    // The failure is the store's error, not an ImportError, and its user info names the operation
    // read columns.
    ASSERT_TRUE(std::holds_alternative<StoreError>(result.error()));
    const StoreError &error = std::get<StoreError>(result.error());
    EXPECT_EQ(error.userInfoValue("operation"), QStringLiteral("read columns")) << qPrintable(error.userInfoText());
    // Still one copy: the failed read did not lead to the copy being added a second time.
    EXPECT_EQ(storeCount(view(), BrickSet::fetchRequest()), 1);

    // With the column back, the same line updates the existing copy instead of creating one.
    EXPECT_EQ(importOrFail(csv), (ImportResult { 0, 1, 0, {}, {} }));
    EXPECT_EQ(storeCount(view(), BrickSet::fetchRequest()), 1);
}

// A cell that cannot be read leaves the stored value (and is reported with its line); an empty cell follows the
// column's rule.
TEST_F(CSVImportTest, UnreadableCellsKeepTheStoredValue)
{
    // The readable cells of this line repeat makeFullCopy's values, so an unchanged description
    // proves that every unreadable cell left its stored value.
    const QString before = describe(*makeFullCopy(kFirst));
    const QString unreadable = line({ { "id", idText(kFirst) }, { "set_number", "6080-1" }, { "year", "MCMLXXXIV" },
        { "piece_count", "99999999999" }, { "date_added", "06/05/2020" }, { "is_favorite", "true" },
        { "rating", "4.5" }, { "notes", "Gift, from \"Ann\"" }, { "acquisition_type", "purchased" },
        { "acquisition_date", "05/03/2024" }, { "acquisition_source", "Fair" }, { "price_paid", "12,50" },
        { "price_currency", "GBP" }, { "overall_condition", "used" }, { "box_condition", "poor" },
        { "instructions_condition", "good" }, { "built_status", "built" }, { "sticker_status", "applied" },
        { "completeness", "incomplete" }, { "is_disposed", "1" }, { "disposal_type", "sold" },
        { "disposal_date", "yesterday" }, { "disposal_price", "€120" }, { "disposal_currency", "GBP" },
        { "disposal_notes", "eBay" }, { "is_trashed", "true" }, { "trashed_date", "2022-13-09" },
        { "retired_date", "31.12.1986" }, { "entry_type", "owned" } });

    const ImportResult result = importOrFail(fullHeader() + u'\n' + unreadable);
    EXPECT_EQ(result.updated, 1);
    EXPECT_EQ(describe(*storedCopy(kFirst)), before);
    // One note per unreadable cell, in column order; the enumerated texts and the 1 for
    // is_disposed produce none.
    EXPECT_EQ(result.valueNotes,
        QStringList({ "Line 2: year \"MCMLXXXIV\" cannot be read; ignored",
            "Line 2: piece_count \"99999999999\" cannot be read; ignored",
            "Line 2: date_added \"06/05/2020\" cannot be read; ignored",
            "Line 2: rating \"4.5\" cannot be read; ignored",
            "Line 2: acquisition_date \"05/03/2024\" cannot be read; ignored",
            "Line 2: price_paid \"12,50\" cannot be read; ignored",
            "Line 2: disposal_date \"yesterday\" cannot be read; ignored",
            "Line 2: disposal_price \"€120\" cannot be read; ignored",
            "Line 2: trashed_date \"2022-13-09\" cannot be read; ignored",
            "Line 2: retired_date \"31.12.1986\" cannot be read; ignored" }));

    // Empty: dates stay, amounts go.
    EXPECT_EQ(importOrFail(QStringLiteral("id,set_number,acquisition_date,price_paid\n") + idText(kFirst)
                  + QStringLiteral(",6080-1,,")),
        (ImportResult { 0, 1, 0, {}, {} }));
    BrickSet *copy = storedCopy(kFirst);
    // The empty acquisition_date keeps makeFullCopy's 2019-01-02, while the empty price_paid
    // clears the price.
    EXPECT_EQ(copy->acquisitionDate(), utc(2019, 1, 2));
    EXPECT_FALSE(copy->pricePaid());
}

TEST_F(CSVImportTest, ReadsEachValueFormOfItsColumn)
{
    // Tokyo is UTC+9, so a bare date stands for 15:00 UTC of the day before.
    LocalTimeZone zone("Asia/Tokyo");
    const QString header = QStringLiteral("id,set_number,is_favorite,rating,acquisition_date,disposal_date,price_paid,"
                                          "acquisition_type,notes,disposal_notes\n");
    // Per line: only lower-case true and 1 read as true, so TRUE and yes are false; rating takes a
    // sign; the price 1e2 is 100 and 0.10 is 0.1.
    const QString csv = header
        + QStringLiteral("00000000-0000-4000-8000-000000000001,1-1,TRUE,+3,2024-03-05,2024-03-05T14:07:09+02:00,"
                         "1e2,not-a-type,\"a,\"\"b\"\"\",\n"
                         "00000000-0000-4000-8000-000000000002,1-1,yes,-32768,,,0.10,,ab\"c,d\"e\n"
                         "00000000-0000-4000-8000-000000000003,1-1,1,32768,,,,,  padded\t,\n"
                         "00000000-0000-4000-8000-000000000004,1-1,true,,,,,,,");
    const ImportResult result = importOrFail(csv);
    ASSERT_EQ(result.created, 4);
    // -32768 fits 16 bits and is stored with a note because it lies outside 0 to 5; 32768 does not
    // fit and is ignored, so the new copy keeps rating 0; an unknown acquisition_type is stored as
    // read.
    EXPECT_EQ(result.valueNotes,
        QStringList({ "Line 2: acquisition_type \"not-a-type\" is not a known value; stored as read",
            "Line 3: rating \"-32768\" is outside 0 to 5; stored as read",
            "Line 4: rating \"32768\" cannot be read; ignored" }));

    auto copy
        = [&](int n) { return storedCopy(QUuid(QStringLiteral("00000000-0000-4000-8000-00000000000%1").arg(n))); };
    BrickSet *first = copy(1);
    EXPECT_FALSE(first->isFavorite());
    EXPECT_EQ(first->rating(), 3);
    EXPECT_EQ(first->acquisitionDate(), utc(2024, 3, 4, 15)) << "midnight in Tokyo";
    // An explicit offset is honoured: 14:07:09 at +02:00 is 12:07:09 UTC.
    EXPECT_EQ(first->disposalDate(), utc(2024, 3, 5, 12, 7, 9));
    EXPECT_EQ(first->pricePaid(), Decimal(100));
    EXPECT_EQ(first->acquisitionType(), "not-a-type") << "enumerated texts are stored as read";
    EXPECT_EQ(first->notes(), "a,\"b\"");
    BrickSet *second = copy(2);
    EXPECT_FALSE(second->isFavorite());
    EXPECT_EQ(second->rating(), -32768);
    EXPECT_EQ(second->pricePaid(), Decimal::parse("0.1"));
    EXPECT_EQ(second->notes(), "ab\"c") << "a quote inside an unquoted field is a character";
    EXPECT_EQ(second->disposalNotes(), "d\"e");
    BrickSet *third = copy(3);
    EXPECT_TRUE(third->isFavorite());
    EXPECT_EQ(third->rating(), 0) << "outside 16 bits: the default of a new copy";
    // The leading blanks and trailing tab of an unquoted field are trimmed.
    EXPECT_EQ(third->notes(), "padded");
    EXPECT_TRUE(copy(4)->isFavorite());
}

// A calendar date on a day whose clocks jump over midnight is the first moment of that day: the required
// date_added is accepted and the optional dates are written, not cleared.
TEST_F(CSVImportTest, CalendarDatesOnDaysWithoutLocalMidnightAreTheStartOfTheDay)
{
    // Each case gives a zone, a date and the first instant of that day in UTC: in Sao Paulo
    // 2018-11-04 starts at 01:00 local, 03:00 UTC, because midnight was skipped, while 2018-11-05
    // is an ordinary day whose midnight is 02:00 UTC.
    const struct
    {
        const char *zone;
        const char *date;
        QDateTime start;
    } cases[] = {
        { "America/Sao_Paulo", "2018-11-04", utc(2018, 11, 4, 3) },
        { "Asia/Beirut", "2020-03-29", utc(2020, 3, 28, 22) },
        { "Atlantic/Azores", "2020-03-29", utc(2020, 3, 29, 1) },
        { "America/Sao_Paulo", "2018-11-05", utc(2018, 11, 5, 2) },
    };
    int n = 0;
    for (const auto &c : cases) {
        LocalTimeZone zone(c.zone);
        // The ids end in a single digit, which holds while there are at most nine cases.
        const QUuid id(QStringLiteral("00000000-0000-4000-8000-00000000000%1").arg(++n));
        const QString date = QString::fromLatin1(c.date);
        const QString csv = fullHeader() + u'\n'
            + line({ { "id", idText(id) }, { "set_number", QStringLiteral("%1-1").arg(n) }, { "date_added", date },
                { "acquisition_date", date }, { "disposal_date", date }, { "trashed_date", date },
                { "retired_date", date } });
        EXPECT_EQ(importOrFail(csv), (ImportResult { 1, 0, 0, {}, {} })) << c.zone;
        BrickSet *copy = storedCopy(id);
        ASSERT_TRUE(copy) << c.zone;
        // All five dates, the catalog set's dateLastAvailable from retired_date included, must be
        // the day's first moment.
        for (const QDateTime &stored : { copy->dateAdded(), *copy->acquisitionDate(), *copy->disposalDate(),
                 *copy->trashedDate(), *copy->catalogSet()->dateLastAvailable() })
            EXPECT_EQ(stored, c.start) << c.zone << " " << qPrintable(stored.toString(Qt::ISODate));
    }
}

// A stray quote that no later quote closes before a comma: its line is reported (numbered as in the file, the
// lines of a quoted field counted) and the lines after it are read as written.
TEST_F(CSVImportTest, QuotedLineBreaksStayInTheirFieldAndAStrayQuoteCostsOneReportedLine)
{
    const QString csv = QStringLiteral("id,set_number,notes\n"
                                       "00000000-0000-4000-8000-000000000001,1-1,\"first\nsecond\r\nthird\"\n"
                                       "00000000-0000-4000-8000-000000000002,1-1,\"stray quote\n"
                                       "00000000-0000-4000-8000-000000000003,1-1,fine\n"
                                       "00000000-0000-4000-8000-000000000004,1-1,\"a, b\"\n");
    EXPECT_EQ(importOrFail(csv),
        (ImportResult { 3, 0, 0, { QStringLiteral("Line 5: a quote that is not closed on its line") }, {} }));
    auto copy
        = [&](int n) { return storedCopy(QUuid(QStringLiteral("00000000-0000-4000-8000-00000000000%1").arg(n))); };
    EXPECT_EQ(copy(1)->notes(), "first\nsecond\r\nthird");
    EXPECT_EQ(copy(2), nullptr);
    EXPECT_EQ(copy(3)->notes(), "fine");
    EXPECT_EQ(copy(4)->notes(), "a, b");
}

// A quote typed at the start of notes, and an inch mark after a comma three lines down: lines 2 to 5 make one
// record of the header's 31 fields, as a writer would quote notes holding lines 3 to 5. The file is well formed,
// so it is read as written: one copy with line 2's id, those notes and line 5's price. Lines 3 to 5 read as
// lines of the file of their own, and the result says so. A wishlist line under the quote reads alike.
TEST_F(CSVImportTest, AStrayQuoteThatALaterInchMarkClosesIsReadAsWrittenAndReported)
{
    const QString ids[] = { QStringLiteral("00000000-0000-4000-8000-000000000002"),
        QStringLiteral("00000000-0000-4000-8000-000000000003"), QStringLiteral("00000000-0000-4000-8000-000000000004"),
        QStringLiteral("00000000-0000-4000-8000-000000000005") };
    // owned builds a full line for ids[n - 2] with source shop n, price n.5 and EUR, then puts the
    // notes in raw, so a typed quote is not escaped.
    auto owned = [&](int n, const char *notes) {
        QString text = line({ { "id", ids[n - 2] }, { "set_number", "6080-1" }, { "notes", "NOTES" },
            { "acquisition_source", QStringLiteral("shop %1").arg(n) }, { "price_paid", QStringLiteral("%1.5").arg(n) },
            { "price_currency", "EUR" }, { "entry_type", "owned" } });
        return text.replace(QStringLiteral("NOTES"), QString::fromUtf8(notes)); // as typed, not quoted
    };
    // The text between the quote on the first line and the inch mark on the last one.
    auto quoted = [](const QStringList &lines) {
        const QString text = lines.join(u'\n');
        // The expected notes: the joined text between the first quote and the last one, both
        // excluded, line breaks included.
        const qsizetype open = text.indexOf(u'"'), close = text.lastIndexOf(u'"');
        return text.mid(open + 1, close - open - 1);
    };
    const QStringList lines
        = { owned(2, "\"Mint, sealed"), owned(3, "third"), owned(4, "fourth"), owned(5, "box 12\"") };
    EXPECT_EQ(importOrFail((QStringList(fullHeader()) + lines).join(u'\n')),
        (ImportResult { 1, 0, 0, {},
            { QStringLiteral("Line 2: a quoted field runs over lines 3 to 5; lines 3 to 5 read as records of their "
                             "own") } }));
    BrickSet *copy = storedCopy(QUuid(ids[0]));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->notes(), quoted(lines));
    EXPECT_EQ(copy->acquisitionSource(), QStringLiteral("shop 5"));
    EXPECT_EQ(copy->pricePaid(), Decimal::parse("5.5"));
    for (int n = 3; n <= 5; ++n)
        EXPECT_EQ(storedCopy(QUuid(ids[n - 2])), nullptr) << n;

    const QString wish = line({ { "set_number", "75192-1" }, { "set_name", "Falcon" }, { "entry_type", "wishlist" } });
    // A wishlist line in the middle is swallowed the same way: the copy from the first import is
    // updated and no wishlist item is made.
    const QStringList withWish = { owned(2, "\"Mint, sealed"), wish, owned(5, "box 12\"") };
    EXPECT_EQ(importOrFail((QStringList(fullHeader()) + withWish).join(u'\n')),
        (ImportResult { 0, 1, 0, {},
            { QStringLiteral("Line 2: a quoted field runs over lines 3 to 4; lines 3 to 4 read as records of their "
                             "own") } }));
    EXPECT_EQ(storedCopy(QUuid(ids[0]))->notes(), quoted(withWish));
    // m_reader is the context that storedCopy opened on the line before.
    EXPECT_EQ(storeCount(*m_reader, WishlistItem::fetchRequest()), 0);
}

// Inch marks in notes: each line stays a copy of its own with its notes as written.
TEST_F(CSVImportTest, QuotesInsideUnquotedNotesMergeNoLines)
{
    const QString csv = QStringLiteral("id,set_number,notes\n"
                                       "00000000-0000-4000-8000-000000000001,1-1,box 5\" wide\n"
                                       "00000000-0000-4000-8000-000000000002,1-1,plain\n"
                                       "00000000-0000-4000-8000-000000000003,1-1,box 5\" wide\n"
                                       "00000000-0000-4000-8000-000000000004,1-1,plain\n");
    EXPECT_EQ(importOrFail(csv), (ImportResult { 4, 0, 0, {}, {} }));
    for (int n = 1; n <= 4; ++n) {
        BrickSet *copy = storedCopy(QUuid(QStringLiteral("00000000-0000-4000-8000-00000000000%1").arg(n)));
        ASSERT_TRUE(copy) << n;
        // Odd ids carry the inch mark, even ids the plain notes.
        EXPECT_EQ(copy->notes(), n % 2 ? QStringLiteral("box 5\" wide") : QStringLiteral("plain")) << n;
    }
}

TEST_F(CSVImportTest, HeaderNamingAColumnTwiceUsesTheFirst)
{
    // With notes named twice the first column wins and the second is ignored without an error.
    EXPECT_EQ(importOrFail(
                  QStringLiteral("id,set_number,notes,notes\n") + idText(kFirst) + QStringLiteral(",1-1,first,second")),
        (ImportResult { 1, 0, 0, {}, {} }));
    EXPECT_EQ(storedCopy(kFirst)->notes(), "first");
}

TEST_F(CSVImportTest, NewCatalogSetsAreCompletedFromTheCatalogAndTheLineWins)
{
    // The catalog file is built from kSmallCatalogRows; a line's own values win over it, and sets
    // already in the store only gain a missing picture.
    auto catalog
        = RebrickableCatalog::open(QString::fromStdString(makeCatalogFile(m_dir.path(), kSmallCatalogRows).string()));
    ASSERT_TRUE(catalog);
    // Two stored sets: one with its own name and no picture, one with a picture of its own.
    CatalogSet *mine = makeCatalogSet(view(), "42115-1", "My Lamborghini");
    CatalogSet *pictured = makeCatalogSet(view(), "75192-1", "Falcon");
    pictured->setImageURL(QStringLiteral("https://mine.example/falcon.jpg"));
    saveOrFail(view());
    // Five new copies: a set filled from the catalog, one whose line gives name and year, the
    // stored 42115-1, a number written as 6080 without -1, and the stored 75192-1.
    const QString csv = QStringLiteral("id,set_number,set_name,year\n"
                                       "00000000-0000-4000-8000-000000000001,10305-1,,\n"
                                       "00000000-0000-4000-8000-000000000002,60246-1,My station,1999\n"
                                       "00000000-0000-4000-8000-000000000003,42115-1,,\n"
                                       "00000000-0000-4000-8000-000000000004,6080,,\n"
                                       "00000000-0000-4000-8000-000000000005,75192-1,,\n");

    EXPECT_EQ(importOrFail(csv, catalog), (ImportResult { 5, 0, 0, {}, {} }));

    m_reader = m_container->newBackgroundContext();
    // Fetches the one set with that number through the fresh m_reader; nullptr when there is not
    // exactly one.
    auto set = [&](const QString &number) {
        FetchRequest request = CatalogSet::fetchRequest();
        request.setPredicate(key(QStringLiteral("setNumber")) == number);
        auto sets = m_reader->fetch<CatalogSet>(request);
        EXPECT_TRUE(sets && sets->size() == 1) << qPrintable(number);
        return sets && sets->size() == 1 ? sets->first() : nullptr;
    };
    const CatalogSet *knights = set("10305-1");
    EXPECT_EQ(knights->name(), "Lion Knights' Castle");
    EXPECT_EQ(knights->year(), 2022);
    EXPECT_EQ(knights->pieceCount(), 4514);
    EXPECT_FALSE(knights->imageURL()) << "the catalog has no picture for it";
    const CatalogSet *station = set("60246-1");
    EXPECT_EQ(station->name(), "My station");
    EXPECT_EQ(station->year(), 1999);
    // The line gave name and year but no piece count, so 743 comes from the catalog.
    EXPECT_EQ(station->pieceCount(), 743);
    const CatalogSet *lamborghini = set("42115-1");
    EXPECT_EQ(lamborghini->name(), "My Lamborghini") << "an existing set only gets its missing picture";
    EXPECT_EQ(lamborghini->pieceCount(), 0);
    EXPECT_EQ(lamborghini->imageURL(), "https://cdn.example/media/sets/42115-1.jpg");
    // The new copy links to the stored set rather than to a second 42115-1.
    EXPECT_EQ(lamborghini->brickSets().size(), 1);
    const CatalogSet *bare = set("6080");
    EXPECT_FALSE(bare->name()) << "set numbers are taken exactly as written";
    EXPECT_EQ(set("75192-1")->imageURL(), "https://mine.example/falcon.jpg");
    // Two stored sets plus three new ones: no number made a duplicate.
    EXPECT_EQ(storeCount(*m_reader, CatalogSet::fetchRequest()), 5);
    // mine only has to exist in the store; it is not read afterwards.
    Q_UNUSED(mine);
}

// A collection with every kind of value, exported and read back.
class CSVRoundTripTest : public CSVImportTest
{
protected:
    // Builds a store with every kind of value and exports it once; the tests then import that
    // text.
    void SetUp() override
    {
        CSVImportTest::SetUp();
        makeFullCopy(kFirst);
        CatalogSet *castle = makeCatalogSet(view(), "10305-1", "Lion Knights' Castle, \"big\"");
        // The retired date is a local midnight, so the calendar day it exports as reads back as
        // the same instant.
        castle->setDateLastAvailable(localMidnight(2024, 12, 31));
        BrickSet *noted = makeCopy(view(), castle);
        noted->setId(kSecond);
        noted->setDateAdded(utc(2024, 2, 29, 23, 59, 59));
        // Notes with LF, CR LF, a lone CR and U+2028 plus commas and quotes, and a rating of -2
        // outside 0 to 5.
        noted->setNotes(QStringLiteral("line one\nline two\r\nline three\rend, with \"quotes\"\u2028and more"));
        noted->setDisposalNotes(QStringLiteral("\"only quotes\""));
        noted->setPricePaid(Decimal::parse("0.5"));
        noted->setRating(-2);
        BrickSet *loose = view().insert<BrickSet>(); // no catalog set: the import refuses its line
        loose->setId(QUuid::createUuid());
        loose->setDateAdded(utc(2024, 1, 1));
        // Two wishlist items whose names hold a comma and quotes, so their lines need quoting too.
        for (const char *number : { "75192-1", "21309-1" }) {
            auto *item = view().insert<WishlistItem>();
            item->setSetNumber(QString::fromLatin1(number));
            item->setSetName(QStringLiteral("Wish, \"quoted\""));
            item->setYear(2017);
            item->setPieceCount(1969);
            item->setThemeName(QStringLiteral("Ideas"));
            item->setDateAdded(utc(2023, 4, 5, 6, 7, 8));
        }
        saveOrFail(view());
        m_csv = exportOrFail(fetchAll<BrickSet>(view()), fetchAll<WishlistItem>(view()));
    }

    // Members are initialised before SetUp runs, so this zone already applies to localMidnight and
    // to the export.
    LocalTimeZone m_zone { "America/New_York" };
    QString m_csv;
};

TEST_F(CSVRoundTripTest, ImportIntoTheSameStoreChangesNothing)
{
    const QStringList copies = snapshot(*m_container, BrickSet::entity());
    const QStringList sets = snapshot(*m_container, CatalogSet::entity());
    const QStringList wishlist = snapshot(*m_container, WishlistItem::entity());

    const ImportResult result = importOrFail(m_csv);

    // The loose copy exports with an empty set_number, so its line is the one error; wishlist sets
    // already stored add nothing; the two copies with sets are updated to the values they already
    // hold.
    EXPECT_EQ(result.created, 0) << "every wishlist set is already there";
    EXPECT_EQ(result.updated, 2);
    ASSERT_EQ(result.errors.size(), 1);
    EXPECT_TRUE(result.errors[0].endsWith(QStringLiteral(": missing set_number")));
    EXPECT_EQ(snapshot(*m_container, BrickSet::entity()), copies);
    EXPECT_EQ(snapshot(*m_container, CatalogSet::entity()), sets);
    EXPECT_EQ(snapshot(*m_container, WishlistItem::entity()), wishlist);
}

TEST_F(CSVRoundTripTest, ImportIntoAnEmptyStoreRecreatesEveryCopyWithItsLineBreaks)
{
    const auto result = importIntoAnEmptyStore(m_csv);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->created, 2);
    EXPECT_EQ(result->updated, 0);
    EXPECT_EQ(result->wishlistAdded, 2);
    // Lines as in the file: the noted copy's line 3 and its notes' four line breaks come before the loose copy.
    EXPECT_EQ(result->errors, QStringList { "Line 8: missing set_number" });
    ASSERT_EQ(result->valueNotes.size(), 1);
    EXPECT_TRUE(result->valueNotes[0].endsWith(QStringLiteral(": rating \"-2\" is outside 0 to 5; stored as read")))
        << qPrintable(result->valueNotes[0]);

    // The loose copy has no catalog set and is not imported, so only rows naming a catalog set are
    // expected.
    QStringList expected = snapshot(*m_container, BrickSet::entity()).filter(QStringLiteral("catalogSet='"));
    EXPECT_EQ(snapshot(*m_emptyStore, BrickSet::entity()), expected);
    EXPECT_EQ(snapshot(*m_emptyStore, CatalogSet::entity()).size(), 2);
    BrickSet *noted = copyWithId(*m_emptyStoreContext, kSecond);
    ASSERT_TRUE(noted);
    EXPECT_EQ(noted->notes(), QStringLiteral("line one\nline two\r\nline three\rend, with \"quotes\"\u2028and more"));
}

// Copy B's line of last year kept in copy A's notes: the file of an export reads back as written, in the store it
// came from (B keeps its values, A its notes) and in an empty one (A is there), and the result names A's line.
TEST_F(CSVImportTest, NotesHoldingAnEarlierLineOfTheFileReadBackUnchanged)
{
    CatalogSet *set = makeCatalogSet(view(), "6080-1", "King's Castle");
    BrickSet *b = makeCopy(view(), set);
    b->setId(kSecond);
    b->setDateAdded(utc(2023, 1, 2, 3, 4, 5));
    b->setNotes(QStringLiteral("B old"));
    b->setPricePaid(Decimal::parse("10"));
    saveOrFail(view());
    // B's line as exported now, with notes B old and price 10.
    const QString lastYear = exportOrFail({ b }, {}).section(u'\n', 1);
    // B then changes, so its stored values differ from the line kept in A's notes.
    b->setNotes(QStringLiteral("B real"));
    b->setPricePaid(Decimal::parse("99"));
    BrickSet *a = makeCopy(view(), set);
    a->setId(kFirst);
    a->setDateAdded(utc(2024, 1, 2, 3, 4, 5));
    // A's notes hold B's old line on a line of its own.
    a->setNotes(QStringLiteral("was:\n") + lastYear + QStringLiteral("\nend"));
    saveOrFail(view());
    const QString csv = exportOrFail({ b, a }, {});
    const QStringList copies = snapshot(*m_container, BrickSet::entity());
    const ImportResult expected { 0, 2, 0, {},
        { QStringLiteral("Line 3: a quoted field runs over lines 4 to 5; line 4 reads as a record of its own") } };

    // B keeps B real and 99: the line inside A's notes is read as notes and does not update B.
    EXPECT_EQ(importOrFail(csv), expected);
    EXPECT_EQ(snapshot(*m_container, BrickSet::entity()), copies);
    EXPECT_EQ(storedCopy(kSecond)->notes(), QStringLiteral("B real"));
    EXPECT_EQ(storedCopy(kSecond)->pricePaid(), Decimal::parse("99"));

    // In an empty store both copies are created and the same note is given.
    EXPECT_EQ(importIntoAnEmptyStore(csv), (ImportResult { 2, 0, 0, {}, expected.valueNotes }));
    EXPECT_EQ(snapshot(*m_emptyStore, BrickSet::entity()), copies);
}

// Notes that hold what the file itself holds: whole lines of an earlier export, lines with nine commas, CR LF
// and quotes. An export is well formed, so every copy reads back with the values it had, into the store it came
// from and into an empty one; lines of the file inside notes are only named in the result.
class CSVNotesRoundTripTest : public CSVImportTest
{
protected:
    void SetUp() override
    {
        CSVImportTest::SetUp();
        CatalogSet *set = makeCatalogSet(view(), "6080-1", "King's Castle");
        // Every copy shares the set, the date, a source with a comma and quotes, and a price, so
        // only the notes differ.
        auto copy = [&](const QUuid &id, const QString &notes) {
            BrickSet *made = makeCopy(view(), set);
            made->setId(id);
            made->setDateAdded(utc(2024, 1, 2, 3, 4, 5));
            made->setNotes(notes);
            made->setAcquisitionSource(QStringLiteral("Fair, \"spring\""));
            made->setPricePaid(Decimal::parse("12.5"));
            return made;
        };
        BrickSet *earlier = copy(kSecond, QStringLiteral("B old"));
        BrickSet *quoted = copy(QUuid::createUuid(), QStringLiteral("x, \"y\"\r\nz"));
        saveOrFail(view());
        const QString lastYear = exportOrFail({ earlier }, {}).section(u'\n', 1); // one line
        const QString overLines = exportOrFail({ quoted }, {}).section(u'\n', 1); // a record over two lines
        // B's stored notes now differ from the line captured in lastYear, so any line inside notes
        // that updated B would show.
        earlier->setNotes(QStringLiteral("B real"));
        // A wishlist line as the export would write one, for notes that contain it.
        const QString wish = line({ { "set_number", "75192-1" }, { "entry_type", "wishlist" } });
        const QString id = idText(kSecond);

        // clang-format off
        const QString notes[] = {
            QStringLiteral("was:\n") + lastYear + QStringLiteral("\nend"),
            lastYear,
            lastYear + u'\n' + lastYear,
            u'\n' + lastYear + u'\n',
            QStringLiteral("old:\r\n") + lastYear + QStringLiteral("\r\nend"),
            QStringLiteral("old:\r") + lastYear + QChar(0x2028) + lastYear + QChar(0x2029),
            QStringLiteral("was:\n") + overLines + QStringLiteral("\nend"),
            overLines + u'\n' + lastYear,
            QStringLiteral("wish:\n") + wish,
            QStringLiteral("parts:\n1, 2, 3, 4, 5, 6, 7, 8, 9, 10"),
            QStringLiteral("see\n") + id + QStringLiteral(",a,b,c,d,e,f,g,h,i"),
            QStringLiteral("see\r\n") + id + QStringLiteral(",\"a\",b,c,d,e,f,g,h,\"i"),
            QStringLiteral("\"Mint, sealed\nbox 12\""),
            QStringLiteral("say \"hi\",\n\"\n\"\""),
            QStringLiteral("\",\",\",\n,\",\""),
        };
        // clang-format on
        for (const QString &text : notes)
            copy(QUuid::createUuid(), text);
        saveOrFail(view());
        // Seventeen copies: earlier, quoted and one for each notes entry.
        m_copies = fetchAll<BrickSet>(view()).size();
        m_csv = exportOrFail(fetchAll<BrickSet>(view()), {});
        // Both tests compare their result against this snapshot of the source store.
        m_snapshot = snapshot(*m_container, BrickSet::entity());
    }

    // Every message of the result names a quoted field that runs over lines of the file.
    static void expectOnlyRunOnNotes(const ImportResult &result)
    {
        // Lines inside notes may only appear as value notes, never as errors, and at least one
        // such note must come.
        EXPECT_TRUE(result.errors.isEmpty()) << qPrintable(result.errors.join(u'\n'));
        EXPECT_FALSE(result.valueNotes.isEmpty());
        for (const QString &note : result.valueNotes)
            EXPECT_TRUE(note.contains(QStringLiteral(": a quoted field runs over line"))) << qPrintable(note);
    }

    int m_copies = 0;
    QString m_csv;
    QStringList m_snapshot;
};

TEST_F(CSVNotesRoundTripTest, ImportIntoTheSameStoreChangesNothing)
{
    const ImportResult result = importOrFail(m_csv);
    EXPECT_EQ(result.created, 0);
    // Every copy, B included, is updated, and the store snapshot stays as it was.
    EXPECT_EQ(result.updated, m_copies);
    expectOnlyRunOnNotes(result);
    EXPECT_EQ(snapshot(*m_container, BrickSet::entity()), m_snapshot);
    EXPECT_EQ(storedCopy(kSecond)->notes(), QStringLiteral("B real"));
}

TEST_F(CSVNotesRoundTripTest, ImportIntoAnEmptyStoreRecreatesEveryCopy)
{
    const auto result = importIntoAnEmptyStore(m_csv);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->created, m_copies);
    EXPECT_EQ(result->updated, 0);
    expectOnlyRunOnNotes(*result);
    // The empty store ends with the same rows as the source store, each copy keeping its id and
    // notes.
    EXPECT_EQ(snapshot(*m_emptyStore, BrickSet::entity()), m_snapshot);
}

// Where local midnight of a day does not exist, the export's own calendar dates still read back unchanged.
TEST_F(CSVImportTest, RetiredDateOnADayWithoutLocalMidnightRoundTrips)
{
    LocalTimeZone zone("America/Sao_Paulo");
    BrickSet *copy = makeFullCopy(kFirst);
    // startOfDay of 2018-11-04 in Sao Paulo is 01:00 local, as that day had no midnight; the
    // export writes it as 2018-11-04.
    copy->catalogSet()->setDateLastAvailable(QDate(2018, 11, 4).startOfDay());
    saveOrFail(view());
    const QStringList copies = snapshot(*m_container, BrickSet::entity());
    const QStringList sets = snapshot(*m_container, CatalogSet::entity());
    const QString csv = exportOrFail({ copy }, {});
    ASSERT_TRUE(csv.contains(QStringLiteral(",2018-11-04,owned"))) << qPrintable(csv);

    EXPECT_EQ(importOrFail(csv), (ImportResult { 0, 1, 0, {}, {} }));
    EXPECT_EQ(snapshot(*m_container, BrickSet::entity()), copies);
    EXPECT_EQ(snapshot(*m_container, CatalogSet::entity()), sets);
    // The import maps 2018-11-04 back to that same first moment, so the stored instant is
    // unchanged.
    EXPECT_EQ(storedCopy(kFirst)->catalogSet()->dateLastAvailable(), QDate(2018, 11, 4).startOfDay());
}

// The import as the main window starts it: off the GUI thread, the outcome handed back to the receiver after
// the saved changes reached the view context.
TEST_F(CSVImportTest, BackgroundImportHandsItsOutcomeBackAfterTheViewContextHasItsChanges)
{
    BrickSet *copy = makeFullCopy(kFirst);
    const QString csv = QStringLiteral("id,set_number,notes,entry_type\n") + idText(kFirst)
        + QStringLiteral(",6080-1,from the file,owned\n,75192-1,,wishlist");
    using Outcome = CSVExportImportService::ImportOutcome;
    // start runs startImport against the container and stores the outcome in the callback, which
    // also checks that the copy held by the view context already has the file's notes.
    const auto start = [&](const QString &text, QObject *receiver, std::optional<Outcome> &outcome) {
        CSVExportImportService::startImport(text, *m_container, nullptr, receiver, [&outcome, &copy](const Outcome &o) {
            outcome = o;
            EXPECT_EQ(copy->notes(), QStringLiteral("from the file")) << "merged before the outcome";
        });
    };

    QObject receiver;
    std::optional<Outcome> result;
    start(csv, &receiver, result);
    // The outcome arrives asynchronously, so the test waits for the callback to set it.
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(*result);
    // One copy updated and 75192-1 added to the wishlist.
    EXPECT_EQ(**result, (ImportResult { 0, 1, 1, {}, {} }));
    EXPECT_EQ(storeCount(view(), WishlistItem::fetchRequest()), 1);
    // The merge into view() leaves it with no unsaved changes.
    EXPECT_FALSE(view().hasChanges());

    std::optional<Outcome> refused;
    // Only line breaks: the import is refused as an empty file, and the refusal comes back through
    // the same callback.
    start(QStringLiteral("\n\n"), &receiver, refused);
    ASSERT_TRUE(waitUntil([&] { return refused.has_value(); }));
    ASSERT_FALSE(*refused);
    EXPECT_EQ(CSVExportImportService::description(refused->error()), "The CSV file is empty.");
}

} // namespace
