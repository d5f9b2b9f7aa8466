// The 29-column CSV form of owned copies: what encode writes, what decode reads, and that one gives back
// the other.

#include "KestrovaCore/CSVCodec.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <variant>

using namespace KestrovaCore;
using Date = InventoryRecord::Date;
using namespace std::chrono;
using KestrovaTest::LocalTimeZone;

namespace {

// Writes " name=value" only when the optional holds a value, so a failure message lists the set
// fields and says nothing of absent ones.
template <typename T> void printField(std::ostream *os, const char *name, const std::optional<T> &value)
{
    if (value)
        *os << ' ' << name << '=' << ::testing::PrintToString(*value);
}

} // namespace

namespace KestrovaCore {

// Failures name the fields that are set.
void PrintTo(const InventoryRecord &r, std::ostream *os)
{
    // Dates print as their raw tick count since the epoch, enumerations through rawValue and
    // decimals through toString, each staying absent when the field is.
    const auto date = [](const std::optional<Date> &d) {
        return d ? std::optional<long long>(d->time_since_epoch().count()) : std::nullopt;
    };
    const auto decimal
        = [](const std::optional<Decimal> &d) { return d ? std::optional<std::string>(d->toString()) : std::nullopt; };
    const auto raw = [](const auto &e) { return e ? std::optional<std::string>(rawValue(*e)) : std::nullopt; };
    *os << "{id=" << r.id.toString() << " setNumber=" << ::testing::PrintToString(r.setNumber)
        << " dateAdded=" << r.dateAdded.time_since_epoch().count() << " isFavorite=" << r.isFavorite
        << " rating=" << r.rating << " isDisposed=" << r.isDisposed << " isTrashed=" << r.isTrashed;
    printField(os, "setName", r.setName);
    printField(os, "year", r.year);
    printField(os, "theme", r.theme);
    printField(os, "pieceCount", r.pieceCount);
    printField(os, "notes", r.notes);
    printField(os, "acquisitionType", raw(r.acquisitionType));
    printField(os, "acquisitionDate", date(r.acquisitionDate));
    printField(os, "acquisitionSource", r.acquisitionSource);
    printField(os, "pricePaid", decimal(r.pricePaid));
    printField(os, "priceCurrency", r.priceCurrency);
    printField(os, "overallCondition", raw(r.overallCondition));
    printField(os, "boxCondition", raw(r.boxCondition));
    printField(os, "instructionsCondition", raw(r.instructionsCondition));
    printField(os, "builtStatus", raw(r.builtStatus));
    printField(os, "stickerStatus", raw(r.stickerStatus));
    printField(os, "completeness", raw(r.completeness));
    printField(os, "disposalType", raw(r.disposalType));
    printField(os, "disposalDate", date(r.disposalDate));
    printField(os, "disposalPrice", decimal(r.disposalPrice));
    printField(os, "disposalCurrency", r.disposalCurrency);
    printField(os, "disposalNotes", r.disposalNotes);
    printField(os, "trashedDate", date(r.trashedDate));
    *os << '}';
}

} // namespace KestrovaCore

namespace {

// Builds a UTC time point from civil fields, with hours to seconds defaulting to zero; utc(2024,
// 3, 5, 14, 7, 9) is what encode writes as 2024-03-05T14:07:09Z.
Date utc(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0)
{
    return Date(sys_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi) + seconds(s));
}

Uuid uuid(const char *text)
{
    const auto parsed = Uuid::parse(text);
    // A text that does not parse fails the current case, and the default Uuid lets the case go on
    // and report more.
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(Uuid());
}

constexpr const char *kId = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
// kAdded has whole seconds, so encode's flooring to the second leaves it unchanged and it reads
// back equal.
const Date kAdded = utc(2024, 3, 5, 14, 7, 9);

// A record with only the required fields and the date added.
InventoryRecord bare(const char *id = kId, const char *setNumber = "75192-1")
{
    InventoryRecord r;
    r.id = uuid(id);
    r.setNumber = setNumber;
    r.dateAdded = kAdded;
    return r;
}

