/*
 * Converts between 16 bytes and the 36-character hyphenated text. parse checks the length and the
 * four fixed hyphens, then fills one half-byte per hexadecimal digit. toString writes two
 * upper-case digits per byte and puts a hyphen before bytes 4, 6, 8 and 10, which gives groups of
 * 8-4-4-4-12 digits.
 */
#include "KestrovaCore/Uuid.h"

namespace KestrovaCore {

namespace {

constexpr std::size_t kTextLength = 36;

bool isHyphenPosition(std::size_t i)
{
    return i == 8 || i == 13 || i == 18 || i == 23;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<Uuid> Uuid::parse(std::string_view text)
{
    if (text.size() != kTextLength)
        return std::nullopt;
    Uuid uuid;
    std::size_t nibble = 0;
    for (std::size_t i = 0; i < kTextLength; ++i) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-')
                return std::nullopt;
            continue;
        }
        const int value = hexValue(text[i]);
        if (value < 0)
            return std::nullopt;
        std::uint8_t &byte = uuid.m_bytes[nibble / 2];
        // An even nibble overwrites the byte with the high half, and an odd nibble ORs in the low
        // half: "E6" gives 0xE0, then 0xE6.
        byte = static_cast<std::uint8_t>(nibble % 2 == 0 ? value << 4 : byte | value);
        ++nibble;
    }
    return uuid;
}

std::string Uuid::toString() const
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(kTextLength);
    for (std::size_t i = 0; i < m_bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += kDigits[m_bytes[i] >> 4];
        text += kDigits[m_bytes[i] & 0x0F];
    }
    return text;
}

} // namespace KestrovaCore
