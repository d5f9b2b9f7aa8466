#include "KestrovaCore/CSVSyntax.h"

#include "KestrovaCore/Utf8_p.h"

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

std::vector<std::string_view> splitRecords(std::string_view text)
{
    std::vector<std::string_view> records;
    auto add = [&](std::size_t begin, std::size_t end) {
        if (end > begin)
            records.push_back(text.substr(begin, end - begin));
    };
    std::size_t start = 0;
    while (true) {
        bool inQuotes = false;
        bool atFieldStart = true;
        // The first line break inside the quoted field being read, while it has one.
        std::size_t quotedBreak = std::string_view::npos;
        std::size_t quotedBreakLength = 0;
        bool stray = false;
        std::size_t i = start;
        while (i < text.size() && !stray) {
            const std::size_t breakLength = lineBreakLengthAt(text, i);
            if (inQuotes) {
                if (text[i] == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                    i += 2;
                } else if (text[i] == '"') {
                    inQuotes = false;
                    ++i;
                    // A field that held a line break ends at its closing quote; text after it means the
                    // opening quote was a stray one.
                    stray = quotedBreak != std::string_view::npos && i < text.size() && text[i] != ','
                        && lineBreakLengthAt(text, i) == 0;
                    if (!stray)
                        quotedBreak = std::string_view::npos;
                } else if (breakLength > 0) {
                    if (quotedBreak == std::string_view::npos) {
                        quotedBreak = i;
                        quotedBreakLength = breakLength;
                    }
                    i += breakLength;
                } else {
                    ++i;
                }
            } else if (text[i] == '"' && atFieldStart) {
                inQuotes = true;
                atFieldStart = false;
                ++i;
            } else if (text[i] == ',') {
                atFieldStart = true;
                ++i;
            } else if (breakLength > 0) {
                add(start, i);
                start = i + breakLength;
                atFieldStart = true;
                i += breakLength;
            } else if (const std::size_t blank = atFieldStart ? blankLengthAt(text, i) : 0; blank > 0) {
                i += blank; // blanks before a field's opening quote leave it at its start
            } else {
                atFieldStart = false;
                ++i;
            }
        }
        if ((stray || inQuotes) && quotedBreak != std::string_view::npos) {
            add(start, quotedBreak);
            start = quotedBreak + quotedBreakLength;
            continue;
        }
        add(start, text.size());
        return records;
    }
}

std::vector<std::string> splitFields(std::string_view record)
{
    std::vector<std::string> fields;
    std::string current;
    bool inQuotes = false;
    bool atFieldStart = true;
    for (std::size_t i = 0; i < record.size(); ++i) {
        const char c = record[i];
        if (inQuotes) {
            if (c != '"') {
                current += c;
            } else if (i + 1 < record.size() && record[i + 1] == '"') {
                current += c;
                ++i;
            } else {
                inQuotes = false;
            }
        } else if (c == '"' && atFieldStart) {
            inQuotes = true;
            atFieldStart = false;
        } else if (c == ',') {
            fields.push_back(std::move(current));
            current.clear();
            atFieldStart = true;
        } else if (const std::size_t blank = atFieldStart ? blankLengthAt(record, i) : 0; blank > 0) {
            current += record.substr(i, blank); // kept, as every character outside quotes
            i += blank - 1;
        } else {
            current += c;
            atFieldStart = false;
        }
    }
    fields.push_back(std::move(current));
    return fields;
}

bool endsInsideQuotes(std::string_view record)
{
    bool inQuotes = false;
    bool atFieldStart = true;
    for (std::size_t i = 0; i < record.size(); ++i) {
        const char c = record[i];
        if (inQuotes) {
            if (c == '"' && i + 1 < record.size() && record[i + 1] == '"')
                ++i;
            else if (c == '"')
                inQuotes = false;
        } else if (c == '"' && atFieldStart) {
            inQuotes = true;
            atFieldStart = false;
        } else if (const std::size_t blank = atFieldStart ? blankLengthAt(record, i) : 0; blank > 0) {
            i += blank - 1;
        } else {
            atFieldStart = c == ',';
        }
    }
    return inQuotes;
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
