/*
 * Scans caller-owned bytes in one pass and keeps every position as an offset, so the caller may
 * append or move bytes between calls. nextRow() records each field as a slice with a marked flag.
 * At a row end, completeRow() turns the slices into views, unescaping marked fields into a per-row
 * buffer, and takes the first row as the header. When a quote or a CR is the last byte so far and
 * more bytes may come, the scan stops at it and resumes there on the next call.
 */
#include "Ostrande/CSVTokenizer.h"

#include "Ostrande/Utf8Validator.h"

#include <array>
#include <cstring>

namespace Ostrande {

namespace {

enum ByteClass : unsigned char { plain, comma, quote, lineFeed, carriageReturn };

// Every byte not set here stays plain (zero), so the scan loop needs one table lookup per byte.
constexpr std::array<unsigned char, 256> makeByteClasses()
{
    std::array<unsigned char, 256> classes {};
    classes[','] = comma;
    classes['"'] = quote;
    classes['\n'] = lineFeed;
    classes['\r'] = carriageReturn;
    return classes;
}

constexpr std::array<unsigned char, 256> byteClasses = makeByteClasses();

} // namespace

CSVTokenizer::CSVTokenizer(Utf8Check check)
    : m_check(check)
{
}

void CSVTokenizer::rebase(std::size_t delta)
{
    m_pos -= delta;
    m_rowStart -= delta;
    m_fieldStart -= delta;
    for (auto &field : m_fields) {
        field.begin -= delta;
        field.end -= delta;
    }
}

void CSVTokenizer::endField(std::size_t end)
{
    m_fields.push_back({ m_fieldStart, end, m_marked });
    m_marked = false;
}

bool CSVTokenizer::nextRow(const char *base, std::size_t end, bool endOfInput)
{
    // A local position: the byte pointer may alias the members, which would keep
    // a member position out of registers in the hot loop.
    const auto *bytes = reinterpret_cast<const unsigned char *>(base);
    std::size_t pos = m_pos;
    while (pos < end) {
        if (m_inQuotes) {
            const void *found = std::memchr(base + pos, '"', end - pos);
            if (!found) {
                pos = end;
                break;
            }
            const std::size_t at = static_cast<const char *>(found) - base;
            if (at + 1 < end && base[at + 1] == '"') {
                pos = at + 2; // a doubled quote: still inside
                continue;
            }
            // A quote that is the last byte so far might be the first half of a doubled quote, so
            // the scan waits at it until more bytes come or the input ends.
            if (at + 1 == end && !endOfInput) {
                pos = at; // a doubled quote may follow in the next bytes
                break;
            }
            m_inQuotes = false;
            pos = at + 1;
            continue;
        }
        while (pos < end && byteClasses[bytes[pos]] == plain)
            ++pos;
        if (pos == end)
            break;
        switch (byteClasses[bytes[pos]]) {
        case quote:
            m_inQuotes = true;
            m_marked = true;
            ++pos;
            break;
        case comma:
            endField(pos);
            m_fieldStart = ++pos;
            break;
        case lineFeed:
        case carriageReturn:
            if (bytes[pos] == '\r' && pos + 1 == end && !endOfInput) {
                m_pos = pos; // an LF may follow in the next bytes
                return false;
            }
            endField(pos);
            pos += (bytes[pos] == '\r' && pos + 1 < end && bytes[pos + 1] == '\n') ? 2 : 1;
            m_fieldStart = pos;
            m_pos = pos;
            // The header row makes completeRow() return false, so the loop goes on to the first
            // data row in the same call.
            if (completeRow(base))
                return true;
            break;
        }
    }
    m_pos = pos;
    // m_finished makes the end rules run once, so every later call returns false.
    if (!endOfInput || m_finished)
        return false;
    m_finished = true;
    // Example: after the header, the bytes 1,2 with no row end give the row ["1", "2"]; 1, gives
    // ["1", ""]; nothing after the last LF gives no row.
    if (m_fieldStart < end || !m_fields.empty()) {
        // Bytes after the last row end, or a comma right before the end.
        endField(end);
        m_endedInsideQuotes = m_inQuotes;
        m_inQuotes = false;
        return completeRow(base);
    }
    return false;
}

bool CSVTokenizer::completeRow(const char *base)
{
    m_rowStart = m_pos;
    std::size_t markedBytes = 0;
    for (const auto &field : m_fields) {
        if (field.marked)
            markedBytes += field.end - field.begin;
    }
    // The buffer is sized for the whole row before any write. A marked field's value is never
    // longer than its raw bytes, so the buffer is not reallocated while earlier values point into
    // it.
    if (m_unescaped.size() < markedBytes)
        m_unescaped.resize(markedBytes);
    char *out = m_unescaped.data();
    m_values.clear();
    for (const auto &field : m_fields) {
        std::string_view value(base + field.begin, field.end - field.begin);
        if (field.marked) {
            value = unescape(base, field, out);
            out += value.size();
        }
        if (m_check == Utf8Check::perField && !Utf8Validator::isValid(value))
            value = std::string_view("", 0);
        m_values.push_back(value);
    }
    m_fields.clear();
    if (!m_headerSkipped) {
        m_headerSkipped = true;
        // Copied into strings, because the views point into bytes the caller may move.
        m_header.assign(m_values.begin(), m_values.end());
        m_values.clear();
        return false;
    }
    return true;
}

// Example: the raw field "a""b", outer quotes included, gives a"b, and x"y"z gives xyz.
std::string_view CSVTokenizer::unescape(const char *base, const FieldSlice &slice, char *out) const
{
    std::size_t i = slice.begin;
    if (i < slice.end && base[i] == '"')
        ++i;
    char *write = out;
    while (i < slice.end) {
        const char c = base[i];
        if (c != '"') {
            *write++ = c;
            ++i;
        } else if (i + 1 < slice.end && base[i + 1] == '"') {
            *write++ = '"';
            i += 2;
        } else {
            ++i;
        }
    }
    return std::string_view(out, static_cast<std::size_t>(write - out));
}

} // namespace Ostrande
