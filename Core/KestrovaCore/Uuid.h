#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace KestrovaCore {

// A 128-bit universally unique identifier, read and written in its canonical 36-character form
// ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F": 8-4-4-4-12 hexadecimal digits). A value; any thread.
class Uuid
{
public:
    // The nil UUID (all zero).
    constexpr Uuid() = default;

    // The canonical form with hexadecimal digits of either case; no braces, blanks or other forms.
    static std::optional<Uuid> parse(std::string_view text);

    // The canonical form with upper-case digits.
    std::string toString() const;

    friend bool operator==(const Uuid &, const Uuid &) = default;

private:
    std::array<std::uint8_t, 16> m_bytes {};
};

} // namespace KestrovaCore