// Takes the record by value and returns the changed copy, so an expectation can be written inline
// as bare() with one field altered.
InventoryRecord with(InventoryRecord r, const std::function<void(InventoryRecord &)> &change)
{
    change(r);
    return r;
}

// Every field set, texts holding what needs quoting.
InventoryRecord full()
{
    // Fields are given by position, so their order must follow the declaration order of
    // InventoryRecord. The texts hold a comma, doubled quotes, LF, CR LF, U+2028 and a non-ASCII
    // letter, and the dates include one before 1970 and a leap day.
    return InventoryRecord { uuid("00000000-0000-4000-8000-00000000000A"), "10179-1", "Millennium Falcon, UCS", 2007,
        "Star Wars", 5195, utc(2023, 12, 24, 18, 30), true, 5, "Box \"dented\",\nmissing 1 tile\r\nsee photo",
        AcquisitionType::gwp, utc(2008, 1, 2), "Store \u00c5rhus", Decimal::parse("499.99"), "EUR",
        OverallCondition::used, BoxCondition::fair, InstructionsCondition::good, BuiltStatus::partiallyBuilt,
        StickerStatus::partiallyApplied, SetCompleteness::incomplete, true, DisposalType::sold,
        utc(1969, 7, 20, 20, 17, 40), Decimal::parse("-0.5"), "USD", "Sold\u2028to a friend", true,
        utc(2024, 2, 29, 23, 59, 59) };
}

// Splits at LF only, keeping any CR, and always adds the piece after the last LF: "a\nb" gives two
// pieces, and "a\n" gives "a" and an empty one.
std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    out.push_back(text.substr(start));
    return out;
}

// The number of the line that holds the character at `pos`: the text cut at every line-break character,
// pieces with no character not counted.
std::size_t lineNumberAt(std::string text, std::size_t pos)
{
    text.resize(pos + 1);
    for (const std::string_view lineBreak : { "\u0085", "\u2028", "\u2029", "\r", "\v", "\f" })
        for (std::size_t at; (at = text.find(lineBreak)) != std::string::npos;)
            text.replace(at, lineBreak.size(), "\n");
    std::size_t number = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] != '\n' && (i == 0 || text[i - 1] == '\n'))
            ++number;
    return number;
}

// The 29 column names in the order encode writes them; decode finds columns by name, as the cases
// with other orders show.
const std::string kHeader = "id,set_number,set_name,year,theme,piece_count,date_added,is_favorite,rating,notes,"
                            "acquisition_type,acquisition_date,acquisition_source,price_paid,price_currency,"
                            "overall_condition,box_condition,instructions_condition,built_status,sticker_status,"
                            "completeness,is_disposed,disposal_type,disposal_date,disposal_price,disposal_currency,"
                            "disposal_notes,is_trashed,trashed_date";

TEST(CSVCodec, NoRecordsGiveTheHeaderAloneAndOneRecordTwoLines)
{
    // With no records encode gives the header alone, with no line feed after it.
    EXPECT_EQ(CSVCodec::encode({}), kHeader);
    const std::string text = CSVCodec::encode(std::vector { bare() });
    // Absent optionals give empty fields, while the booleans and rating always appear, here as
    // false and 0.
    EXPECT_EQ(text,
        kHeader
            + "\nE621E1F8-C36C-495A-93FC-0C247A3E6E5F,75192-1,,,,,2024-03-05T14:07:09Z,false,0,,,,,,,,,,,,,false"
              ",,,,,,false,");
    EXPECT_NE(text.back(), '\n');
}

