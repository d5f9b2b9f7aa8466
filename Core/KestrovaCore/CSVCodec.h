#pragma once

// The 29-column CSV form of owned copies: `encode` writes a list of InventoryRecord as text under a fixed
// header, `decode` reads such text back into records plus one error text per skipped line. The codec knows
// no store, file or setting; whoever holds the text does the input and output. Quoting and record
// splitting are those of CSVSyntax.
//
// Field texts: the id in its canonical upper-case form; texts as they are; integers in decimal digits with
// "-" before a negative one; Booleans "true"/"false"; decimals in plain canonical text ("45.5"); dates as
// UTC internet date-times to the second ("2024-03-05T14:07:09Z"; a date outside the years 0001 to 9999 has
// no text and is written as the empty field); enumerations as their raw strings. An absent value is the
// empty field.
//
// Reading finds columns by header name (order, extra and missing optional columns do not matter), trims
// blanks from every value and treats an empty value as absent. Records are read by CSVSyntax::readRecords: a
// text whose quoted fields close properly and whose records that run over lines have the header's number of
// fields reads as written. A record without a canonical id or without a set number is skipped with
// "Line <n>: missing id or set_number", and a line with a quoted field that is not closed on its line
// (endsInsideQuotes) with "Line <n>: unclosed quote", where n is the line where the record begins: 2 for the
// first data line, lines with no character at all not counted, lines inside quoted fields counted. A quoted
// field that runs over a line which reads as a record of its own (the header's number of fields and an id) is
// read as written and named in the result's notes. Any other value that does not read gives its
// default silently: absent, 0 for the rating, false for a Boolean, the moment of decoding for the date
// added. Dates read as internet date-times ("Z" or "+hh:mm"/"-hh:mm") or as "yyyy-MM-dd", the start of
// that day in the local time zone.
//
// The column names, the text form of each kind of value (LineWriter and the readers below), the header map
// and the reading of a data line are public: the application's collection exchange file writes these 29
// columns in these forms and adds two of its own after them.
//
// Pure: safe from any thread at once. Local days follow the process's time zone as the C library last read
// it (tzset).

