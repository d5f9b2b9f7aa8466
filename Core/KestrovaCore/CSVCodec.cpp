#include "KestrovaCore/CSVCodec.h"

#include "KestrovaCore/CSVSyntax.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <map>

namespace KestrovaCore::CSVCodec {

namespace {

namespace chr = std::chrono;
using Date = InventoryRecord::Date;

// ---------------------------------------------------------------------------------------------------------
// Writing

std::string text(const std::optional<std::string> &value)
{
    return value.value_or(std::string());
}

std::string integerText(std::int64_t value)
{
    return std::to_string(value);
}

std::string integerText(const std::optional<std::int64_t> &value)
{
    return value ? integerText(*value) : std::string();
}

std::string booleanText(bool value)
{
    return value ? "true" : "false";
}

std::string decimalText(const std::optional<Decimal> &value)
{
    return value ? value->toString() : std::string();
}

// "yyyy-MM-ddTHH:mm:ssZ" in UTC; the fraction of the second is dropped (rounded down, also before 1970).
std::string dateText(Date date)
{
    const chr::sys_seconds seconds = chr::floor<chr::seconds>(date);
    const chr::sys_days day = chr::floor<chr::days>(seconds);
    const chr::year_month_day ymd(day);
    const chr::hh_mm_ss<chr::seconds> time(seconds - day);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
        static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), static_cast<int>(time.hours().count()),
        static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
    return buffer;
}

std::string dateText(const std::optional<Date> &date)
{
    return date ? dateText(*date) : std::string();
}

template <typename E> std::string enumerationText(const std::optional<E> &value)
{
    return value ? std::string(rawValue(*value)) : std::string();
}

// The 29 field texts of a record, unescaped, in column order.
std::array<std::string, columns.size()> fieldTexts(const InventoryRecord &r)
{
    return { r.id.toString(), r.setNumber, text(r.setName), integerText(r.year), text(r.theme),
        integerText(r.pieceCount), dateText(r.dateAdded), booleanText(r.isFavorite), integerText(r.rating),
        text(r.notes), enumerationText(r.acquisitionType), dateText(r.acquisitionDate), text(r.acquisitionSource),
        decimalText(r.pricePaid), text(r.priceCurrency), enumerationText(r.overallCondition),
        enumerationText(r.boxCondition), enumerationText(r.instructionsCondition), enumerationText(r.builtStatus),
        enumerationText(r.stickerStatus), enumerationText(r.completeness), booleanText(r.isDisposed),
        enumerationText(r.disposalType), dateText(r.disposalDate), decimalText(r.disposalPrice),
        text(r.disposalCurrency), text(r.disposalNotes), booleanText(r.isTrashed), dateText(r.trashedDate) };
}

// ---------------------------------------------------------------------------------------------------------
// Reading

// Decimal digits only, exactly n of them from pos; no value otherwise.
std::optional<int> digitsAt(std::string_view text, std::size_t pos, std::size_t n)
{
    int value = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// "yyyy-MM-dd" at the start of the text (at least 10 characters): a day of the calendar, or none.
std::optional<chr::year_month_day> calendarDateAt(std::string_view text)
{
    if (text.size() < 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    const auto year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
    if (!year || !month || !day)
        return std::nullopt;
    const chr::year_month_day ymd { chr::year(*year), chr::month(static_cast<unsigned>(*month)),
        chr::day(static_cast<unsigned>(*day)) };
    if (!ymd.ok())
        return std::nullopt;
    return ymd;
}

// "yyyy-MM-ddTHH:mm:ss" then "Z" or "+HH:mm"/"-HH:mm"; whole seconds, no leap second.
std::optional<Date> internetDateTime(std::string_view text)
{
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
        offset = chr::hours(*offsetHours) + chr::minutes(*offsetMinutes);
        if (sign == '-')
            offset = -offset;
    }
    const chr::sys_seconds local
        = chr::sys_days(*ymd) + chr::hours(*hour) + chr::minutes(*minute) + chr::seconds(*second);
    return Date(local - offset);
}

// The local calendar day at the instant; none when the system cannot tell.
std::optional<chr::sys_days> localDayAt(chr::sys_seconds instant)
{
    const auto t = static_cast<std::time_t>(instant.time_since_epoch().count());
    std::tm tm {};
    if (!localtime_r(&t, &tm))
        return std::nullopt;
    return chr::sys_days(chr::year_month_day { chr::year(tm.tm_year + 1900),
        chr::month(static_cast<unsigned>(tm.tm_mon + 1)), chr::day(static_cast<unsigned>(tm.tm_mday)) });
}

// The first instant of the day in the local time zone. That is midnight, except where the clocks jump
// forward at midnight (the day then starts at the end of the jump, 01:00 say). None for a day the zone
// skipped entirely.
std::optional<Date> localStartOfDay(chr::year_month_day ymd)
{
    const chr::sys_days day(ymd);
    // Local time is never a day away from UTC, so the day starts inside this window; local dates only grow
    // with time, so the first second of the day is found by halving it.
    chr::sys_seconds before = day - chr::hours(26);
    chr::sys_seconds after = day + chr::hours(26);
    const auto first = localDayAt(before), last = localDayAt(after);
    if (!first || !last || *first >= day || *last < day)
        return std::nullopt;
    while (after - before > chr::seconds(1)) {
        const chr::sys_seconds middle = before + (after - before) / 2;
        const auto local = localDayAt(middle);
        if (!local)
            return std::nullopt;
        (*local < day ? before : after) = middle;
    }
    if (localDayAt(after) != day)
        return std::nullopt;
    return Date(after);
}

// An internet date-time, else a "yyyy-MM-dd" day at its local start; none for any other text.
std::optional<Date> dateValue(std::string_view text)
{
    if (auto date = internetDateTime(text))
        return date;
    if (text.size() != 10)
        return std::nullopt;
    const auto ymd = calendarDateAt(text);
    if (!ymd)
        return std::nullopt;
    return localStartOfDay(*ymd);
}

// An optional sign and ASCII digits, fitting 64 bits.
std::optional<std::int64_t> integerValue(std::string_view text)
{
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() < '0' || text.front() > '9')
            return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The header's columns by name; of a name given twice, the first counts.
using Header = std::map<std::string, std::size_t, std::less<>>;

Header headerOf(std::string_view record)
{
    Header header;
    std::vector<std::string> names = CSVSyntax::splitFields(record);
    for (std::size_t i = 0; i < names.size(); ++i)
        header.emplace(std::move(names[i]), i);
    return header;
}

// One data line: its fields, read by column name.
class DataLine
{
public:
    DataLine(std::string_view record, const Header &header)
        : m_fields(CSVSyntax::splitFields(record))
        , m_header(header)
    {
    }

    // The field trimmed of blanks; none when the header lacks the column, the line is too short or the
    // field is blank.
    std::optional<std::string_view> value(std::string_view column) const
    {
        const auto it = m_header.find(column);
        if (it == m_header.end() || it->second >= m_fields.size())
            return std::nullopt;
        const std::string_view trimmed = CSVSyntax::trimmedBlanks(m_fields[it->second]);
        if (trimmed.empty())
            return std::nullopt;
        return trimmed;
    }

    std::optional<std::string> text(std::string_view column) const
    {
        const auto v = value(column);
        return v ? std::optional<std::string>(*v) : std::nullopt;
    }
    std::optional<std::int64_t> integer(std::string_view column) const { return read(column, integerValue); }
    bool boolean(std::string_view column) const
    {
        const auto v = value(column);
        return v == "true" || v == "1";
    }
    std::optional<Decimal> decimal(std::string_view column) const { return read(column, Decimal::parse); }
    std::optional<Date> date(std::string_view column) const { return read(column, dateValue); }
    template <typename E> std::optional<E> enumeration(std::string_view column) const
    {
        return read(column, fromRawValue<E>);
    }

private:
    template <typename Parse>
    auto read(std::string_view column, Parse parse) const -> decltype(parse(std::string_view()))
    {
        const auto v = value(column);
        if (!v)
            return std::nullopt;
        return parse(*v);
    }

    std::vector<std::string> m_fields;
    const Header &m_header;
};

// The record of a data line; none when it has no canonical id or no set number.
std::optional<InventoryRecord> recordOf(const DataLine &line, Date now)
{
    const auto idText = line.value("id");
    const auto id = idText ? Uuid::parse(*idText) : std::nullopt;
    auto setNumber = line.text("set_number");
    if (!id || !setNumber)
        return std::nullopt;
    return InventoryRecord { *id, std::move(*setNumber), line.text("set_name"), line.integer("year"),
        line.text("theme"), line.integer("piece_count"), line.date("date_added").value_or(now),
        line.boolean("is_favorite"), line.integer("rating").value_or(0), line.text("notes"),
        line.enumeration<AcquisitionType>("acquisition_type"), line.date("acquisition_date"),
        line.text("acquisition_source"), line.decimal("price_paid"), line.text("price_currency"),
        line.enumeration<OverallCondition>("overall_condition"), line.enumeration<BoxCondition>("box_condition"),
        line.enumeration<InstructionsCondition>("instructions_condition"),
        line.enumeration<BuiltStatus>("built_status"), line.enumeration<StickerStatus>("sticker_status"),
        line.enumeration<SetCompleteness>("completeness"), line.boolean("is_disposed"),
        line.enumeration<DisposalType>("disposal_type"), line.date("disposal_date"), line.decimal("disposal_price"),
        line.text("disposal_currency"), line.text("disposal_notes"), line.boolean("is_trashed"),
        line.date("trashed_date") };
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
    return {};
}

std::string encode(std::span<const InventoryRecord> records)
{
    std::string out;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0)
            out += ',';
        out += columns[i];
    }
    for (const InventoryRecord &record : records) {
        out += '\n';
        const auto fields = fieldTexts(record);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0)
                out += ',';
            out += CSVSyntax::escapeField(fields[i]);
        }
    }
    return out;
}

Expected<DecodeResult, DecodeError> decode(std::string_view text)
{
    const std::vector<std::string_view> records = CSVSyntax::splitRecords(text);
    if (records.empty())
        return unexpected(DecodeError::emptyFile);
    const Header header = headerOf(records.front());
    if (header.find("id") == header.end() || header.find("set_number") == header.end())
        return unexpected(DecodeError::missingRequiredColumns);

    const Date now = chr::time_point_cast<chr::milliseconds>(chr::system_clock::now());
    DecodeResult result;
    for (std::size_t i = 1; i < records.size(); ++i) {
        if (CSVSyntax::endsInsideQuotes(records[i]))
            result.errors.push_back("Line " + std::to_string(i + 1) + ": unclosed quote");
        else if (auto record = recordOf(DataLine(records[i], header), now))
            result.records.push_back(std::move(*record));
        else
            result.errors.push_back("Line " + std::to_string(i + 1) + ": missing id or set_number");
    }
    return result;
}

} // namespace KestrovaCore::CSVCodec