TEST(CSVCodec, WritesEveryFieldInItsColumn)
{
    const auto written = lines(CSVCodec::encode(std::vector { full() }));
    // The record spans three of these pieces because its notes hold two LFs, one of them inside CR
    // LF, whose CR lines() keeps.
    ASSERT_EQ(written.size(), 4u) << "two line feeds inside the quoted notes";
    // Only fields holding a comma, a quote or a line break are quoted, with inner quotes doubled;
    // the non-ASCII source stays bare, and enumerations appear in snake case such as
    // partially_built.
    EXPECT_EQ(written[1] + "\n" + written[2] + "\n" + written[3],
        "00000000-0000-4000-8000-00000000000A,10179-1,\"Millennium Falcon, UCS\",2007,Star Wars,5195,"
        "2023-12-24T18:30:00Z,true,5,\"Box \"\"dented\"\",\nmissing 1 tile\r\nsee photo\",gwp,2008-01-02T00:00:00Z,"
        "Store \u00c5rhus,499.99,EUR,used,fair,good,partially_built,partially_applied,incomplete,true,sold,"
        "1969-07-20T20:17:40Z,-0.5,USD,\"Sold\u2028to a friend\",true,2024-02-29T23:59:59Z");
}

TEST(CSVCodec, DatesAreWrittenInUtcToTheSecondRoundedDown)
{
    InventoryRecord r = bare();
    r.dateAdded = utc(2024, 3, 5, 1, 2, 3) + milliseconds(999);
    // The time is floored, not truncated toward zero: truncating 23:59:59.5 before the epoch would
    // give 1970-01-01T00:00:00Z.
    r.acquisitionDate = utc(1969, 12, 31, 23, 59, 59) + milliseconds(500); // before 1970: still down
    r.disposalDate = utc(1, 1, 1);
    r.trashedDate = utc(9999, 12, 31, 23, 59, 59);
    const std::string line = lines(CSVCodec::encode(std::vector { r }))[1];
    EXPECT_NE(line.find(",2024-03-05T01:02:03Z,"), std::string::npos) << line;
    EXPECT_NE(line.find(",1969-12-31T23:59:59Z,"), std::string::npos) << line;
    EXPECT_NE(line.find(",0001-01-01T00:00:00Z,"), std::string::npos) << line;
    EXPECT_NE(line.find(",9999-12-31T23:59:59Z"), std::string::npos) << line;

    // A date outside the years 0001 to 9999 has no text (a longer year would not read back).
    r.acquisitionDate = utc(10000, 1, 1);
    r.trashedDate = utc(1, 1, 1) - seconds(1);
    const std::string outside = lines(CSVCodec::encode(std::vector { r }))[1];
    // With acquisition_date dropped, is_favorite false and rating 0 are followed by three empty
    // fields: notes, acquisition_type and acquisition_date.
    EXPECT_NE(outside.find(",false,0,,,,"), std::string::npos) << outside;
    // The line ends with is_trashed false and an empty trashed_date.
    EXPECT_TRUE(outside.ends_with(",false,")) << outside;
}