#include "KestrovaCore/Expected.h"
#include "KestrovaCore/InventoryRecord.h"

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace KestrovaCore::CSVCodec {

using Date = InventoryRecord::Date;

// The name of each column.
namespace Column {
inline constexpr std::string_view id = "id";
inline constexpr std::string_view setNumber = "set_number";
inline constexpr std::string_view setName = "set_name";
inline constexpr std::string_view year = "year";
inline constexpr std::string_view theme = "theme";
inline constexpr std::string_view pieceCount = "piece_count";
inline constexpr std::string_view dateAdded = "date_added";
inline constexpr std::string_view isFavorite = "is_favorite";
inline constexpr std::string_view rating = "rating";
inline constexpr std::string_view notes = "notes";
inline constexpr std::string_view acquisitionType = "acquisition_type";
inline constexpr std::string_view acquisitionDate = "acquisition_date";
inline constexpr std::string_view acquisitionSource = "acquisition_source";
inline constexpr std::string_view pricePaid = "price_paid";
inline constexpr std::string_view priceCurrency = "price_currency";
inline constexpr std::string_view overallCondition = "overall_condition";
inline constexpr std::string_view boxCondition = "box_condition";
inline constexpr std::string_view instructionsCondition = "instructions_condition";
inline constexpr std::string_view builtStatus = "built_status";
inline constexpr std::string_view stickerStatus = "sticker_status";
inline constexpr std::string_view completeness = "completeness";
inline constexpr std::string_view isDisposed = "is_disposed";
inline constexpr std::string_view disposalType = "disposal_type";
inline constexpr std::string_view disposalDate = "disposal_date";
inline constexpr std::string_view disposalPrice = "disposal_price";
inline constexpr std::string_view disposalCurrency = "disposal_currency";
inline constexpr std::string_view disposalNotes = "disposal_notes";
inline constexpr std::string_view isTrashed = "is_trashed";
inline constexpr std::string_view trashedDate = "trashed_date";
} // namespace Column

// The header of every encoded text, in field order.
inline constexpr std::array<std::string_view, 29> columns = { Column::id, Column::setNumber, Column::setName,
    Column::year, Column::theme, Column::pieceCount, Column::dateAdded, Column::isFavorite, Column::rating,
    Column::notes, Column::acquisitionType, Column::acquisitionDate, Column::acquisitionSource, Column::pricePaid,
    Column::priceCurrency, Column::overallCondition, Column::boxCondition, Column::instructionsCondition,
    Column::builtStatus, Column::stickerStatus, Column::completeness, Column::isDisposed, Column::disposalType,
    Column::disposalDate, Column::disposalPrice, Column::disposalCurrency, Column::disposalNotes, Column::isTrashed,
    Column::trashedDate };

struct DecodeResult
{
    std::vector<InventoryRecord> records; // in text order
    std::vector<std::string> errors; // one per skipped line, in text order
    // One per quoted field read as written that runs over lines which read as records of their own, in text
    // order: "Line 3: a quoted field runs over lines 4 to 5; line 4 reads as a record of its own".
    std::vector<std::string> notes;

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
// required column. Bad data lines are reported in the result's errors and skipped; records that look like
// several are read as written and reported in its notes.
Expected<DecodeResult, DecodeError> decode(std::string_view text);

// ---------------------------------------------------------------------------------------------------------
// Writing: the text form of each kind of value

// "2024-03-05T14:07:09Z": UTC, the second rounded down; empty outside the years 0001 to 9999.
std::string dateTimeText(Date date);
// "2024-03-05": the calendar day of the instant in the local time zone; empty outside the years 0001 to 9999.
std::string calendarDateText(Date date);

// Appends one line of fields to `out` (after a line feed unless `out` is empty), each in the text form of
// its kind, escaped (CSVSyntax::escapeField) and separated by commas. An absent value is the empty field.
class LineWriter
{
public:
    explicit LineWriter(std::string &out);

    LineWriter &text(std::string_view value);
    LineWriter &text(const std::string &value) { return text(std::string_view(value)); }
    LineWriter &text(const std::optional<std::string> &value);
    LineWriter &uuid(const Uuid &value);
    LineWriter &integer(std::int64_t value);
    LineWriter &integer(const std::optional<std::int64_t> &value);
    LineWriter &boolean(bool value);
    LineWriter &decimal(const std::optional<Decimal> &value);
    LineWriter &dateTime(const std::optional<Date> &value);
    LineWriter &calendarDate(const std::optional<Date> &value);
    template <typename E> LineWriter &enumeration(const std::optional<E> &value)
    {
        return value ? field(rawValue(*value)) : empty();
    }
    LineWriter &empty(int count = 1);

private:
    void separate();
    LineWriter &field(std::string_view text);

    std::string &m_out;
    bool m_first = true;
};

// ---------------------------------------------------------------------------------------------------------
// Reading: the value forms, the header and a data line

// An internet date-time ("yyyy-MM-ddTHH:mm:ss" then "Z" or "+HH:mm"/"-HH:mm"), else a "yyyy-MM-dd" day at
// the first instant of that local day (midnight, or where the clocks jump over midnight the first time that
// exists); none for any other text, a day the local zone skipped, or a year outside 0001 to 9999.
std::optional<Date> parseDate(std::string_view text);
// An optional sign and ASCII digits, fitting 64 bits.
std::optional<std::int64_t> parseInteger(std::string_view text);

// The columns of a header line by name; of a name given twice, the first counts.
class Header
{
public:
    explicit Header(std::string_view record);
    std::optional<std::size_t> position(std::string_view column) const;
    bool contains(std::string_view column) const { return position(column).has_value(); }
    // The number of fields of the header line.
    std::size_t fieldCount() const { return m_fieldCount; }

private:
    std::map<std::string, std::size_t, std::less<>> m_positions;
    std::size_t m_fieldCount = 0;
};

// One data line: its fields, read by column name in the form of each kind. The header must outlive it.
class DataLine
{
public:
    DataLine(std::string_view record, const Header &header);

    // Why the line's values cannot be read under the header's columns: "32 fields where the header has 31"
    // when its number of fields is not the header's (an unquoted comma in a value, a field left out); none
    // when the numbers agree.
    std::optional<std::string> fieldCountMismatch() const;

    // The field trimmed of blanks; none when the header lacks the column, the line is too short or the
    // field is blank.
    std::optional<std::string_view> value(std::string_view column) const;

    std::optional<std::string> text(std::string_view column) const;
    std::optional<std::int64_t> integer(std::string_view column) const;
    // True exactly for "true" and "1".
    bool boolean(std::string_view column) const;
    std::optional<Decimal> decimal(std::string_view column) const;
    std::optional<Date> date(std::string_view column) const;
    template <typename E> std::optional<E> enumeration(std::string_view column) const
    {
        const auto v = value(column);
        return v ? fromRawValue<E>(*v) : std::nullopt;
    }

private:
    std::vector<std::string> m_fields;
    const Header &m_header;
};

} // namespace KestrovaCore::CSVCodec
