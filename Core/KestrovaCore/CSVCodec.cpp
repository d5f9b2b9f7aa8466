/*
 * Converts inventory records to and from CSV text: encode writes the fixed header and then one
 * LineWriter line per record, and decode hands the text to CSVSyntax::readRecords, builds a Header
 * from the first record and turns each later record into a DataLine and then into an
 * InventoryRecord or an error text. Each kind of value has a matching pair of forms here:
 * dateTimeText and calendarDateText write them, and parseDate, parseInteger and the DataLine
 * readers read them. The local-time helpers go through localtime_r, so calendar days follow the
 * process's time zone. A DataLine keeps a reference to its Header, so the header must stay alive
 * at least as long as the line.
 */
#include "KestrovaCore/CSVCodec.h"

#include "KestrovaCore/CSVSyntax.h"

#include <charconv>
#include <ctime>
#include <map>

namespace KestrovaCore::CSVCodec {

namespace {

namespace chr = std::chrono;

// Only years 1 to 9999 fit in four unsigned digits, so both writing and reading are held to this
// range.
constexpr int kFirstYear = 1;
constexpr int kLastYear = 9999;

bool writableYear(int year)
{
    return year >= kFirstYear && year <= kLastYear;
}

// Appends value as exactly `width` decimal digits (value < 10^width).
void appendDigits(std::string &out, int value, int width)
{
    // Four characters are enough because callers pass widths of 2 and 4 and keep value below
    // 10^width; for example, value 7 with width 2 fills from the right and gives "07".
    char digits[4];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = char('0' + value % 10);
        value /= 10;
    }
    out.append(digits, std::size_t(width));
}

// "yyyy-MM-dd".
void appendCalendarDate(std::string &out, int year, unsigned month, unsigned day)
{
    appendDigits(out, year, 4);
    out += '-';
    appendDigits(out, int(month), 2);
    out += '-';
    appendDigits(out, int(day), 2);
}

// The local time at the instant; none when the system cannot tell.
std::optional<std::tm> localTimeAt(chr::sys_seconds instant)
{
    // On POSIX, sys_seconds and time_t both count seconds since the Unix epoch, so the count
    // converts directly.
    const auto t = static_cast<std::time_t>(instant.time_since_epoch().count());
    // localtime_r fills a tm owned by the caller instead of the shared static buffer that
    // localtime uses, so calls from several threads at once do not overwrite each other.
    std::tm tm {};
    if (!localtime_r(&t, &tm))
        return std::nullopt;
    return tm;
}

// The local calendar date at the instant.
std::optional<chr::year_month_day> localDateAt(chr::sys_seconds instant)
{
    const auto tm = localTimeAt(instant);
    if (!tm)
        return std::nullopt;
    // tm_year counts from 1900 and tm_mon from 0; for example, tm_year 124 and tm_mon 2 give March
    // 2024.
    return chr::year_month_day { chr::year(tm->tm_year + 1900), chr::month(static_cast<unsigned>(tm->tm_mon + 1)),
        chr::day(static_cast<unsigned>(tm->tm_mday)) };
}

// The local calendar day at the instant.
std::optional<chr::sys_days> localDayAt(chr::sys_seconds instant)
{
    const auto date = localDateAt(instant);
    return date ? std::optional<chr::sys_days>(chr::sys_days(*date)) : std::nullopt;
}

// The local zone's offset from UTC at the instant.
std::optional<chr::seconds> localOffsetAt(chr::sys_seconds instant)
{
    const auto tm = localTimeAt(instant);
    // tm_gmtoff is the offset east of UTC in seconds, so 7200 for UTC+2.
    return tm ? std::optional<chr::seconds>(tm->tm_gmtoff) : std::nullopt;
}

// Whether the instant is the first second of the local day `day`.
bool startsLocalDay(chr::sys_seconds instant, chr::sys_days day)
{
    // The second before must fall on an earlier local day; without that test, any later second of
    // the same day would also pass.
    const auto at = localDayAt(instant), before = localDayAt(instant - chr::seconds(1));
    return at == day && before && *before < day;
}

// The first instant of the day in the local time zone. That is midnight, except where the clocks jump
// forward at midnight (the day then starts at the end of the jump, 01:00 say). None for a day the zone
// skipped entirely.
std::optional<Date> localStartOfDay(chr::year_month_day ymd)
{
    const chr::sys_days day(ymd);
    // Mostly the zone keeps one offset over the day's first hours: midnight at the offset of UTC midnight.
    if (const auto offset = localOffsetAt(day)) {
        // For a zone at UTC+2 all day, the offset at UTC midnight is 7200 s, so local midnight is
        // 22:00 UTC on the previous day. When a change of offset makes this guess wrong, the check
        // fails and the search below runs.
        const chr::sys_seconds midnight = day - *offset;
        if (startsLocalDay(midnight, day))
            return Date(midnight);
    }
    // Local time is never a day away from UTC, so the day starts inside this window; local dates only grow
    // with time, so the first second of the day is found by halving it.
    chr::sys_seconds before = day - chr::hours(26);
    // Halving keeps the local day of before earlier than day and the local day of after at day or
    // later; the 52-hour window closes to one second in 18 steps.
    chr::sys_seconds after = day + chr::hours(26);
    const auto first = localDayAt(before), last = localDayAt(after);
    // When the ends of the window do not straddle the day, or the system cannot tell the local
    // day, there is nothing to search.
    if (!first || !last || *first >= day || *last < day)
        return std::nullopt;
    while (after - before > chr::seconds(1)) {
        const chr::sys_seconds middle = before + (after - before) / 2;
        const auto local = localDayAt(middle);
        if (!local)
            return std::nullopt;
        (*local < day ? before : after) = middle;
    }
    // after is now the first second whose local day is not earlier than day; if the zone skipped
    // the day, that second already lies on a later day.
    if (localDayAt(after) != day)
        return std::nullopt;
    return Date(after);
}

// Decimal digits only, exactly n of them from pos; no value otherwise.
std::optional<int> digitsAt(std::string_view text, std::size_t pos, std::size_t n)
{
    int value = 0;
    // Callers keep pos + n within the text: calendarDateAt checks a size of at least 10, and
    // internetDateTime accepts only lengths 20 and 25. At most four digits are read, so int cannot
    // overflow.
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// "yyyy-MM-dd" at the start of the text (at least 10 characters): a day of the calendar from the year 0001,
// or none.
std::optional<chr::year_month_day> calendarDateAt(std::string_view text)
{
    // The size is checked first so that indexes up to 9 stay inside the text.
    if (text.size() < 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    const auto year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
    if (!year || !month || !day || !writableYear(*year))
        return std::nullopt;
    const chr::year_month_day ymd { chr::year(*year), chr::month(static_cast<unsigned>(*month)),
        chr::day(static_cast<unsigned>(*day)) };
    // ok() rejects month 13, 31 April and 29 February outside leap years, so "2023-02-29" gives
    // none.
    if (!ymd.ok())
        return std::nullopt;
    return ymd;
}

// "yyyy-MM-ddTHH:mm:ss" then "Z" or "+HH:mm"/"-HH:mm"; whole seconds, no leap second.
std::optional<Date> internetDateTime(std::string_view text)
{
    // Length 20 is the date and time followed by "Z"; length 25 is the same followed by "+HH:mm"
    // or "-HH:mm".
    if (text.size() != 20 && text.size() != 25)
        return std::nullopt;
    const auto ymd = calendarDateAt(text);
    if (!ymd || text[10] != 'T' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    const auto hour = digitsAt(text, 11, 2), minute = digitsAt(text, 14, 2), second = digitsAt(text, 17, 2);
    if (!hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    chr::seconds offset { 0 };
    if (text.size() == 20) {
        if (text[19] != 'Z')
            return std::nullopt;
    } else {
        const char sign = text[19];
        const auto offsetHours = digitsAt(text, 20, 2), offsetMinutes = digitsAt(text, 23, 2);
        if ((sign != '+' && sign != '-') || text[22] != ':' || !offsetHours || !offsetMinutes || *offsetHours > 23
            || *offsetMinutes > 59)
            return std::nullopt;
        // Subtracting the offset from local time gives UTC: "2024-03-05T14:07:09+01:30" has an
        // offset of 5400 s, so the instant is 12:37:09 UTC.
        offset = chr::hours(*offsetHours) + chr::minutes(*offsetMinutes);
        if (sign == '-')
            offset = -offset;
    }
    const chr::sys_seconds local
        = chr::sys_days(*ymd) + chr::hours(*hour) + chr::minutes(*minute) + chr::seconds(*second);
    return Date(local - offset);
}

// Writes a record's 29 fields in column order.
void writeRecord(LineWriter &line, const InventoryRecord &r)
{
    // The order of these calls must match the columns array, because the encoded header is written
    // from that array and each field lands under the column in the same position.
    line.uuid(r.id)
        .text(r.setNumber)
        .text(r.setName)
        .integer(r.year)
        .text(r.theme)
        .integer(r.pieceCount)
        .dateTime(r.dateAdded)
        .boolean(r.isFavorite)
        .integer(r.rating)
        .text(r.notes)
        .enumeration(r.acquisitionType)
        .dateTime(r.acquisitionDate)
        .text(r.acquisitionSource)
        .decimal(r.pricePaid)
        .text(r.priceCurrency)
        .enumeration(r.overallCondition)
        .enumeration(r.boxCondition)
        .enumeration(r.instructionsCondition)
        .enumeration(r.builtStatus)
        .enumeration(r.stickerStatus)
        .enumeration(r.completeness)
        .boolean(r.isDisposed)
        .enumeration(r.disposalType)
        .dateTime(r.disposalDate)
        .decimal(r.disposalPrice)
        .text(r.disposalCurrency)
        .text(r.disposalNotes)
        .boolean(r.isTrashed)
        .dateTime(r.trashedDate);
}

// The record of a data line; none when it has no canonical id or no set number.
std::optional<InventoryRecord> recordOf(const DataLine &line, Date now)
{
    // Uuid::parse decides what counts as an id; a line whose id text does not parse is skipped as
    // if the id were missing.
    const auto idText = line.value(Column::id);
    const auto id = idText ? Uuid::parse(*idText) : std::nullopt;
    auto setNumber = line.text(Column::setNumber);
    if (!id || !setNumber)
        return std::nullopt;
    // Aggregate initialisation follows InventoryRecord's member order, so this list must follow
    // that order. A missing date added falls back to the decode time and a missing rating to 0.
    return InventoryRecord { *id, std::move(*setNumber), line.text(Column::setName), line.integer(Column::year),
        line.text(Column::theme), line.integer(Column::pieceCount), line.date(Column::dateAdded).value_or(now),
        line.boolean(Column::isFavorite), line.integer(Column::rating).value_or(0), line.text(Column::notes),
        line.enumeration<AcquisitionType>(Column::acquisitionType), line.date(Column::acquisitionDate),
        line.text(Column::acquisitionSource), line.decimal(Column::pricePaid), line.text(Column::priceCurrency),
        line.enumeration<OverallCondition>(Column::overallCondition),
        line.enumeration<BoxCondition>(Column::boxCondition),
        line.enumeration<InstructionsCondition>(Column::instructionsCondition),
        line.enumeration<BuiltStatus>(Column::builtStatus), line.enumeration<StickerStatus>(Column::stickerStatus),
        line.enumeration<SetCompleteness>(Column::completeness), line.boolean(Column::isDisposed),
        line.enumeration<DisposalType>(Column::disposalType), line.date(Column::disposalDate),
        line.decimal(Column::disposalPrice), line.text(Column::disposalCurrency), line.text(Column::disposalNotes),
        line.boolean(Column::isTrashed), line.date(Column::trashedDate) };
}

} // namespace

std::string_view errorDescription(DecodeError error)
{
    switch (error) {
    case DecodeError::emptyFile:
        return "The CSV file is empty.";
    case DecodeError::missingRequiredColumns:
        return "The CSV file is missing required columns (id, set_number).";
    }
    // Reached only for a value that matches no enumerator, and then it gives an empty view.
    return {};
}

std::string encode(std::span<const InventoryRecord> records)
{
    std::string out;
    // The header names are written unescaped; every column name consists only of letters and
    // underscores.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0)
            out += ',';
        out += columns[i];
    }
    for (const InventoryRecord &record : records) {
        // out already holds the header, so each LineWriter starts its line with a line feed, and
        // the text ends without one.
        LineWriter line(out);
        writeRecord(line, record);
    }
    return out;
}

Expected<DecodeResult, DecodeError> decode(std::string_view text)
{
    // A line that a quoted field runs over is a record of its own when it holds an id, too: the last line of a
    // note carries the columns after "notes", and with nine commas of its own the header's number of fields.
    std::optional<Header> names;
    // readRecords calls back for each line to ask whether it would read as a record of its own.
    // names is built from the header given on the first call and reused on every later call.
    const CSVSyntax::Records read
        = CSVSyntax::readRecords(text, [&names](std::string_view header, std::string_view line) {
              if (!names)
                  names.emplace(header);
              // The DataLine and the id view live only inside this call; the callback returns just
              // a bool.
              const DataLine fields(line, *names); // the id views one of its fields
              const auto id = fields.value(Column::id);
              return id && Uuid::parse(*id);
          });
    const std::vector<CSVSyntax::Record> &records = read.records;
    if (records.empty())
        return unexpected(DecodeError::emptyFile);
    // The header is rebuilt here because names is empty when the callback never ran.
    const Header header(records.front().text);
    if (!header.contains(Column::id) || !header.contains(Column::setNumber))
        return unexpected(DecodeError::missingRequiredColumns);

    // The time is taken once and truncated to milliseconds, so every record without a date added
    // gets the same instant.
    const Date now = chr::time_point_cast<chr::milliseconds>(chr::system_clock::now());
    const auto lineText = [](std::size_t line) { return "Line " + std::to_string(line) + ": "; };
    DecodeResult result;
    // This relies on runOnFields being ordered by record. The iterator moves forward with i, so
    // each note follows its record's outcome and the notes stay in text order.
    auto runOn = read.runOnFields.begin();
    for (std::size_t i = 1; i < records.size(); ++i) {
        const CSVSyntax::Record &record = records[i];
        // An unclosed quote is tested first, so such a record is reported as an unclosed quote
        // even when its id reads.
        if (CSVSyntax::endsInsideQuotes(record.text))
            result.errors.push_back(lineText(record.line) + "unclosed quote");
        else if (auto decoded = recordOf(DataLine(record.text, header), now))
            result.records.push_back(std::move(*decoded));
        else
            result.errors.push_back(lineText(record.line) + "missing id or set_number");
        for (; runOn != read.runOnFields.end() && runOn->record == i; ++runOn)
            result.notes.push_back(lineText(runOn->openedOn) + CSVSyntax::runOnDescription(*runOn));
    }
    return result;
}

// ---------------------------------------------------------------------------------------------------------
// Writing

std::string dateTimeText(Date date)
{
    // floor rounds toward the past, so an instant half a second before the epoch is written as
    // 23:59:59 on the previous day.
    const chr::sys_seconds seconds = chr::floor<chr::seconds>(date);
    const chr::sys_days day = chr::floor<chr::days>(seconds);
    const chr::year_month_day ymd(day);
    // The year is checked before formatting because appendDigits writes exactly four digits, with
    // no room for a sign or a fifth digit.
    if (!writableYear(static_cast<int>(ymd.year())))
        return {};
    // seconds - day lies in [0, 86400), so the hours run from 0 to 23.
    const chr::hh_mm_ss<chr::seconds> time(seconds - day);
    std::string text;
    text.reserve(20);
    appendCalendarDate(
        text, static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    text += 'T';
    appendDigits(text, static_cast<int>(time.hours().count()), 2);
    text += ':';
    appendDigits(text, static_cast<int>(time.minutes().count()), 2);
    text += ':';
    appendDigits(text, static_cast<int>(time.seconds().count()), 2);
    text += 'Z';
    return text;
}

std::string calendarDateText(Date date)
{
    // The local calendar day is used here, so near midnight this date can differ from the date
    // part that dateTimeText writes for the same instant.
    const auto local = localDateAt(chr::floor<chr::seconds>(date));
    if (!local || !writableYear(static_cast<int>(local->year())))
        return {};
    std::string text;
    text.reserve(10);
    appendCalendarDate(text, static_cast<int>(local->year()), static_cast<unsigned>(local->month()),
        static_cast<unsigned>(local->day()));
    return text;
}

LineWriter::LineWriter(std::string &out)
    : m_out(out)
{
    // A line feed is added only after earlier content, so the first line written into an empty
    // string starts at once.
    if (!m_out.empty())
        m_out += '\n';
}

void LineWriter::separate()
{
    // Only the first field on a line goes without a comma; empty() calls only this, which leaves
    // an empty field.
    if (!m_first)
        m_out += ',';
    m_first = false;
}

LineWriter &LineWriter::field(std::string_view text)
{
    separate();
    CSVSyntax::appendEscapedField(m_out, text);
    return *this;
}

LineWriter &LineWriter::text(std::string_view value)
{
    return field(value);
}

LineWriter &LineWriter::text(const std::optional<std::string> &value)
{
    return value ? field(*value) : empty();
}

LineWriter &LineWriter::uuid(const Uuid &value)
{
    return field(value.toString());
}

LineWriter &LineWriter::integer(std::int64_t value)
{
    return field(std::to_string(value));
}

LineWriter &LineWriter::integer(const std::optional<std::int64_t> &value)
{
    return value ? integer(*value) : empty();
}

LineWriter &LineWriter::boolean(bool value)
{
    return field(value ? "true" : "false");
}

LineWriter &LineWriter::decimal(const std::optional<Decimal> &value)
{
    return value ? field(value->toString()) : empty();
}

LineWriter &LineWriter::dateTime(const std::optional<Date> &value)
{
    // dateTimeText returns empty outside the years 0001 to 9999, so a date that is present can
    // still be written as the empty field.
    return value ? field(dateTimeText(*value)) : empty();
}

LineWriter &LineWriter::calendarDate(const std::optional<Date> &value)
{
    return value ? field(calendarDateText(*value)) : empty();
}

LineWriter &LineWriter::empty(int count)
{
    // A count of zero or less writes nothing, not even a comma.
    for (int i = 0; i < count; ++i)
        separate();
    return *this;
}

// ---------------------------------------------------------------------------------------------------------
// Reading

std::optional<Date> parseDate(std::string_view text)
{
    // The internet date-time form is tried first. Only a text of exactly 10 characters falls back
    // to the day form, so "2024-03-05x" is refused.
    if (auto date = internetDateTime(text))
        return date;
    if (text.size() != 10)
        return std::nullopt;
    const auto ymd = calendarDateAt(text);
    if (!ymd)
        return std::nullopt;
    return localStartOfDay(*ymd);
}

std::optional<std::int64_t> parseInteger(std::string_view text)
{
    // from_chars accepts a leading minus but not a plus, so the plus is stripped here. The digit
    // check then refuses "+" alone and "+-5", which from_chars would otherwise read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() < '0' || text.front() > '9')
            return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used, so "12a" is refused; a value beyond 64 bits gives
    // result_out_of_range and none.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

Header::Header(std::string_view record)
{
    std::vector<std::string> names = CSVSyntax::splitFields(record);
    m_fieldCount = names.size();
    for (std::size_t i = 0; i < names.size(); ++i)
        m_positions.emplace(std::move(names[i]), i);
}

std::optional<std::size_t> Header::position(std::string_view column) const
{
    // std::less<> makes the map transparent, so find takes the string_view without building a
    // std::string.
    const auto it = m_positions.find(column);
    return it == m_positions.end() ? std::nullopt : std::optional<std::size_t>(it->second);
}

DataLine::DataLine(std::string_view record, const Header &header)
    : m_fields(CSVSyntax::splitFields(record))
    , m_header(header)
{
}

std::optional<std::string> DataLine::fieldCountMismatch() const
{
    if (m_fields.size() == m_header.fieldCount())
        return std::nullopt;
    // A single field is written in the singular: "1 field where the header has 29".
    return std::to_string(m_fields.size()) + (m_fields.size() == 1 ? " field" : " fields") + " where the header has "
        + std::to_string(m_header.fieldCount());
}

std::optional<std::string_view> DataLine::value(std::string_view column) const
{
    const auto position = m_header.position(column);
    // A line shorter than the header reads its missing columns as absent instead of indexing past
    // its fields.
    if (!position || *position >= m_fields.size())
        return std::nullopt;
    const std::string_view trimmed = CSVSyntax::trimmedBlanks(m_fields[*position]);
    if (trimmed.empty())
        return std::nullopt;
    return trimmed;
}

std::optional<std::string> DataLine::text(std::string_view column) const
{
    const auto v = value(column);
    return v ? std::optional<std::string>(*v) : std::nullopt;
}

std::optional<std::int64_t> DataLine::integer(std::string_view column) const
{
    const auto v = value(column);
    return v ? parseInteger(*v) : std::nullopt;
}

bool DataLine::boolean(std::string_view column) const
{
    const auto v = value(column);
    // An absent value compares unequal to both strings, so it gives false, and so does any other
    // spelling, such as "TRUE" or "yes".
    return v == "true" || v == "1";
}

std::optional<Decimal> DataLine::decimal(std::string_view column) const
{
    const auto v = value(column);
    // Decimal::parse decides which texts are accepted; text it refuses gives an absent value.
    return v ? Decimal::parse(*v) : std::nullopt;
}

std::optional<Date> DataLine::date(std::string_view column) const
{
    const auto v = value(column);
    return v ? parseDate(*v) : std::nullopt;
}

} // namespace KestrovaCore::CSVCodec
