#include "KestrovaCore/CSVSyntax.h"

#include "KestrovaCore/Utf8_p.h"

#include <algorithm>

namespace KestrovaCore::CSVSyntax {

namespace {

// The length in bytes of the line-break character at `pos`; 0 when there is none. Only bytes of the
// characters themselves are looked at: quotes and commas are ASCII and never part of a longer character.
std::size_t lineBreakLengthAt(std::string_view text, std::size_t pos)
{
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte >= 0x0A && byte <= 0x0D)
        return 1;
    if (byte != 0xC2 && byte != 0xE2)
        return 0;
    const auto [c, length] = decodeUtf8At(text, pos);
    return isLineBreak(c) ? length : 0;
}

bool isBlank(char32_t c)
{
    switch (c) {
    case 0x0009: // tab
    case 0x0020: // space
    case 0x00A0: // no-break space
    case 0x1680: // ogham space mark
    case 0x202F: // narrow no-break space
    case 0x205F: // medium mathematical space
    case 0x3000: // ideographic space
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A; // en quad ... hair space
    }
}

// The length in bytes of the blank character (see trimmedBlanks) at `pos`; 0 when there is none.
std::size_t blankLengthAt(std::string_view text, std::size_t pos)
{
    const auto [c, length] = decodeUtf8At(text, pos);
    return isBlank(c) ? length : 0;
}

// The end of the run of bytes from `pos` that holds no `stop` and no first byte of a line break.
std::size_t runEnd(std::string_view text, std::size_t pos, char stop)
{
    for (; pos < text.size(); ++pos) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        if (text[pos] == stop || (byte >= 0x0A && byte <= 0x0D) || byte == 0xC2 || byte == 0xE2)
            break;
    }
    return pos;
}

// Reads a record by the quoting rules of splitFields, one piece at a time. Line breaks are the caller's: the
// reader takes them for characters of a field, and ends a run of text before the first byte of one.
class QuoteReader
{
public:
    enum class Piece {
        text, // characters of a field (one blank before a field's opening quote too)
        quote, // a double quote that opens or closes quoting, not part of the field
        doubledQuote, // two double quotes inside quotes: one double quote of the field
        comma, // a comma outside quotes: the end of a field
    };

    bool inQuotes() const { return m_inQuotes; }

    // The piece at `pos` (inside the text); its length in bytes goes to `length`.
    Piece read(std::string_view text, std::size_t pos, std::size_t &length)
    {
        length = 1;
        const char c = text[pos];
        if (m_inQuotes) {
            if (c != '"')
                return textUpTo(text, pos, '"', length);
            if (pos + 1 < text.size() && text[pos + 1] == '"') {
                length = 2;
                return Piece::doubledQuote;
            }
            m_inQuotes = false;
            return Piece::quote;
        }
        if (c == '"' && m_atFieldStart) {
            m_inQuotes = true;
            m_atFieldStart = false;
            return Piece::quote;
        }
        if (c == ',') {
            m_atFieldStart = true;
            return Piece::comma;
        }
        if (m_atFieldStart) {
            if (const std::size_t blank = blankLengthAt(text, pos); blank > 0) {
                length = blank; // blanks before a field's opening quote leave it at its start
                return Piece::text;
            }
            m_atFieldStart = false;
        }
        return textUpTo(text, pos, ',', length);
    }

private:
    // The text from `pos` (at least its first byte) up to `stop` or a line break.
    static Piece textUpTo(std::string_view text, std::size_t pos, char stop, std::size_t &length)
    {
        length = std::max<std::size_t>(1, runEnd(text, pos, stop) - pos);
        return Piece::text;
    }

    bool m_inQuotes = false;
    bool m_atFieldStart = true;
};

// The number of fields of the line that begins at `pos`, read on its own as a record up to its first line
// break (inside quotes too); 0 for a line with no character. Counting stops once it passes `limit`.
std::size_t fieldsOfLine(std::string_view text, std::size_t pos, std::size_t limit)
{
    if (pos >= text.size() || lineBreakLengthAt(text, pos) > 0)
        return 0;
    QuoteReader reader;
    std::size_t fields = 1;
    std::size_t length = 0;
    for (std::size_t i = pos; i < text.size() && fields <= limit && lineBreakLengthAt(text, i) == 0; i += length)
        if (reader.read(text, i, length) == QuoteReader::Piece::comma)
            ++fields;
    return fields;
}

// The line that begins at `pos`, without its line break.
std::string_view lineAt(std::string_view text, std::size_t pos)
{
    std::size_t end = pos;
    while (end < text.size() && lineBreakLengthAt(text, end) == 0)
        ++end;
    return text.substr(pos, end - pos);
}

// Where one record ends, and where the next one begins.
struct RecordEnd
{
    std::size_t end;
    std::size_t next;
};

