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
//                                            == {"n,note,x", "1,\"open,a", "2,b,c", "3,d\",e"}
//       (line 3 reads on its own with the header's three fields, so the quote opened on line 2 is not
//       closed on its line; merged, lines 2 to 4 would have made one record of three fields)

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

// Cuts the text into records at line breaks outside quoted fields; a line break inside a quoted field
// belongs to that field. Quoting follows splitFields: only a double quote that begins a field (after blanks
// at most) opens it. The first record is the header: every record after it is measured against its number
// of fields. Records with no character at all are dropped (so a CR LF pair ends one record); a record of
// blanks stays. A line feed after the last record adds nothing.
//
// Lines are never merged by a stray quote. A quoted field that holds a line break is not closed on its line,
// and its record ends at that field's first line break, still inside quotes (endsInsideQuotes tells), when:
//   1. it never closes; or
//   2. its closing quote is followed by anything but a comma, a line break or the end of the text (the quote
//      that "closed" it began a field of a later line); or
//   3. a line that it runs onto, read on its own as a record (from its start to its first line break, quoted
//      as splitFields reads; an empty line is none), has the header's number of fields and passes
//      `isRecordLine` when one is given: that line is a record of its own, not text of the field.
// Reading then goes on with the line after the one where the field opened: a stray quote costs its own
// line, never the lines after it.
//
// Rule 3 cannot tell every field from merged lines: the text a stray quote makes of two whole lines is also
// the one a writer gives a field in column c whose last line holds c - 1 separating commas (a line in
// between needs as many commas as the header). Such a line is taken for a record unless `isRecordLine`
// says it is none; a reader that knows its records (an id in its own form) passes that test. In a file of
// one column every line reads as a record, so there no quoted field runs over lines.
//
// One pass over the text, each line that a quoted field runs onto read once more on its own. The views
// point into `text`.
// `isRecordLine` gets the header record and the line without its line break; it runs on the caller's thread.
using RecordLineTest = std::function<bool(std::string_view header, std::string_view line)>;
std::vector<std::string_view> splitRecords(std::string_view text, const RecordLineTest &isRecordLine = {});

// The fields of one record, read character by character with a quoting flag that starts off. Outside
// quotes: a double quote that begins a field, or that only blanks (see trimmedBlanks) precede in it, turns
// quoting on and is not kept (the blanks are: readers trim them); a double quote anywhere else in a field
// is a character of the field (box 5" wide stays as written); a comma ends the field, anything else is kept. Inside
// quotes: two double quotes give one, a single double quote turns quoting off and is not kept, anything else (commas
// and line breaks too) is kept. The last field is always added: an empty record gives one empty field, a record ending
// in a comma ends with an empty field. A quote still open at the end simply ends the last field.
std::vector<std::string> splitFields(std::string_view record);

// Whether a quoted field of the record is still open at its end (a quote that never closes, or a record
// that splitRecords ended where its quote was not closed). Readers report such a record instead of taking it as
// written.
bool endsInsideQuotes(std::string_view record);

// The field without blanks at either end: tab and the Unicode space separators (space, no-break space,
// U+1680, U+2000 to U+200A, U+202F, U+205F, U+3000). Line breaks and other characters stay.
std::string_view trimmedBlanks(std::string_view field);

} // namespace KestrovaCore::CSVSyntax
