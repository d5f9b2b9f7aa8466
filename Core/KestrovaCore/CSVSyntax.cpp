#include "KestrovaCore/CSVSyntax.h"

#include "KestrovaCore/Utf8_p.h"

#include <algorithm>
#include <optional>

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
std::string_view lineFrom(std::string_view text, std::size_t pos)
{
    std::size_t end = pos;
    while (end < text.size() && lineBreakLengthAt(text, end) == 0)
        ++end;
    return text.substr(pos, end - pos);
}

// Numbers the lines of a text (see Record) at positions asked for in increasing order; one pass in all.
class LineCounter
{
public:
    explicit LineCounter(std::string_view text)
        : m_text(text)
    {
    }

    // The number of the line that holds the character at `pos`: no line break, and no position before one
    // asked for earlier.
    std::size_t lineOf(std::size_t pos)
    {
        while (m_pos < pos) {
            if (const std::size_t breakLength = lineBreakLengthAt(m_text, m_pos); breakLength > 0) {
                m_pos += breakLength;
                m_atLineStart = true;
                continue;
            }
            if (m_atLineStart)
                ++m_lines;
            m_atLineStart = false;
            m_pos = std::min(runEnd(m_text, m_pos + 1, '\n'), pos);
        }
        return m_atLineStart ? m_lines + 1 : m_lines;
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
    std::size_t m_lines = 0; // lines with a character before m_pos, the one m_pos is in included
    bool m_atLineStart = true;
};

// Where the strict readings of records that failed went inside quotes: the start of each line they reached
// there, and how their reading ended. A reading that reaches one of those lines inside quotes goes on from
// there as that one did, so it takes its outcome instead of reading on. Readings are asked for at lines in
// increasing order.
class FailedReadings
{
public:
    // How a failed reading ended after its marks.
    struct Outcome
    {
        bool broken = true; // a quote open at the end of the text, or text after a closing quote
        std::size_t end = 0, next = 0; // otherwise: the record ended there (at a line break or the end)...
        std::size_t commas = 0; // ...with this many commas outside quotes, counted from the reading's start
    };
    // A mark reached, with the outcome of the reading from it.
    struct Joined
    {
        std::size_t commasBefore; // the commas the failed reading had counted up to the mark
        Outcome outcome;
    };

    // Forgets the marks: a new reading goes beyond them.
    void restart()
    {
        m_marks.clear();
        m_cursor = 0;
    }
    void mark(std::size_t lineStart, std::size_t commas) { m_marks.push_back({ lineStart, commas }); }
    void end(const Outcome &outcome) { m_outcome = outcome; }

    // The mark at `lineStart`, when a failed reading went there inside quotes.
    std::optional<Joined> join(std::size_t lineStart)
    {
        while (m_cursor < m_marks.size() && m_marks[m_cursor].lineStart < lineStart)
            ++m_cursor;
        if (m_cursor == m_marks.size() || m_marks[m_cursor].lineStart != lineStart)
            return std::nullopt;
        return Joined { m_marks[m_cursor].commas, m_outcome };
    }

private:
    struct Mark
    {
        std::size_t lineStart;
        std::size_t commas;
    };
    std::vector<Mark> m_marks;
    std::size_t m_cursor = 0;
    Outcome m_outcome;
};

// Reads the records of a text one after the other, by the rules of readRecords.
class RecordReader
{
public:
    RecordReader(std::string_view text, const RecordLineTest &isRecordLine)
        : m_text(text)
        , m_isRecordLine(isRecordLine)
        , m_lines(text)
    {
    }

    Records read()
    {
        Records out;
        for (std::size_t start = 0; start < m_text.size();) {
            const Span span = recordFrom(start);
            if (span.end > start) {
                out.records.push_back({ m_text.substr(start, span.end - start), m_lines.lineOf(start) });
                if (out.records.size() == 1) {
                    m_header = out.records.front().text;
                    m_headerFields = splitFields(m_header).size();
                } else if (span.overLines) {
                    addRunOnFields(out.records.size() - 1, start, span.end, out.runOnFields);
                }
            }
            start = span.next;
        }
        return out;
    }

private:
    // Where a record ends and the next one begins; whether it was taken over lines as written.
    struct Span
    {
        std::size_t end;
        std::size_t next;
        bool overLines = false;
    };
    struct LineBreak
    {
        std::size_t pos = std::string_view::npos;
        std::size_t length = 0;
    };

    // The record that begins at `start`: read strictly over lines, or cut at its first line break where that
    // reading fails.
    Span recordFrom(std::size_t start)
    {
        QuoteReader reader;
        std::size_t commas = 0;
        bool textAfterQuote = false;
        LineBreak first; // the record's first line break (inside quotes)
        std::size_t length = 0;
        for (std::size_t i = start; i < m_text.size(); i += length) {
            if (const std::size_t breakLength = lineBreakLengthAt(m_text, i); breakLength > 0) {
                length = breakLength;
                if (!reader.inQuotes())
                    return ended(first, commas, i, i + breakLength);
                if (first.pos == std::string_view::npos) {
                    first = { i, breakLength };
                    if (textAfterQuote)
                        return cutAt(first);
                    if (const auto joined = m_failed.join(i + breakLength))
                        return joinedAt(first, commas, *joined);
                    m_failed.restart();
                }
                m_failed.mark(i + breakLength, commas);
            } else if (const auto piece = reader.read(m_text, i, length); piece == QuoteReader::Piece::comma) {
                ++commas;
            } else if (piece == QuoteReader::Piece::quote && !reader.inQuotes() && !endsField(i + length)) {
                textAfterQuote = true;
                if (first.pos != std::string_view::npos)
                    return failedBroken(first);
            }
        }
        if (reader.inQuotes() && first.pos != std::string_view::npos)
            return failedBroken(first);
        return ended(first, commas, m_text.size(), m_text.size());
    }