// The end of the record that begins at `start`, by the rules of splitRecords. `header` is empty while the
// header itself is read, with `headerFields` 0.
RecordEnd recordEnd(std::string_view text, std::size_t start, std::string_view header, std::size_t headerFields,
    const RecordLineTest &isRecordLine)
{
    QuoteReader reader;
    // The first line break inside the quoted field being read, while it has one.
    std::size_t quotedBreak = std::string_view::npos;
    std::size_t quotedBreakLength = 0;
    auto notClosedOnItsLine = [&] { return RecordEnd { quotedBreak, quotedBreak + quotedBreakLength }; };
    auto aRecordOfItsOwn = [&](std::size_t line) {
        return headerFields > 0 && fieldsOfLine(text, line, headerFields) == headerFields
            && (!isRecordLine || isRecordLine(header, lineAt(text, line)));
    };
    std::size_t length = 0;
    for (std::size_t i = start; i < text.size(); i += length) {
        if (const std::size_t breakLength = lineBreakLengthAt(text, i); breakLength > 0) {
            if (!reader.inQuotes())
                return { i, i + breakLength };
            if (quotedBreak == std::string_view::npos) {
                quotedBreak = i;
                quotedBreakLength = breakLength;
            }
            length = breakLength;
            if (aRecordOfItsOwn(i + breakLength))
                return notClosedOnItsLine();
        } else if (reader.read(text, i, length) == QuoteReader::Piece::quote && !reader.inQuotes()
            && quotedBreak != std::string_view::npos) {
            // A field that held a line break ends at its closing quote; text after it means the opening quote
            // was a stray one.
            const std::size_t after = i + length;
            if (after < text.size() && text[after] != ',' && lineBreakLengthAt(text, after) == 0)
                return notClosedOnItsLine();
            quotedBreak = std::string_view::npos;
        }
    }
    if (reader.inQuotes() && quotedBreak != std::string_view::npos)
        return notClosedOnItsLine();
    return { text.size(), text.size() };
}

} // namespace

bool isLineBreak(char32_t c)
{
    switch (c) {
    case 0x000A: // line feed
    case 0x000B: // vertical tab
    case 0x000C: // form feed
    case 0x000D: // carriage return
    case 0x0085: // next line
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return true;
    default:
        return false;
    }
}

std::string escapeField(std::string_view value)
{
    std::string field;
    appendEscapedField(field, value);
    return field;
}

void appendEscapedField(std::string &out, std::string_view value)
{
    bool needsQuotes = false;
    for (std::size_t i = 0; i < value.size() && !needsQuotes; ++i)
        needsQuotes = value[i] == ',' || value[i] == '"' || lineBreakLengthAt(value, i) > 0;
    if (!needsQuotes) {
        out += value;
        return;
    }
    out += '"';
    for (char c : value) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

std::vector<std::string_view> splitRecords(std::string_view text, const RecordLineTest &isRecordLine)
{
    std::vector<std::string_view> records;
    std::size_t headerFields = 0;
    for (std::size_t start = 0; start < text.size();) {
        const std::string_view header = records.empty() ? std::string_view() : records.front();
        const RecordEnd end = recordEnd(text, start, header, headerFields, isRecordLine);
        if (end.end > start) {
            records.push_back(text.substr(start, end.end - start));
            if (records.size() == 1)
                headerFields = splitFields(records.front()).size();
        }
        start = end.next;
    }
    return records;
}

std::vector<std::string> splitFields(std::string_view record)
{
    std::vector<std::string> fields;
    std::string current;
    QuoteReader reader;
    std::size_t length = 0;
    for (std::size_t i = 0; i < record.size(); i += length) {
        switch (reader.read(record, i, length)) {
        case QuoteReader::Piece::text:
            current += record.substr(i, length); // kept, as every character outside quotes
            break;
        case QuoteReader::Piece::doubledQuote:
            current += '"';
            break;
        case QuoteReader::Piece::quote:
            break;
        case QuoteReader::Piece::comma:
            fields.push_back(std::move(current));
            current.clear();
            break;
        }
    }
    fields.push_back(std::move(current));
    return fields;
}

bool endsInsideQuotes(std::string_view record)
{
    QuoteReader reader;
    std::size_t length = 0;
    for (std::size_t i = 0; i < record.size(); i += length)
        reader.read(record, i, length);
    return reader.inQuotes();
}

std::string_view trimmedBlanks(std::string_view field)
{
    std::size_t begin = 0;
    while (begin < field.size()) {
        const auto [c, length] = decodeUtf8At(field, begin);
        if (!isBlank(c))
            break;
        begin += length;
    }
    std::size_t end = field.size();
    while (end > begin) {
        const std::size_t start = previousUtf8Start(field, begin, end);
        const auto [c, length] = decodeUtf8At(field, start);
        if (!isBlank(c) || start + length != end)
            break;
        end = start;
    }
    return field.substr(begin, end - begin);
}

} // namespace KestrovaCore::CSVSyntax
