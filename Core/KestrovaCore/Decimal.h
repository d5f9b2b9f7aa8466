#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace KestrovaCore {

// An exact decimal number for money: an integer coefficient and a decimal scale
// (value = coefficient / 10^scale). Never binary floating point for stored
// money. Values are kept normalised (no trailing zeros in the fraction), so
// equal numbers have equal representations and "45.50" reads back as "45.5".
class Decimal
{
public:
    static constexpr int kMaxScale = 18;

    constexpr Decimal() = default;
    // An integer value.
    constexpr explicit Decimal(std::int64_t integer)
        : m_coefficient(integer)
    {
    }

    // coefficient / 10^scale; no value when the scale is out of 0...kMaxScale.
    static std::optional<Decimal> fromParts(std::int64_t coefficient, int scale);

    // Locale-free parse: optional sign, digits, optional "." and digits, optional
    // exponent of one optional sign and digits ("1e3", "2.5E-2"). Surrounding
    // blanks are not accepted; neither are "," separators, "inf" or "nan". No value
    // when the text is not such a number or does not fit exactly (no rounding).
    static std::optional<Decimal> parse(std::string_view text);

    // The shortest decimal text that reads back as the same double (as a JSON
    // number is written), rounded half away from zero to what the type holds:
    // at most kMaxScale fraction digits, fewer when the integer part leaves less
    // room in 64 bits (0.0033333333333333335 gives 0.003333333333333334; 1e-300
    // gives 0). No value for NaN, infinities and numbers whose integer part does
    // not fit 64 bits (about 9.2e18 and beyond).
    static std::optional<Decimal> fromDouble(double value);

    // Canonical plain text: "-12.5", "0", "1000"; never an exponent or trailing zeros.
    std::string toString() const;
    double toDouble() const;

    std::int64_t coefficient() const { return m_coefficient; }
    int scale() const { return m_scale; }
    bool isZero() const { return m_coefficient == 0; }
    bool isNegative() const { return m_coefficient < 0; }

    // Arithmetic; no value on overflow.
    std::optional<Decimal> added(const Decimal &other) const;
    std::optional<Decimal> subtracted(const Decimal &other) const;
    std::optional<Decimal> multiplied(const Decimal &other) const;
    Decimal negated() const;
    // Rounded half away from zero to at most `scale` fraction digits.
    Decimal rounded(int scale) const;

    friend bool operator==(const Decimal &a, const Decimal &b) = default;
    friend std::strong_ordering operator<=>(const Decimal &a, const Decimal &b);

private:
    constexpr Decimal(std::int64_t coefficient, int scale)
        : m_coefficient(coefficient)
        , m_scale(scale)
    {
    }
    static Decimal normalised(std::int64_t coefficient, int scale);

    std::int64_t m_coefficient = 0;
    int m_scale = 0;
};

} // namespace KestrovaCore
