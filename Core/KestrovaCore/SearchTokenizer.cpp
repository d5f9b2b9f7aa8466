#include "KestrovaCore/SearchTokenizer.h"

namespace KestrovaCore {

namespace {

bool isWhiteSpace(char32_t c)
{
    switch (c) {
    case 0x0009: case 0x000A: case 0x000B: case 0x000C: case 0x000D:
    case 0x0020: case 0x0085: case 0x00A0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

// Decodes the UTF-8 character at pos; {code point, length}. Malformed bytes
// decode as one non-space unit of length 1.
std::pair<char32_t, std::size_t> decodeAt(std::string_view s, std::size_t pos)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(pos);
    if (b0 < 0x80)
        return {b0, 1};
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
        return {0xFFFD, 1};
    }
    if (pos + length > s.size())
        return {0xFFFD, 1};
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char b = byte(pos + i);
        if ((b & 0xC0) != 0x80)
            return {0xFFFD, 1};
        c = (c << 6) | (b & 0x3F);
    }
    return {c, length};
}

std::optional<int> yearOf(std::string_view word)
{
    // Four user-perceived characters that are all ASCII digits are four bytes.
    if (word.size() != 4 || word[0] != '2')
        return std::nullopt;
    int year = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            return std::nullopt;
        year = year * 10 + (c - '0');
    }
    return year;
}

} // namespace

std::size_t whiteSpaceLengthAt(std::string_view utf8, std::size_t pos)
{
    const auto [c, length] = decodeAt(utf8, pos);
    return isWhiteSpace(c) ? length : 0;
}

std::string_view trimmedWhiteSpace(std::string_view utf8)
{
    std::size_t begin = 0;
    while (begin < utf8.size()) {
        const std::size_t n = whiteSpaceLengthAt(utf8, begin);
        if (n == 0)
            break;
        begin += n;
    }
    // From the end: step back to the start of each character.
    std::size_t end = utf8.size();
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(utf8[start]) & 0xC0) == 0x80)
            --start;
        const std::size_t n = whiteSpaceLengthAt(utf8, start);
        if (n == 0 || start + n != end)
            break;
        end = start;
    }
    return utf8.substr(begin, end - begin);
}

namespace SearchTokenizer {

std::vector<Token> tokenize(std::string_view text)
{
    std::vector<Token> tokens;
    std::size_t pos = 0;
    std::size_t wordStart = std::string_view::npos;
    auto endWord = [&](std::size_t end) {
        if (wordStart == std::string_view::npos)
            return;
        const std::string_view word = text.substr(wordStart, end - wordStart);
        tokens.push_back(Token{std::string(word), yearOf(word)});
        wordStart = std::string_view::npos;
    };
    while (pos < text.size()) {
        const std::size_t space = whiteSpaceLengthAt(text, pos);
        if (space > 0) {
            endWord(pos);
            pos += space;
            continue;
        }
        if (wordStart == std::string_view::npos)
            wordStart = pos;
        pos += decodeAt(text, pos).second;
    }
    endWord(text.size());
    return tokens;
}

} // namespace SearchTokenizer

} // namespace KestrovaCore
