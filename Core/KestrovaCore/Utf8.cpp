/*
 * Decodes one UTF-8 code point going forward and finds the start of one going backward; bytes that
 * form no character decode as U+FFFD of length 1.
 */
#include "KestrovaCore/Utf8_p.h"

namespace KestrovaCore {

std::pair<char32_t, std::size_t> decodeUtf8At(std::string_view text, std::size_t pos)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b0 = byte(pos);
    if (b0 < 0x80)
        return { b0, 1 };
    std::size_t length = 0;
    char32_t c = 0;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2;
        c = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3;
        c = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4;
        c = b0 & 0x07;
    } else {
        return { 0xFFFD, 1 };
    }
    // A lead byte whose sequence would run past the end of the text is treated as one malformed
    // byte.
    if (pos + length > text.size())
        return { 0xFFFD, 1 };
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char b = byte(pos + i);
        if ((b & 0xC0) != 0x80)
            return { 0xFFFD, 1 };
        // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        c = (c << 6) | (b & 0x3F);
    }
    return { c, length };
}

std::size_t previousUtf8Start(std::string_view text, std::size_t begin, std::size_t end)
{
    std::size_t start = end - 1;
    // Stops at begin even on a continuation byte, so a run of them never walks back past the
    // trimmed start.
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    return start;
}

} // namespace KestrovaCore
