// The quoting, record splitting, field splitting and blank trimming shared by every CSV file.

#include "KestrovaCore/CSVSyntax.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace KestrovaCore;

namespace {

using Fields = std::vector<std::string>;
using Records = std::vector<std::string_view>;

// A quote opens a quoted field only as the field's first character after blanks such as tab,
// no-break space or U+3000, which stay in the value. After a zero width space, or mid-field, a
// quote is a plain character. Text after the closing quote is joined on, so "a"b"c" gives ab"c".
// An unclosed quote runs to the end, and an empty record is one empty field.
TEST(CSVSyntax, SplitsFieldsQuotedOnlyFromTheirStart)
{
    const struct
    {
        std::string record;
        Fields fields;
    } cases[] = {
        { "", { "" } },
        { "a,b,c", { "a", "b", "c" } },
        { "a,", { "a", "" } },
        { ",", { "", "" } },
        { " a , b ", { " a ", " b " } },
        { "\"x, y\",z", { "x, y", "z" } },
        { "\"say \"\"hi\"\"\"", { "say \"hi\"" } },
        { "ab\"c,d\"e", { "ab\"c", "d\"e" } },
        { "box 5\" wide,x", { "box 5\" wide", "x" } },
        { " \"x\",y", { " x", "y" } },
        { "1, \"b, c\", x", { "1", " b, c", " x" } },
        { "\t\u00a0\u3000\"b,c\"", { "\t\u00a0\u3000b,c" } },
        { "a, b \"c, d\"", { "a", " b \"c", " d\"" } },
        { "\u200b\"x,y\"", { "\u200b\"x", "y\"" } },
        { "\"two\nlines\",\"cr\r\nlf\"", { "two\nlines", "cr\r\nlf" } },
        { "\"open,to the end", { "open,to the end" } },
        { "\"\"", { "" } },
        { "\"\"\"\"", { "\"" } },
        { "\"a\"b\"c\"", { "ab\"c\"" } },
        { "caf\u00e9,\u00fcber \U0001F9F1", { "caf\u00e9", "\u00fcber \U0001F9F1" } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(CSVSyntax::splitFields(c.record), c.fields) << c.record;
}

// Records are views into text. LF, CR LF, lone CR, VT, FF, U+0085, U+2028 and U+2029 end a record
// outside quotes; empty records are dropped and a record of blanks is kept. A quote open at a
// line's end that cannot close into a well-formed record costs only that line.
TEST(CSVSyntax, CutsRecordsAtLineBreaksOutsideQuotesOnly)
{
    const struct
    {
        const char *name;
        std::string text;
        Records records;
    } cases[] = {
        { "nothing", "", {} },
        { "only line breaks", "\n\r\n\n", {} },
        { "no final line feed", "h\na", { "h", "a" } },
        { "final line feed adds nothing", "h\na\n", { "h", "a" } },
        { "CR LF", "h\r\na\r\nb", { "h", "a", "b" } },
        { "lone CR", "h\ra", { "h", "a" } },
        { "empty records dropped", "\n\nh\n\n\na", { "h", "a" } },
        { "a record of blanks stays", "h\n \t\na", { "h", " \t", "a" } },
        { "vertical tab and form feed", "a\vb\fc", { "a", "b", "c" } },
        { "next line, line and paragraph separators", "a\u0085b\u2028c\u2029d", { "a", "b", "c", "d" } },
        { "quoted breaks stay in their field", "h,i\n\"x\ny\r\nz\u2028w\",1\na",
            { "h,i", "\"x\ny\r\nz\u2028w\",1", "a" } },
        { "doubled quotes inside quotes", "\"a \"\"b\"\"\nc\"\nd", { "\"a \"\"b\"\"\nc\"", "d" } },
        { "quotes in the middle of a field", "a\"b\nc\"d\ne", { "a\"b", "c\"d", "e" } },
        { "a quoted break after blanks", "h,i,j\n1, \"a\nb\", x\n2", { "h,i,j", "1, \"a\nb\", x", "2" } },
        { "inch marks in notes", "h\n1,box 5\" wide\n2,plain\n3,box 5\" wide\n4,plain",
            { "h", "1,box 5\" wide", "2,plain", "3,box 5\" wide", "4,plain" } },
        { "a stray quote costs one line", "h\n1,\"stray\n2,fine\n3,fine", { "h", "1,\"stray", "2,fine", "3,fine" } },
        { "a stray quote on the last line", "h\n1,\"stray", { "h", "1,\"stray" } },
        { "a stray quote after a quoted break", "h\n\"a\nb\"\n1,\"stray\n2", { "h", "\"a\nb\"", "1,\"stray", "2" } },
        { "a stray quote before a quoted field costs one line", "h,i\n1,\"stray\n2,\"a\nb\"\n3\n4",
            { "h,i", "1,\"stray", "2,\"a\nb\"", "3", "4" } },
        { "a stray quote before a quoted comma costs one line", "h\n1,\"5 inch\n2,x\n3,\"a, b\"\n4",
            { "h", "1,\"5 inch", "2,x", "3,\"a, b\"", "4" } },
        { "other characters are no breaks", "a\u00a0b\u200bc\td", { "a\u00a0b\u200bc\td" } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(CSVSyntax::splitRecords(c.text), c.records) << c.name;
}

// A record that a quoted field carries over lines is read as written when its quotes close before a comma, a
// line break or the end, and it has the header's number of fields: whatever lines its fields hold.
TEST(CSVSyntax, AWellFormedRecordOverLinesIsReadAsWritten)
{
    // In "lines of other lengths", c,d,e,f has four fields, but the whole record still has the
    // header's three, so it is read as written.
    const struct
    {
        const char *name;
        std::string text;
        Records records;
    } cases[] = {
        { "lines that read as records themselves", "n,note,x\n1,\"open,a\n2,b,c\n3,d\",e",
            { "n,note,x", "1,\"open,a\n2,b,c\n3,d\",e" } },
        { "closed on the next line", "n,note,x\n1,\"open,a\n2,d\",e\n4,f,g",
            { "n,note,x", "1,\"open,a\n2,d\",e", "4,f,g" } },
        { "a line in between", "n,note,x\n1,\"a\nb,c,d\ne\",f", { "n,note,x", "1,\"a\nb,c,d\ne\",f" } },
        { "CR LF", "n,note,x\r\n1,\"open\r\n2,b,c\r\n3,d\",e", { "n,note,x", "1,\"open\r\n2,b,c\r\n3,d\",e" } },
        { "two quoted fields of a record", "n,note,x\n\"a\nb\",\"c\n1,2,3\nd\",e",
            { "n,note,x", "\"a\nb\",\"c\n1,2,3\nd\",e" } },
        { "lines of other lengths", "n,note,x\n1,\"a\nb\nc,d,e,f\ng\",h\n2,i,j",
            { "n,note,x", "1,\"a\nb\nc,d,e,f\ng\",h", "2,i,j" } },
        { "empty lines inside a field", "n,note,x\n1,\"a\n\n\nb\",c", { "n,note,x", "1,\"a\n\n\nb\",c" } },
        { "a last line with the fields before it", "n,note,x\n1,\"a\nb, c\",d", { "n,note,x", "1,\"a\nb, c\",d" } },
        { "doubled quotes and blanks before the quote", "n,note,x\n1, \"a \"\"b\nc\"\"\",d",
            { "n,note,x", "1, \"a \"\"b\nc\"\"\",d" } },
        { "one column", "n\n\"a\nb\"", { "n", "\"a\nb\"" } },
        { "a header over lines", "\"n\nm\",x\n1,2", { "\"n\nm\",x", "1,2" } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(CSVSyntax::splitRecords(c.text), c.records) << c.name;
}

// Where a record read over lines is not well formed, the quote open at the end of its first line is not
// closed on its line: that line is a record, and reading goes on with the next line.
TEST(CSVSyntax, AQuoteOverLinesOfARecordThatIsNotWellFormedIsNotClosedOnItsLine)
{
    // Each case cuts the record at the first line break inside its open quote and starts the next
    // reading on the following line, as plainRecords below does.
    const struct
    {
        const char *name;
        std::string text;
        Records records;
    } cases[] = {
        { "a quote open at the end", "n,note,x\n1,\"open\n2", { "n,note,x", "1,\"open", "2" } },
        { "text after the closing quote", "n,note,x\n1,\"open,a\n2,b\"c,d", { "n,note,x", "1,\"open,a", "2,b\"c,d" } },
        { "text after a closing quote before the line break", "n,note,x\n\"a\"b,\"c\nd\",e",
            { "n,note,x", "\"a\"b,\"c", "d\",e" } },
        { "more fields than the header", "n,note,x\n1,\"open,a\n2,b,c\n3,d\",e,f",
            { "n,note,x", "1,\"open,a", "2,b,c", "3,d\",e,f" } },
        { "fewer fields than the header", "n,note,x\n1,\"a\nb\"", { "n,note,x", "1,\"a", "b\"" } },
        { "CR LF", "n,note,x\r\n1,\"open\r\n2,b\"c\r\n3", { "n,note,x", "1,\"open", "2,b\"c", "3" } },
        { "the header", "\"h,i\n1,2", { "\"h,i", "1,2" } },
        // From line 3 on the quotes pair up otherwise: line 4 with line 5 is a record of two fields.
        { "the lines after it read anew", "a,b\n1,\"x\n2\",\"y\n3\",\"z\n4\"",
            { "a,b", "1,\"x", "2\",\"y", "3\",\"z\n4\"" } },
        { "the lines after it fail alike", "a,b\n1,\"x\n2\",\"y\n3\"q", { "a,b", "1,\"x", "2\",\"y", "3\"q" } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(CSVSyntax::splitRecords(c.text), c.records) << c.name;
}

// The rules of readRecords read plainly, one record after the other from its own start, over texts of one
// byte line breaks.
Records plainRecords(std::string_view text)
{
    Records records;
    std::size_t headerFields = 0;
    for (std::size_t start = 0; start < text.size();) {
        bool inQuotes = false, atFieldStart = true, textAfterQuote = false;
        std::size_t fields = 1, firstBreak = std::string_view::npos, end = text.size(), next = text.size();
        for (std::size_t i = start; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '\n' && !inQuotes) {
                end = i;
                next = i + 1;
                break;
            }
            if (c == '\n') {
                firstBreak = std::min(firstBreak, i);
            } else if (inQuotes && c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                // Inside quotes a doubled quote is one character; skipping the second keeps it
                // from closing the field.
                ++i;
            } else if (inQuotes && c == '"') {
                inQuotes = false;
                textAfterQuote |= i + 1 < text.size() && text[i + 1] != ',' && text[i + 1] != '\n';
            } else if (!inQuotes && c == ',') {
                ++fields;
                atFieldStart = true;
            } else if (!inQuotes && c == '"' && atFieldStart) {
                inQuotes = true;
                atFieldStart = false;
            } else if (!inQuotes && c != ' ') {
                // Any character but a space ends the field's start, so a later quote is plain;
                // spaces keep it, so a quote after blanks still opens.
                atFieldStart = false;
            }
        }
        // headerFields is still 0 while the header is read, so the header is judged on its quotes
        // alone.
        const bool wellFormed = !inQuotes && !textAfterQuote && (headerFields == 0 || fields == headerFields);
        if (firstBreak != std::string_view::npos && !wellFormed) {
            end = firstBreak;
            next = firstBreak + 1;
        }
        if (end > start) {
            records.push_back(text.substr(start, end - start));
            if (records.size() == 1)
                headerFields = CSVSyntax::splitFields(records.front()).size();
        }
        start = next;
    }
    return records;
}

// Readings that start on the lines of one that failed take its outcome where they reach its lines: they must
// cut the text as a reading of each record on its own does.
TEST(CSVSyntax, RecordsAreCutAsEachReadOnItsOwn)
{
    // A fixed seed makes the 20000 random texts the same on every run. The alphabet weights the
    // comma twice and holds only LF as a line break, the one break the model knows.
    std::mt19937 random(41);
    std::uniform_int_distribution<std::size_t> length(0, 40), pick(0, 5);
    const char alphabet[] = { 'a', ',', ',', '"', '\n', ' ' };
    for (int n = 0; n < 20000; ++n) {
        std::string text;
        for (std::size_t i = length(random); i > 0; --i)
            text += alphabet[pick(random)];
        ASSERT_EQ(CSVSyntax::splitRecords(text), plainRecords(text)) << ::testing::PrintToString(text);
    }
}

// The lines of records are numbered as the lines of the text: a line break inside quotes begins a line, a line
// with no character is not counted.
TEST(CSVSyntax, NumbersTheLineWhereEachRecordBegins)
{
    const std::string text = "h,i\n\n\"a\r\nb\",c\r\n\r\n\"d\u2028\u2029e\",f\n1,\"stray\n2,g";
    const std::vector<CSVSyntax::Record> expected
        = { { "h,i", 1 }, { "\"a\r\nb\",c", 2 }, { "\"d\u2028\u2029e\",f", 4 }, { "1,\"stray", 6 }, { "2,g", 7 } };
    EXPECT_EQ(CSVSyntax::readRecords(text).records, expected);
}

// A quoted field read as written that runs over lines which read on their own as records (the header's number
// of fields, and the reader's own test when it gives one) is named, with the lines that read so.
TEST(CSVSyntax, NamesQuotedFieldsThatRunOverLinesThatReadAsRecords)
{
    using RunOn = CSVSyntax::RunOnField;
    const struct
    {
        const char *name;
        std::string text;
        std::vector<RunOn> runOn;
    } cases[] = {
        { "a stray quote closed later in its column", "n,note,x\n1,\"open,a\n2,b,c\n3,d\",e\n4,f,g",
            { RunOn { 1, 2, 4, { 3, 4 } } } },
        { "notes that hold a record", "n,note,x\n1,\"was:\n2,b,c\nend\",e", { RunOn { 1, 2, 4, { 3 } } } },
        { "each field of a record", "n,note,x\nq\n\"a\n1,2,3\nb\",\"c\n\n4,5,6\nd\",e",
            { RunOn { 2, 3, 5, { 4 } }, RunOn { 2, 5, 7, { 6 } } } },
        { "lines of other lengths", "n,note,x\n1,\"a\nb\nc,d,e,f\ng\",h", {} },
        { "a line on its own takes its quotes as splitFields does", "n,note,x\n1,\"a\n2,\"\"b,c\nd\",e",
            { RunOn { 1, 2, 4, { 3 } } } },
        { "a field of the header", "\"n\n1,2\",x\n3,4", {} },
        { "a record cut at its first line break", "n,note,x\n1,\"open,a\n2,b,c\n3,d\",e,f", {} },
        { "one column", "n\n\"a\n\nb\"", { RunOn { 1, 2, 3, { 3 } } } },
    };
    // In "lines of other lengths" no inner line matches the header's three fields, and neither the
    // header nor a record cut at its first break is named.
    for (const auto &c : cases)
        EXPECT_EQ(CSVSyntax::readRecords(c.text).runOnFields, c.runOn) << c.name;
}

// The reader's own test of a line with the header's number of fields: a line it refuses is text of the field.
TEST(CSVSyntax, AReaderTellsWhichLinesAreRecords)
{
    const std::string text = "n,note,x\n1,\"a\nb, c\",d\n2,\"e\n3,f,g\nh\",i";
    std::vector<std::string_view> asked;
    // The reader sees only lines with the header's field count: b, c",d and 3,f,g are asked, but
    // h",i has two fields and is not. Refusing b, c",d keeps the first record out of runOnFields,
    // though it is still read as written.
    const auto startsWithADigit = [&](std::string_view header, std::string_view line) {
        EXPECT_EQ(header, "n,note,x");
        asked.push_back(line);
        return !line.empty() && line.front() >= '0' && line.front() <= '9';
    };
    const CSVSyntax::Records read = CSVSyntax::readRecords(text, startsWithADigit);
    EXPECT_EQ(read.records,
        (std::vector<CSVSyntax::Record> { { "n,note,x", 1 }, { "1,\"a\nb, c\",d", 2 }, { "2,\"e\n3,f,g\nh\",i", 4 } }));
    EXPECT_EQ(read.runOnFields, (std::vector<CSVSyntax::RunOnField> { { 2, 4, 6, { 5 } } }));
    EXPECT_EQ(asked, (Records { "b, c\",d", "3,f,g" }));
}

TEST(CSVSyntax, DescribesAFieldThatRunsOverRecordLines)
{
    const struct
    {
        CSVSyntax::RunOnField field;
        std::string description;
    } cases[] = {
        { { 0, 3, 4, { 4 } }, "a quoted field runs over line 4; line 4 reads as a record of its own" },
        { { 0, 2, 4, { 3 } }, "a quoted field runs over lines 3 to 4; line 3 reads as a record of its own" },
        { { 0, 2, 5, { 3, 4, 5 } },
            "a quoted field runs over lines 3 to 5; lines 3 to 5 read as records of their own" },
        { { 0, 2, 9, { 3, 5, 6, 7, 9 } },
            "a quoted field runs over lines 3 to 9; lines 3, 5 to 7, 9 read as records of their own" },
        { { 0, 1, 40,
              { 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40 } },
            "a quoted field runs over lines 2 to 40; lines 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, \u2026 read as records "
            "of "
            "their own" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(CSVSyntax::runOnDescription(c.field), c.description);
}

// A quote counts only at a field's start after blanks, and a doubled quote inside quotes keeps the
// field open: "a"" ends open, while a,b" and box 5" wide do not.
TEST(CSVSyntax, TellsARecordLeftInsideQuotes)
{
    const struct
    {
        std::string record;
        bool open;
    } cases[] = {
        { "", false },
        { "1,\"stray", true },
        { "\"a\"\"", true },
        { "a,\"b\"", false },
        { "box 5\" wide", false },
        { "1,  \"open", true },
        { "1, \"b, c\", x", false },
        { "\"\"", false },
        { "\"two\nlines\",x", false },
        { "a,b\"", false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(CSVSyntax::endsInsideQuotes(c.record), c.open) << c.record;
}

// Values are quoted only for a comma, a quote or a line break of any kind; tabs and edge blanks
// stay bare, since splitFields keeps blanks as written.
TEST(CSVSyntax, QuotesOnlyWhatTheReaderWouldSplit)
{
    const struct
    {
        std::string value;
        std::string field;
    } cases[] = {
        { "", "" }, { "plain text", "plain text" }, { "a,b", "\"a,b\"" }, { "say \"hi\"", "\"say \"\"hi\"\"\"" },
        { "\"", "\"\"\"\"" }, { "two\nlines", "\"two\nlines\"" }, { "cr\ronly", "\"cr\ronly\"" },
        { "crlf\r\nend", "\"crlf\r\nend\"" }, { "vertical\vtab", "\"vertical\vtab\"" },
        { "form\ffeed", "\"form\ffeed\"" }, { "next\u0085line", "\"next\u0085line\"" },
        { "line\u2028separator", "\"line\u2028separator\"" },
        { "paragraph\u2029separator", "\"paragraph\u2029separator\"" }, { "\ttab and blanks ", "\ttab and blanks " },
        { "caf\u00e9 \u00c2\u0080 \u20ac", "caf\u00e9 \u00c2\u0080 \u20ac" }, // lead bytes C2/E2 of other characters
    };
    // In UTF-8, U+0085 is C2 85 and U+2028 and U+2029 are E2 80 A8 and E2 80 A9, so the last value
    // needs whole sequences matched, not lead bytes alone.
    for (const auto &c : cases)
        EXPECT_EQ(CSVSyntax::escapeField(c.value), c.field) << c.value;
}

// Values that each need quoting are joined by commas and followed by a second line. The text must
// split into exactly two records and give the values back, so escapeField, splitRecords and
// splitFields agree.
TEST(CSVSyntax, EscapedFieldsReadBackAsOneRecord)
{
    const std::vector<std::string> values = { "", "a,b", "say \"hi\"", "\"", "\"\"", ",", "\n", "x\r\ny",
        "\u2028\u2029\u0085\v\f", "\"open", "end\"", "\U0001F9F1, \"brick\"\n" };
    std::string line;
    for (std::size_t i = 0; i < values.size(); ++i)
        line += (i > 0 ? "," : "") + CSVSyntax::escapeField(values[i]);
    const std::string text = line + "\nnext";
    const Records records = CSVSyntax::splitRecords(text);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(CSVSyntax::splitFields(records[0]), values);
    EXPECT_EQ(records[1], "next");
}

// Blanks are cut from both ends, ASCII and Unicode spaces alike; line breaks, the zero width space
// and bytes that are not UTF-8 are kept.
TEST(CSVSyntax, TrimsHorizontalBlanksOnly)
{
    const struct
    {
        std::string field;
        std::string trimmed;
    } cases[] = {
        { "", "" }, { "   ", "" }, { " a b ", "a b" }, { "\t\u00a0\u3000x\u2003\u202f\u205f\u1680\u200a", "x" },
        { "\nx\n", "\nx\n" }, // line breaks are no blanks
        { "\u200bx\u200b", "\u200bx\u200b" }, // nor is the zero width space
        { "\u00e9 ", "\u00e9" }, { " \xff ", "\xff" }, // a byte that is not UTF-8 stays
    };
    for (const auto &c : cases)
        EXPECT_EQ(CSVSyntax::trimmedBlanks(c.field), c.trimmed) << c.field;
}

} // namespace
