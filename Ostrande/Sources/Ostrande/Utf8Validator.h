#pragma once

#include <cstddef>
#include <string_view>

namespace Ostrande {

// Checks that a byte stream is well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF), fed in pieces of any size: a sequence
// may be split between two feeds.
class Utf8Validator
{
public:
    // Checks the next bytes; false once the stream is known to be invalid.
    bool feed(const char *bytes, std::size_t count);
    // True when everything fed was valid and no sequence was left unfinished.
    bool finish() const { return m_valid && m_pending == 0; }

    static bool isValid(std::string_view text);

private:
    bool m_valid = true;
    int m_pending = 0; // continuation bytes still expected
    unsigned char m_lower = 0x80; // range of the next continuation byte
    unsigned char m_upper = 0xBF;
};

} // namespace Ostrande
