#pragma once

// The 29-column CSV form of owned copies: `encode` writes a list of InventoryRecord as text under a fixed
// header, `decode` reads such text back into records plus one error text per skipped line. The codec knows
// no store, file or setting; whoever holds the text does the input and output. Quoting and record
// splitting are those of CSVSyntax.
//
// Field texts: the id in its canonical upper-case form; texts as they are; integers in decimal digits with
// "-" before a negative one; Booleans "true"/"false"; decimals in plain canonical text ("45.5"); dates as
// UTC internet date-times to the second ("2024-03-05T14:07:09Z"; dates outside the years 0000 to 9999 do
// not read back); enumerations as their raw strings. An absent value is the empty field.
//
// Reading finds columns by header name (order, extra and missing optional columns do not matter), trims
// blanks from every value and treats an empty value as absent. A line without a canonical id or without a
// set number is skipped with "Line <n>: missing id or set_number", and a line with a quoted field that never
// closes (CSVSyntax::endsInsideQuotes) with "Line <n>: unclosed quote", where n is 2 for the first data line
// and lines with no character at all are not counted. Any other value that does not read gives its
// default silently: absent, 0 for the rating, false for a Boolean, the moment of decoding for the date
// added. Dates read as internet date-times ("Z" or "+hh:mm"/"-hh:mm") or as "yyyy-MM-dd", the start of
// that day in the local time zone.
//
// Pure: safe from any thread at once.

#include "KestrovaCore/Expected.h"
#include "KestrovaCore/InventoryRecord.h"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace KestrovaCore::CSVCodec {

// The header of every encoded text, in field order.
inline constexpr std::array<std::string_view, 29> columns = { "id", "set_number", "set_name", "year", "theme",
    "piece_count", "date_added", "is_favorite", "rating", "notes", "acquisition_type", "acquisition_date",
    "acquisition_source", "price_paid", "price_currency", "overall_condition", "box_condition",
    "instructions_condition", "built_status", "sticker_status", "completeness", "is_disposed", "disposal_type",
    "disposal_date", "disposal_price", "disposal_currency", "disposal_notes", "is_trashed", "trashed_date" };

struct DecodeResult
{
    std::vector<InventoryRecord> records; // in text order
    std::vector<std::string> errors; // one per skipped line, in text order

    friend bool operator==(const DecodeResult &, const DecodeResult &) = default;
};

// Refusals of the whole text.
enum class DecodeError {
    emptyFile, // no record at all
    missingRequiredColumns, // the header lacks "id" or "set_number"
};

// "The CSV file is empty." / "The CSV file is missing required columns (id, set_number)."
std::string_view errorDescription(DecodeError error);

// The header line, then one line per record in list order, joined by line feeds with none after the last.
// Never fails.
std::string encode(std::span<const InventoryRecord> records);

// Reads the text (UTF-8) back into records; fails only when there is no record at all or the header lacks a
// required column. Bad data lines are reported in the result's errors and skipped.
Expected<DecodeResult, DecodeError> decode(std::string_view text);

} // namespace KestrovaCore::CSVCodec
