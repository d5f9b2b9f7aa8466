#pragma once

// Private to KestrovaCore: reading UTF-8 text one character at a time.

#include <cstddef>
#include <string_view>
#include <utility>

namespace KestrovaCore {

// Decodes the UTF-8 character at `pos` (which must be inside the text): {code point, length in bytes}.
// Malformed bytes decode as U+FFFD of length 1, so reading always moves on.
std::pair<char32_t, std::size_t> decodeUtf8At(std::string_view text, std::size_t pos);

// The start of the character that ends just before `end` (0 < end <= size): steps back over
// continuation bytes, but never before `begin`.
std::size_t previousUtf8Start(std::string_view text, std::size_t begin, std::size_t end);

} // namespace KestrovaCore
