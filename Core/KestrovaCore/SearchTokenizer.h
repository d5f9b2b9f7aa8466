#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KestrovaCore {

// Splits what the user types into a search field into words. A word of exactly
// four ASCII digits that begins with "2" also carries a year (2000...2999).
// Stateless; safe from any thread.
namespace SearchTokenizer {

struct Token
{
    std::string text; // the word exactly as typed
    std::optional<int> year; // present only for a year word

    friend bool operator==(const Token &, const Token &) = default;
};

// Splits at every run of Unicode White_Space characters; punctuation and
// hyphens stay inside words. An empty or all-blank text gives no tokens.
std::vector<Token> tokenize(std::string_view text);

} // namespace SearchTokenizer

// Unicode white space (the White_Space property, which here equals the
// whitespace-and-newline set): the length in bytes of the white-space
// character at `pos` of the UTF-8 text, or 0 when the character there is not
// white space.
std::size_t whiteSpaceLengthAt(std::string_view utf8, std::size_t pos);

// The text without white space at either end (never from inside).
std::string_view trimmedWhiteSpace(std::string_view utf8);

} // namespace KestrovaCore
