// The quoting, record splitting, field splitting and blank trimming shared by every CSV file.

#include "KestrovaCore/CSVSyntax.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KestrovaCore;

namespace {

using Fields = std::vector<std::string>;
using Records = std::vector<std::string_view>;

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
        { "quoted breaks stay in their field", "h,i,j\n\"x\ny\r\nz\u2028w\",1\na",
            { "h,i,j", "\"x\ny\r\nz\u2028w\",1", "a" } },
        { "doubled quotes inside quotes", "\"a \"\"b\"\"\nc\"\nd", { "\"a \"\"b\"\"\nc\"", "d" } },
        { "quotes in the middle of a field", "a\"b\nc\"d\ne", { "a\"b", "c\"d", "e" } },
        { "a quoted break after blanks", "h\n1, \"a\nb\", x\n2", { "h", "1, \"a\nb\", x", "2" } },
        { "inch marks in notes", "h\n1,box 5\" wide\n2,plain\n3,box 5\" wide\n4,plain",
            { "h", "1,box 5\" wide", "2,plain", "3,box 5\" wide", "4,plain" } },
        { "a stray quote costs one line", "h\n1,\"stray\n2,fine\n3,fine", { "h", "1,\"stray", "2,fine", "3,fine" } },
        { "a stray quote on the last line", "h\n1,\"stray", { "h", "1,\"stray" } },
        { "a stray quote after a quoted break", "h,i,j\n\"a\nb\"\n1,\"stray\n2",
            { "h,i,j", "\"a\nb\"", "1,\"stray", "2" } },
        { "a stray quote before a quoted field costs one line", "h,i,j\n1,\"stray\n2,\"a\nb\"\n3\n4",
            { "h,i,j", "1,\"stray", "2,\"a\nb\"", "3", "4" } },
        { "a stray quote before a quoted comma costs one line", "h\n1,\"5 inch\n2,x\n3,\"a, b\"\n4",
            { "h", "1,\"5 inch", "2,x", "3,\"a, b\"", "4" } },
        { "other characters are no breaks", "a\u00a0b\u200bc\td", { "a\u00a0b\u200bc\td" } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(CSVSyntax::splitRecords(c.text), c.records) << c.name;
}

// A quoted field does not run over a line that reads on its own as a whole record (the header's number of
// fields): its quote is taken as not closed on its line, and the lines after it are records of their own.
TEST(CSVSyntax, AQuoteRunningOntoALineThatIsARecordIsNotClosedOnItsLine)
{
    const struct
    {
        const char *name;
        std::string text;
        Records records;
    } cases[] = {
        { "lines that merged would have the header's fields", "n,note,x\n1,\"open,a\n2,b,c\n3,d\",e",
            { "n,note,x", "1,\"open,a", "2,b,c", "3,d\",e" } },
        { "the line where the quote closes", "n,note,x\n1,\"open,a\n2,d\",e", { "n,note,x", "1,\"open,a", "2,d\",e" } },
        { "a line in between", "n,note,x\n1,\"a\nb,c,d\ne\",f", { "n,note,x", "1,\"a", "b,c,d", "e\",f" } },
        { "CR LF", "n,note,x\r\n1,\"open\r\n2,b,c\r\n3,d\",e", { "n,note,x", "1,\"open", "2,b,c", "3,d\",e" } },
        { "a quote open at the end", "n,note,x\n1,\"open\n2", { "n,note,x", "1,\"open", "2" } },
        { "the second quoted field of a record", "n,note,x\n\"a\nb\",\"c\n1,2,3\nd\"",
            { "n,note,x", "\"a\nb\",\"c", "1,2,3", "d\"" } },
        { "lines of other lengths stay in the field", "n,note,x\n1,\"a\nb\nc,d,e,f\ng\",h\n2,i,j",
            { "n,note,x", "1,\"a\nb\nc,d,e,f\ng\",h", "2,i,j" } },
        { "CR LF inside a field", "n,note,x\r\n1,\"a\r\nb\",c\r\n2,d,e", { "n,note,x", "1,\"a\r\nb\",c", "2,d,e" } },
        { "empty lines inside a field", "n,note,x\n1,\"a\n\n\nb\",c", { "n,note,x", "1,\"a\n\n\nb\",c" } },
        // A field whose last line holds as many commas as there are fields before it reads as a record there.
        { "a last line with the fields before it", "n,note,x\n1,\"a\nb, c\",d", { "n,note,x", "1,\"a", "b, c\",d" } },
        { "in one column every line is a record", "n\n\"a\nb\"", { "n", "\"a", "b\"" } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(CSVSyntax::splitRecords(c.text), c.records) << c.name;
}

// The reader's own test of a line with the header's number of fields: a line it refuses is text of the field.
TEST(CSVSyntax, AReaderTellsWhichLinesAreRecords)
{
    const std::string text = "n,note,x\n1,\"a\nb, c\",d\n2,\"open,e\n3,f,g";
    std::vector<std::string_view> asked;
    const auto startsWithADigit = [&](std::string_view header, std::string_view line) {
        EXPECT_EQ(header, "n,note,x");
        asked.push_back(line);
        return !line.empty() && line.front() >= '0' && line.front() <= '9';
    };
    EXPECT_EQ(CSVSyntax::splitRecords(text, startsWithADigit),
        (Records { "n,note,x", "1,\"a\nb, c\",d", "2,\"open,e", "3,f,g" }));
    EXPECT_EQ(asked, (Records { "b, c\",d", "3,f,g" }));
}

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
    for (const auto &c : cases)
        EXPECT_EQ(CSVSyntax::escapeField(c.value), c.field) << c.value;
}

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
