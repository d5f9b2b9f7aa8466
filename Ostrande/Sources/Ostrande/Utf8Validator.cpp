/*
 * Validates UTF-8 as a small state machine whose state survives between feed() calls. A lead byte
 * sets how many continuation bytes remain and the allowed range of the next one. Each continuation
 * byte is checked against that range, which then goes back to 80..BF. Runs of ASCII are skipped
 * eight bytes at a time.
 */
#include "Ostrande/Utf8Validator.h"

#include <cstdint>
#include <cstring>

namespace Ostrande {

namespace {

// Skips ASCII eight bytes at a time; the index of the first byte that may not be ASCII.
std::size_t skipAscii(const unsigned char *bytes, std::size_t i, std::size_t count)
{
    while (i + 8 <= count) {
        std::uint64_t word;
        // memcpy reads the eight bytes without an unaligned load.
        std::memcpy(&word, bytes + i, sizeof word);
        // Any byte with its high bit set makes the masked word nonzero.
        if (word & 0x8080808080808080ULL)
            break;
        i += 8;
    }
    return i;
}

} // namespace

bool Utf8Validator::feed(const char *data, std::size_t count)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    std::size_t i = 0;
    while (m_valid && i < count) {
        if (m_pending > 0) {
            const unsigned char c = bytes[i++];
            // For example, E0 followed by 9F fails, because 9F is below the A0 limit that E0 sets.
            if (c < m_lower || c > m_upper)
                m_valid = false;
            --m_pending;
            m_lower = 0x80;
            m_upper = 0xBF;
            continue;
        }
        // ASCII skipping only happens between sequences, never inside one.
        i = skipAscii(bytes, i, count);
        if (i == count)
            break;
        const unsigned char c = bytes[i++];
        if (c < 0x80)
            continue;
        if (c >= 0xC2 && c <= 0xDF) {
            m_pending = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            m_pending = 2;
            if (c == 0xE0)
                m_lower = 0xA0; // no overlong forms
            else if (c == 0xED)
                m_upper = 0x9F; // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            m_pending = 3;
            if (c == 0xF0)
                m_lower = 0x90; // no overlong forms
            else if (c == 0xF4)
                m_upper = 0x8F; // nothing above U+10FFFF
        } else {
            m_valid = false;
        }
    }
    return m_valid;
}

bool Utf8Validator::isValid(std::string_view text)
{
    Utf8Validator validator;
    validator.feed(text.data(), text.size());
    return validator.finish();
}

} // namespace Ostrande
