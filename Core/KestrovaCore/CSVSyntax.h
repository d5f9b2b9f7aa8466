#pragma once

// The comma-separated text of every CSV file the collection writes and reads (the inventory record codec
// and the application's collection exchange file): quoting a field, cutting a text into records, a record
// into fields, and trimming the blanks of a field. One set of rules, so that what one writer quotes every
// reader splits alike.
//
// Text is UTF-8. Quotes, commas and line breaks are found by character; bytes that are not UTF-8 are
// carried through unchanged (whoever reads a file checks its encoding). Pure functions: safe from any thread.
//
//   escapeField("say \"hi\", twice")          == "\"say \"\"hi\"\", twice\""
//   splitFields("a,\"b,c\",\"d \"\"e\"\"\"")  == {"a", "b,c", "d \"e\""}
//   splitFields("box 5\" wide,x")             == {"box 5\" wide", "x"}
//   splitFields("1, \"b, c\", x")              == {"1", " b, c", " x"}
//   splitRecords("n,note,x\n1,\"two\nlines\",a\n\n2,b,c")
//                                            == {"n,note,x", "1,\"two\nlines\",a", "2,b,c"}
//   splitRecords("n,note,x\n1,\"open,a\n2,b,c\n3,d\",e")
//                                            == {"n,note,x", "1,\"open,a\n2,b,c\n3,d\",e"}
//       (the quote opened on line 2 closes on line 4 before a comma, and lines 2 to 4 hold the header's three
//       fields: a record as written, although line 3 alone would be one too; readRecords names it)
//   splitRecords("n,note,x\n1,\"open,a\n2,b,c\n3,d\",e,f")
//                                            == {"n,note,x", "1,\"open,a", "2,b,c", "3,d\",e,f"}
//       (read over lines 2 to 4 the record would have four fields: the quote is not closed on its line)

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace KestrovaCore::CSVSyntax {

// The characters that end a record outside quotes: the Unicode newline set (line feed, vertical tab, form
// feed, carriage return, U+0085 next line, U+2028 line separator, U+2029 paragraph separator).
bool isLineBreak(char32_t c);

// One field as written: the empty text stays empty; a text holding a comma, a double quote or any
// line-break character above is put between double quotes with every double quote inside doubled; any
// other text is written unchanged (blanks at its ends included).
std::string escapeField(std::string_view value);
// The same, appended to `out`.
void appendEscapedField(std::string &out, std::string_view value);

// One record of a text: its characters without the line break that ends it, and the line where it begins.
// Lines are numbered from 1 at the start of the text; a line break inside a quoted field begins a line as
// any other, and a line with no character at all is not counted (a CR LF pair ends one line).
struct Record
{
    std::string_view text; // points into the text read
    std::size_t line = 0;

    friend bool operator==(const Record &, const Record &) = default;
};

// A quoted field of a record read as written that runs over lines of which at least one, read on its own,
// is a record of the file (see readRecords): a stray quote that a later quote in the same column closed
// reads so, and so does a field whose text holds such a line. Readers take the record and report this.
struct RunOnField
{
    std::size_t record = 0; // the index of its record in Records::records
    std::size_t openedOn = 0; // the line where its quote opened
    std::size_t lastLine = 0; // the line where it closes; it runs over the lines from openedOn + 1 to this one
    std::vector<std::size_t> recordLines; // those of its lines that read as records of their own, in order

    friend bool operator==(const RunOnField &, const RunOnField &) = default;
};

struct Records
{
    std::vector<Record> records; // in text order; the first is the header
    std::vector<RunOnField> runOnFields; // in text order
};

// `isRecordLine` gets the header record and a line without its line break; it runs on the caller's thread.
using RecordLineTest = std::function<bool(std::string_view header, std::string_view line)>;

// Cuts the text into records at line breaks outside quoted fields. Quoting follows splitFields: only a double
// quote that begins a field (after blanks at most) opens it, and a line break inside a quoted field belongs to
// that field. The first record is the header: every record after it is measured against its number of fields.
// Records with no character at all are dropped (so a CR LF pair ends one record); a record of blanks stays.
// A line feed after the last record adds nothing.
//
// A record whose quoted fields hold no line break is taken as it reads (splitFields and endsInsideQuotes tell
// the rest). A record that a quoted field carries over a line break is taken as written when it is well
// formed: each of its quoted fields closes, only a comma, a line break or the end of the text follows a
// closing quote, and it has the header's number of fields (the header itself only needs its quotes closed).
// So a file whose quoted fields all close properly and whose records all have the header's number of fields
// reads exactly as written, whatever the fields hold. Where a record that runs over lines is not well formed
// (a quote still open at the end of the text, text after a closing quote, another number of fields), the
// quote that is open at the end of its first line is not closed on its line: the record ends at that line
// break, still inside quotes (endsInsideQuotes tells), and reading goes on with the next line: such a stray
// quote costs its own line, never the lines after it.
//
// A record taken as written may still hold lines that look like records of their own: a stray quote that a
// later quote in the same column closed, or a field whose text holds a line of such a file. For each quoted
// field that runs over a line which, read on its own as a record (from its start to its first line break,
// quoted as splitFields reads), has the header's number of fields and passes `isRecordLine` when one is
// given, runOnFields names the field, so that readers report it instead of taking it in silence.
//
// Linear in the length of the text: a reading that fails keeps where its lines began inside quotes, and the
// readings from its next lines join it there instead of reading the rest again; each line of a record taken
// over lines is read once more for runOnFields.
Records readRecords(std::string_view text, const RecordLineTest &isRecordLine = {});

// The texts of the records of readRecords.
std::vector<std::string_view> splitRecords(std::string_view text);

// What a reader says of a run-on field after "Line <openedOn>: ": "a quoted field runs over lines 4 to 7;
// lines 4 to 5, 7 read as records of their own".
std::string runOnDescription(const RunOnField &field);

// The fields of one record, read character by character with a quoting flag that starts off. Outside
// quotes: a double quote that begins a field, or that only blanks (see trimmedBlanks) precede in it, turns
// quoting on and is not kept (the blanks are: readers trim them); a double quote anywhere else in a field
// is a character of the field (box 5" wide stays as written); a comma ends the field, anything else is kept. Inside
// quotes: two double quotes give one, a single double quote turns quoting off and is not kept, anything else (commas
// and line breaks too) is kept. The last field is always added: an empty record gives one empty field, a record ending
// in a comma ends with an empty field. A quote still open at the end simply ends the last field.
std::vector<std::string> splitFields(std::string_view record);

// Whether a quoted field of the record is still open at its end (a quote that never closes, or a record
// that readRecords ended where its quote was not closed). Readers report such a record instead of taking it as
// written.
bool endsInsideQuotes(std::string_view record);

// The field without blanks at either end: tab and the Unicode space separators (space, no-break space,
// U+1680, U+2000 to U+200A, U+202F, U+205F, U+3000). Line breaks and other characters stay.
std::string_view trimmedBlanks(std::string_view field);

} // namespace KestrovaCore::CSVSyntax