    // Whether only a comma, a line break or the end of the text is at `pos`.
    bool endsField(std::size_t pos) const
    {
        return pos == m_text.size() || m_text[pos] == ',' || lineBreakLengthAt(m_text, pos) > 0;
    }

    bool hasFieldsOfHeader(std::size_t commas) const { return m_headerFields == 0 || commas + 1 == m_headerFields; }

    static Span cutAt(const LineBreak &first) { return { first.pos, first.pos + first.length }; }

    Span failedBroken(const LineBreak &first)
    {
        m_failed.end({});
        return cutAt(first);
    }

    // The record ended outside quotes at `end`, with no text after a closing quote since its first line break.
    Span ended(const LineBreak &first, std::size_t commas, std::size_t end, std::size_t next)
    {
        if (first.pos == std::string_view::npos)
            return { end, next }; // one line: read as it is
        if (!hasFieldsOfHeader(commas)) {
            m_failed.end({ false, end, next, commas });
            return cutAt(first);
        }
        m_failed.restart();
        return { end, next, true };
    }

    // The record reached a line inside quotes where a failed reading went before, `commas` commas after its start.
    Span joinedAt(const LineBreak &first, std::size_t commas, const FailedReadings::Joined &joined)
    {
        const FailedReadings::Outcome &outcome = joined.outcome;
        if (outcome.broken || !hasFieldsOfHeader(commas + outcome.commas - joined.commasBefore))
            return cutAt(first);
        return { outcome.end, outcome.next, true };
    }

    // Whether the line that begins at `pos`, read on its own, is a record of the file.
    bool readsAsRecord(std::size_t pos) const
    {
        return fieldsOfLine(m_text, pos, m_headerFields) == m_headerFields
            && (!m_isRecordLine || m_isRecordLine(m_header, lineFrom(m_text, pos)));
    }

    // Adds the quoted fields of the record from `start` to `end`, taken over lines, that run over lines which
    // read as records of their own.
    void addRunOnFields(std::size_t record, std::size_t start, std::size_t end, std::vector<RunOnField> &out)
    {
        QuoteReader reader;
        RunOnField field;
        std::size_t line = m_lines.lineOf(start);
        std::size_t length = 0;
        for (std::size_t i = start; i < end; i += length) {
            if (const std::size_t breakLength = lineBreakLengthAt(m_text, i); breakLength > 0) {
                length = breakLength; // inside quotes: the record goes on
                const std::size_t next = i + breakLength;
                if (next < end && lineBreakLengthAt(m_text, next) == 0) {
                    line = m_lines.lineOf(next);
                    field.lastLine = line;
                    if (readsAsRecord(next))
                        field.recordLines.push_back(line);
                }
            } else if (reader.read(m_text, i, length) == QuoteReader::Piece::quote) {
                if (reader.inQuotes())
                    field = { record, line, line, {} };
                else if (!field.recordLines.empty())
                    out.push_back(std::move(field));
            }
        }
    }

    std::string_view m_text;
    const RecordLineTest &m_isRecordLine;
    LineCounter m_lines;
    FailedReadings m_failed;
    std::string_view m_header;
    std::size_t m_headerFields = 0; // 0 while the header is read
};

// "4" for a number alone and "4 to 6" for a run of consecutive numbers, joined by ", "; after the first ten
// runs only "…" (a stray quote over thousands of lines gives a message to read, not a list).
std::string numberRuns(const std::vector<std::size_t> &numbers)
{
    constexpr std::size_t runsNamed = 10;
    std::string text;
    std::size_t runs = 0;
    for (std::size_t i = 0; i < numbers.size(); ++runs) {
        if (runs == runsNamed)
            return text + ", \u2026";
        std::size_t last = i;
        while (last + 1 < numbers.size() && numbers[last + 1] == numbers[last] + 1)
            ++last;
        if (!text.empty())
            text += ", ";
        text += std::to_string(numbers[i]);
        if (last > i)
            text += " to " + std::to_string(numbers[last]);
        i = last + 1;
    }
    return text;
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

Records readRecords(std::string_view text, const RecordLineTest &isRecordLine)
{
    return RecordReader(text, isRecordLine).read();
}

std::vector<std::string_view> splitRecords(std::string_view text)
{
    const Records read = readRecords(text);
    std::vector<std::string_view> texts;
    texts.reserve(read.records.size());
    for (const Record &record : read.records)
        texts.push_back(record.text);
    return texts;
}

std::string runOnDescription(const RunOnField &field)
{
    const std::size_t firstLine = field.openedOn + 1;
    const bool oneRecordLine = field.recordLines.size() == 1;
    return "a quoted field runs over "
        + (field.lastLine == firstLine ? "line " + std::to_string(firstLine)
                                       : "lines " + std::to_string(firstLine) + " to " + std::to_string(field.lastLine))
        + (oneRecordLine ? "; line " : "; lines ") + numberRuns(field.recordLines)
        + (oneRecordLine ? " reads as a record of its own" : " read as records of their own");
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
