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
//   splitRecords("h\n\"x\ny\"\n\nz")          == {"h", "\"x\ny\"", "z"}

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
// at most) opens it.
// Records with no character at all are dropped (so a CR LF pair ends one record); a record of blanks stays.
// A line feed after the last record adds nothing.
//
// Lines are never merged by a stray quote: a quoted field that holds a line break must close right before a
// comma, a line break or the end of the text. When it does not (its opening quote was a stray one, and the
// quote that "closed" it began a field of a later line), or when it never closes, the record that opened it
// ends at its first line break, still inside quotes (endsInsideQuotes tells), and reading goes on with the
// next line: a stray quote costs its own line, never the lines after it.
//
// The views point into `text`.
std::vector<std::string_view> splitRecords(std::string_view text);

// The fields of one record, read character by character with a quoting flag that starts off. Outside
// quotes: a double quote that begins a field, or that only blanks (see trimmedBlanks) precede in it, turns
// quoting on and is not kept (the blanks are: readers trim them); a double quote anywhere else in a field
// is a character of the field (box 5" wide stays as written); a comma ends the field, anything else is kept. Inside
// quotes: two double quotes give one, a single double quote turns quoting off and is not kept, anything else (commas
// and line breaks too) is kept. The last field is always added: an empty record gives one empty field, a record ending
// in a comma ends with an empty field. A quote still open at the end simply ends the last field.
std::vector<std::string> splitFields(std::string_view record);

// Whether a quoted field of the record is still open at its end (a quote that never closes, or a record
// that splitRecords cut at a stray quote). Readers report such a record instead of taking it as written.
bool endsInsideQuotes(std::string_view record);

// The field without blanks at either end: tab and the Unicode space separators (space, no-break space,
// U+1680, U+2000 to U+200A, U+202F, U+205F, U+3000). Line breaks and other characters stay.
std::string_view trimmedBlanks(std::string_view field);

} // namespace KestrovaCore::CSVSyntax