TEST(CSVCodec, EncodeThenDecodeGivesBackEveryField)
{
    std::vector<InventoryRecord> records = { full(), bare("00000000-0000-0000-0000-000000000000", "1-1") };
    // Every case of every enumeration, and texts that need quoting or are not ASCII.
    // The first, as notes, has a last line that reads on its own with the header's number of fields.
    const std::vector<std::string> texts
        = { "parts:\n1, 2, 3, 4, 5, 6, 7, 8, 9, 10", "a,b", "say \"hi\"", "\"", "two\nlines", "cr\ronly", "crlf\r\nend",
              "\v\f\u0085\u2028\u2029", "caf\u00e9 \U0001F9F1", "inner  blanks\tkept", "\"quoted\"", "1", "true" };
    // Nine records; each enumeration is indexed by i, or i modulo 2, 5, 4, 3 or 7, so successive
    // records step through its cases.
    for (std::size_t i = 0; i < 9; ++i) {
        InventoryRecord r = bare("11111111-2222-3333-4444-555555555555", "6080-1");
        r.acquisitionType = allCases<AcquisitionType>()[i];
        r.overallCondition = allCases<OverallCondition>()[i % 2];
        r.boxCondition = allCases<BoxCondition>()[i % 5];
        r.instructionsCondition = allCases<InstructionsCondition>()[i % 5];
        r.builtStatus = allCases<BuiltStatus>()[i % 4];
        r.stickerStatus = allCases<StickerStatus>()[i % 4];
        r.completeness = allCases<SetCompleteness>()[i % 3];
        r.disposalType = allCases<DisposalType>()[i % 7];
        r.notes = texts[i];
        // Offsets 1 and 9 give each record's three text fields different entries of the thirteen
        // texts.
        r.setName = texts[(i + 1) % texts.size()];
        r.disposalNotes = texts[(i + 9) % texts.size()];
        r.year = std::int64_t(i) - 4;
        // INT64_MIN on the first record and INT64_MAX on the rest put the extremes of the integer
        // column through encode and decode.
        r.pieceCount = i == 0 ? INT64_MIN : INT64_MAX;
        r.rating = -std::int64_t(i);
        // The fromParts values start at INT64_MIN, so the decimal column is also tried near its
        // extreme.
        r.pricePaid = Decimal::fromParts(INT64_MIN + std::int64_t(i), int(i * 2));
        r.isFavorite = i % 2 == 0;
        r.isDisposed = i % 3 == 0;
        r.isTrashed = i % 4 == 0;
        records.push_back(r);
    }
    // Notes that keep a whole line of an earlier text, its id first: read as written, and noted.
    const std::string earlier = lines(CSVCodec::encode(std::vector { bare() }))[1];
    records.push_back(with(bare("00000000-0000-4000-8000-00000000000B", "6080-1"),
        [&](auto &r) { r.notes = "was:\n" + earlier + "\nend"; }));
    // records holds full(), a bare record, the nine varied records and the one with embedded
    // notes: twelve in all.
    const std::string text = CSVCodec::encode(records);
    const auto decoded = CSVCodec::decode(text);
    ASSERT_TRUE(decoded);
    // Every record reads back as written, so no line error is expected; the embedded line yields
    // only a note.
    EXPECT_TRUE(decoded->errors.empty());
    ASSERT_EQ(decoded->records.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(decoded->records[i], records[i]) << "record " << i;
    // opened is the line where the record holding "was:" begins, since notes sits on that record's
    // first line; the field then runs over the two lines after it, and the first of those is the
    // embedded record.
    const std::size_t opened = lineNumberAt(text, text.find("was:"));
    EXPECT_EQ(decoded->notes,
        std::vector<std::string> { "Line " + std::to_string(opened) + ": a quoted field runs over lines "
            + std::to_string(opened + 1) + " to " + std::to_string(opened + 2) + "; line " + std::to_string(opened + 1)
            + " reads as a record of its own" });
}

// decode returns an error rather than a result here. emptyFile comes when no record is left once
// empty lines are dropped. missingRequiredColumns comes when the header lacks the exact, untrimmed
// names id and set_number. A line of blanks is kept as a record, so it becomes the header and
// gives missingRequiredColumns rather than emptyFile.
TEST(CSVCodec, RefusalsOfTheWholeText)
{
    const struct
    {
        const char *name;
        std::string text;
        CSVCodec::DecodeError error;
    } cases[] = {
        { "nothing", "", CSVCodec::DecodeError::emptyFile },
        { "only line breaks", "\n\r\n\u2028\n", CSVCodec::DecodeError::emptyFile },
        { "no set_number", "id,setnumber\n" + std::string(kId) + ",1-1",
            CSVCodec::DecodeError::missingRequiredColumns },
        { "no id", "set_number,notes\n1-1,x", CSVCodec::DecodeError::missingRequiredColumns },
        { "names are not trimmed", " id,set_number", CSVCodec::DecodeError::missingRequiredColumns },
        { "names are case-sensitive", "ID,set_number", CSVCodec::DecodeError::missingRequiredColumns },
        { "a header of blanks", "  \n" + std::string(kId) + ",1-1", CSVCodec::DecodeError::missingRequiredColumns },
    };
    for (const auto &c : cases) {
        const auto result = CSVCodec::decode(c.text);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error(), c.error) << c.name;
    }
    EXPECT_EQ(CSVCodec::errorDescription(CSVCodec::DecodeError::emptyFile), "The CSV file is empty.");
    EXPECT_EQ(CSVCodec::errorDescription(CSVCodec::DecodeError::missingRequiredColumns),
        "The CSV file is missing required columns (id, set_number).");
}

