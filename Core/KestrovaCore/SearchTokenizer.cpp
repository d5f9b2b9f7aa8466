/*
 * Splits typed text into words at runs of Unicode white space, and trims that white space from
 * both ends, reading UTF-8 one code point at a time through decodeUtf8At and previousUtf8Start.
 * tokenize keeps the offset where the current word began and closes the word at each white-space
 * character and at the end of the text. Each word of four digits that begins with "2" is tagged
 * with its year.
 */
#include "KestrovaCore/SearchTokenizer.h"

#include "KestrovaCore/Utf8_p.h"

namespace KestrovaCore {

namespace {

bool isWhiteSpace(char32_t c)
{
    switch (c) {
    case 0x0009:
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0020:
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        // The range 2000...200A is one block of space characters; 200B, just after it, is not
        // white space, so it stays inside a word.
        return c >= 0x2000 && c <= 0x200A;
    }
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
        // "2024" builds up as 2, 20, 202, 2024.
        year = year * 10 + (c - '0');
    }
    return year;
}

} // namespace

std::size_t whiteSpaceLengthAt(std::string_view utf8, std::size_t pos)
{
    const auto [c, length] = decodeUtf8At(utf8, pos);
    // A malformed byte decodes as U+FFFD, which is not white space, so it gives 0 and the byte
    // counts as part of a word.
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
        const std::size_t start = previousUtf8Start(utf8, begin, end);
        const std::size_t n = whiteSpaceLengthAt(utf8, start);
        // When the character found by stepping back does not end exactly at end (for example, a
        // white-space character followed by a stray continuation byte), trimming stops, so only
        // whole white-space characters are ever cut.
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
        tokens.push_back(Token { std::string(word), yearOf(word) });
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
        // Moving by the decoded length never splits a multi-byte character; malformed bytes are
        // passed one at a time.
        pos += decodeUtf8At(text, pos).second;
    }
    // Closes the last word when the text does not end in white space.
    endWord(text.size());
    return tokens;
}

} // namespace SearchTokenizer

} // namespace KestrovaCore