TEST(CSVCodec, DecodesLinesAndReportsTheOnesItSkips)
{
    const std::string id = kId;
    const std::string id2 = "a0b1c2d3-e4f5-4a6b-8c7d-9e0f1a2b3c4d";
    const std::string added = ",2024-03-05T14:07:09Z";
    const struct
    {
        const char *name;
        std::string text;
        CSVCodec::DecodeResult expected;
    } cases[] = {
        { "header alone", "id,set_number", {} },
        { "header alone with a final line feed", "id,set_number,date_added\n", {} },
        { "columns in another order with extras",
            "notes,extra,date_added,set_number,id\nnoted,ignored,2024-03-05T14:07:09Z,75192-1," + id,
            { { with(bare(), [](auto &r) { r.notes = "noted"; }) }, {}, {} } },
        { "first data line without a UUID, empty lines before it",
            "id,set_number,date_added\n\n\r\nnot-a-uuid,1-1" + added + "\n" + id + ",75192-1" + added,
            { { bare() }, { "Line 2: missing id or set_number" }, {} } },
        { "lines without id or set number, counted among the data lines",
            "id,set_number,date_added\n" + id + ",75192-1" + added + "\n," + "1-1" + added + "\n" + id + ",  " + added
                + "\n" + id + "\n  \n{" + id + "},1-1" + added + "\n" + id2 + ",42-1" + added,
            { { bare(), bare(id2.c_str(), "42-1") },
                { "Line 3: missing id or set_number", "Line 4: missing id or set_number",
                    "Line 5: missing id or set_number", "Line 6: missing id or set_number",
                    "Line 7: missing id or set_number" },
                {} } },
        { "lower-case id, blanks around values, set number as written",
            "id,set_number,date_added\n  " + id2 + "\t, 75192 " + added + " ",
            { { bare(id2.c_str(), "75192") }, {}, {} } },
        { "a quoted line break is part of its field; CR LF ends lines",
            "id,set_number,date_added,notes\r\n" + id + ",75192-1" + added + ",\"a\r\nb\"\r\n" + id2 + ",1-1" + added,
            { { with(bare(), [](auto &r) { r.notes = "a\r\nb"; }), bare(id2.c_str(), "1-1") }, {}, {} } },
        { "lines inside quoted fields are counted",
            "id,set_number,date_added,notes\n" + id + ",75192-1" + added + ",\"a\u2028b\nc\"\n\nnot-a-uuid,1-1",
            { { with(bare(), [](auto &r) { r.notes = "a\u2028b\nc"; }) }, { "Line 5: missing id or set_number" },
                {} } },
        { "a stray quote costs its own line only, reported",
            "id,set_number,date_added,notes\n" + id + ",75192-1" + added + ",\"stray\n" + id2 + ",1-1" + added,
            { { bare(id2.c_str(), "1-1") }, { "Line 2: unclosed quote" }, {} } },
        { "a stray quote closed later in its column is read as written, and noted",
            "id,set_number,date_added,notes\n" + id + ",75192-1" + added + ",\"stray\n" + id2 + ",1-1" + added
                + ",box 5\"",
            { { with(bare(), [&](auto &r) { r.notes = "stray\n" + id2 + ",1-1" + added + ",box 5"; }) }, {},
                { "Line 2: a quoted field runs over line 3; line 3 reads as a record of its own" } } },
        { "a stray quote whose lines would make another number of fields costs its own line",
            "id,set_number,date_added,notes\n" + id + ",75192-1" + added + ",\"stray\n" + id2 + ",1-1" + added
                + ",box 5\",x",
            { { with(bare(id2.c_str(), "1-1"), [](auto &r) { r.notes = "box 5\""; }) }, { "Line 2: unclosed quote" },
                {} } },
        { "a double quote inside an unquoted field is a character",
            "id,set_number,date_added,notes\n" + id + ",75192-1" + added + ",box 5\" wide\n" + id2 + ",1-1" + added
                + ",box 3\" high",
            { { with(bare(), [](auto &r) { r.notes = "box 5\" wide"; }),
                  with(bare(id2.c_str(), "1-1"), [](auto &r) { r.notes = "box 3\" high"; }) },
                {}, {} } },
        { "a line shorter than the header leaves the rest absent",
            "id,set_number,date_added,notes,rating,is_favorite\n" + id + ",75192-1" + added, { { bare() }, {}, {} } },
        { "a column named twice: the first counts",
            "id,set_number,date_added,notes,notes\n" + id + ",75192-1" + added + ",first,second",
            { { with(bare(), [](auto &r) { r.notes = "first"; }) }, {}, {} } },
    };
    for (const auto &c : cases) {
        // An unclosed quote costs only its own line and is reported as an error. When the quote
        // closes later and the joined lines have the header's field count, they are read together
        // and only a note is given.
        const auto result = CSVCodec::decode(c.text);
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(result->errors, c.expected.errors) << c.name;
        EXPECT_EQ(result->records, c.expected.records) << c.name;
        EXPECT_EQ(result->notes, c.expected.notes) << c.name;
    }
}

// The reader's test of a line that a quoted field runs over reads the line's id while the fields it views live
// (AddressSanitizer and valgrind see a read of freed memory otherwise).
TEST(CSVCodec, ALineThatAQuotedFieldRunsOverIsReadWhileItsFieldsLive)
{
    // Without a set_number column the whole text is refused before any line is read.
    const auto noSetNumber = CSVCodec::decode("id\n\"\n00000000-0000-0000-0000-000000000001\n");
    ASSERT_FALSE(noSetNumber);
    EXPECT_EQ(noSetNumber.error(), CSVCodec::DecodeError::missingRequiredColumns);

    const auto decoded = CSVCodec::decode("id,set_number\n\"\n00000000-0000-0000-0000-000000000001,1-1\n\",2-2");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded,
        (CSVCodec::DecodeResult { {}, { "Line 2: missing id or set_number" },
            { "Line 2: a quoted field runs over lines 3 to 4; line 3 reads as a record of its own" } }));
}

// One column of one line, read into the record.
TEST(CSVCodec, ReadsEachValueFormOfItsColumn)
{
    const auto d = [](const char *text) { return Decimal::parse(text); };
    const struct
    {
        const char *column;
        std::string value; // the field as written in the line
        std::function<void(InventoryRecord &)> expect; // the change to bare(); nothing: read as absent
    } cases[] = {
        { "set_name", "\"  Falcon, \"\"UCS\"\"  \"", [](auto &r) { r.setName = "Falcon, \"UCS\""; } },
        { "set_name", " \u3000 ", {} },
        { "notes", "x\u00a0", [](auto &r) { r.notes = "x"; } },
        { "year", "2007", [](auto &r) { r.year = 2007; } },
        { "year", "+2007", [](auto &r) { r.year = 2007; } },
        { "year", "-12", [](auto &r) { r.year = -12; } },
        { "year", "-9223372036854775808", [](auto &r) { r.year = INT64_MIN; } },
        { "year", "9223372036854775808", {} },
        { "year", "2007.0", {} },
        { "year", "\"2,007\"", {} },
        { "year", "+-1", {} },
        { "year", "+", {} },
        { "year", "\uff12\uff10\uff10\uff17", {} }, // full-width digits
        { "piece_count", "5195", [](auto &r) { r.pieceCount = 5195; } },
        { "piece_count", "many", {} },
        { "rating", "4", [](auto &r) { r.rating = 4; } },
        { "rating", "four", {} },
        { "is_favorite", "true", [](auto &r) { r.isFavorite = true; } },
        { "is_favorite", "1", [](auto &r) { r.isFavorite = true; } },
        { "is_favorite", " true ", [](auto &r) { r.isFavorite = true; } },
        { "is_favorite", "TRUE", {} },
        { "is_favorite", "True", {} },
        { "is_favorite", "yes", {} },
        { "is_favorite", "01", {} },
        { "is_disposed", "1", [](auto &r) { r.isDisposed = true; } },
        { "is_trashed", "true", [](auto &r) { r.isTrashed = true; } },
        { "is_trashed", "false", {} },
        { "price_paid", "45.50", [&](auto &r) { r.pricePaid = d("45.5"); } },
        { "price_paid", "-0.01", [&](auto &r) { r.pricePaid = d("-0.01"); } },
        { "price_paid", "1e3", [&](auto &r) { r.pricePaid = d("1000"); } },
        { "price_paid", "\"12,50\"", {} },
        { "price_paid", "\u20ac12", {} },
        { "disposal_price", "NaN", {} },
        { "disposal_price", "0.5", [&](auto &r) { r.disposalPrice = d("0.5"); } },
        { "acquisition_date", "2024-03-05T14:07:09Z", [](auto &r) { r.acquisitionDate = utc(2024, 3, 5, 14, 7, 9); } },
        { "acquisition_date", "2024-03-05T14:07:09+02:00",
            [](auto &r) { r.acquisitionDate = utc(2024, 3, 5, 12, 7, 9); } },
        { "acquisition_date", "2024-03-05T01:00:00-05:30",
            [](auto &r) { r.acquisitionDate = utc(2024, 3, 5, 6, 30); } },
        { "disposal_date", "2024-02-29T00:00:00Z", [](auto &r) { r.disposalDate = utc(2024, 2, 29); } },
        { "disposal_date", "2023-02-29T00:00:00Z", {} },
        { "disposal_date", "2024-03-05T24:00:00Z", {} },
        { "disposal_date", "2024-03-05T23:59:60Z", {} },
        { "disposal_date", "2024-03-05T14:07:09", {} },
        { "disposal_date", "2024-03-05T14:07:09.5Z", {} },
        { "disposal_date", "2024-03-05 14:07:09Z", {} },
        { "disposal_date", "2024-03-05T14:07:09+0200", {} },
        { "trashed_date", "2024-3-5", {} },
        { "trashed_date", "0000-12-31T00:00:00Z", {} },
        { "trashed_date", "0000-12-31", {} },
        { "trashed_date", "05/03/2024", {} },
        { "trashed_date", "yesterday", {} },
        { "acquisition_type", "gwp", [](auto &r) { r.acquisitionType = AcquisitionType::gwp; } },
        { "acquisition_type", "GWP", {} },
        { "acquisition_type", "stolen", {} },
        { "overall_condition", "new", [](auto &r) { r.overallCondition = OverallCondition::new_; } },
        { "overall_condition", "New", {} },
        { "box_condition", "none", [](auto &r) { r.boxCondition = BoxCondition::none; } },
        { "instructions_condition", "sealed",
            [](auto &r) { r.instructionsCondition = InstructionsCondition::sealed; } },
        { "built_status", "never_built", [](auto &r) { r.builtStatus = BuiltStatus::neverBuilt; } },
        { "built_status", "Never Built", {} },
        { "sticker_status", "no_stickers", [](auto &r) { r.stickerStatus = StickerStatus::noStickers; } },
        { "completeness", " unknown ", [](auto &r) { r.completeness = SetCompleteness::unknown; } },
        { "disposal_type", "returned", [](auto &r) { r.disposalType = DisposalType::returned; } },
        { "disposal_currency", "EUR", [](auto &r) { r.disposalCurrency = "EUR"; } },
        { "price_currency", "", {} },
        { "acquisition_source", "\"\"", {} },
        { "disposal_notes", "\"a\u2028b\"", [](auto &r) { r.disposalNotes = "a\u2028b"; } },
    };
    // The value is the line's last field, after a fixed date_added. For example, +2007 reads as
    // 2007, but 9223372036854775808 is one past INT64_MAX and reads as absent; 1e3 gives 1000;
    // 14:07:09+02:00 is 12:07:09 in UTC and 01:00:00-05:30 is 06:30:00; booleans take true and 1
    // but not TRUE, True, yes or 01.
    for (const auto &c : cases) {
        const std::string text = std::string("id,set_number,date_added,") + c.column + "\n" + kId
            + ",75192-1,2024-03-05T14:07:09Z," + c.value;
        const auto result = CSVCodec::decode(text);
        ASSERT_TRUE(result) << c.column << " " << c.value;
        // Unreadable values produce no line error: they are dropped as absent and the record is
        // still kept.
        EXPECT_TRUE(result->errors.empty()) << c.column << " " << c.value;
        ASSERT_EQ(result->records.size(), 1u) << c.column << " " << c.value;
        // A set name of blanks, an empty currency and an empty quoted source read as absent, and
        // the trailing no-break space of the notes is trimmed.
        InventoryRecord expected = bare();
        if (c.expect)
            c.expect(expected);
        EXPECT_EQ(result->records[0], expected) << c.column << " \"" << c.value << '"';
    }
}

TEST(CSVCodec, DateAddedThatIsAbsentOrUnreadableIsTheMomentOfDecoding)
{
    for (const char *value : { "", "soon", "2024-13-01T00:00:00Z" }) {
        // Both bounds are floored to milliseconds, so dateAdded must carry no finer part: a value
        // with sub-millisecond digits could lie past the floored after.
        const auto before = floor<milliseconds>(system_clock::now());
        const auto result = CSVCodec::decode(std::string("id,set_number,date_added\n") + kId + ",1-1," + value);
        const auto after = floor<milliseconds>(system_clock::now());
        ASSERT_TRUE(result && result->records.size() == 1) << value;
        EXPECT_GE(result->records[0].dateAdded, before) << value;
        EXPECT_LE(result->records[0].dateAdded, after) << value;
    }
    const auto noColumn = CSVCodec::decode(std::string("id,set_number\n") + kId + ",1-1");
    ASSERT_TRUE(noColumn && noColumn->records.size() == 1);
    // Without the column, the date is only checked to lie after the start of 2024.
    EXPECT_GT(noColumn->records[0].dateAdded, utc(2024, 1, 1));
}

// A day without time is the start of that day where the user is: midnight, or the end of the jump where
// the clocks jump forward at midnight.
TEST(CSVCodec, CalendarDatesStartTheLocalDay)
{
    // Each case decodes a bare day in trashed_date while a LocalTimeZone for the case's zone is
    // alive. Tokyo is UTC+9, so 2024-03-05 starts at 15:00 UTC the day before; New York in
    // February is UTC-5, giving 05:00; a day the zone skipped, or 2024-02-30, reads as absent.
    const struct
    {
        const char *zone;
        const char *day;
        std::optional<Date> start;
    } cases[] = {
        { "UTC", "2024-03-05", utc(2024, 3, 5) },
        { "Asia/Tokyo", "2024-03-05", utc(2024, 3, 4, 15) },
        { "America/New_York", "2024-02-29", utc(2024, 2, 29, 5) },
        { "America/Sao_Paulo", "2018-11-04", utc(2018, 11, 4, 3) }, // 00:00 did not exist: 01:00, UTC-2
        { "America/Sao_Paulo", "2018-11-05", utc(2018, 11, 5, 2) },
        { "Asia/Beirut", "2020-03-29", utc(2020, 3, 28, 22) }, // 01:00 at UTC+3
        { "America/Havana", "2024-03-10", utc(2024, 3, 10, 5) }, // 01:00 at UTC-4
        { "Pacific/Apia", "2011-12-30", std::nullopt }, // the day the island skipped
        { "Pacific/Apia", "2011-12-31", utc(2011, 12, 30, 10) },
        { "Asia/Tokyo", "2024-02-30", std::nullopt },
    };
    for (const auto &c : cases) {
        LocalTimeZone zone(c.zone);
        const auto result = CSVCodec::decode(
            std::string("id,set_number,date_added,trashed_date\n") + kId + ",1-1,2024-03-05T14:07:09Z," + c.day);
        ASSERT_TRUE(result && result->records.size() == 1) << c.zone << " " << c.day;
        EXPECT_EQ(result->records[0].trashedDate, c.start) << c.zone << " " << c.day;
    }
}

} // namespace
