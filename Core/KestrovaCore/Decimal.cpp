/*
 * Implements exact decimal arithmetic: parsing text or a double into a 64-bit coefficient with a
 * scale of 0...18, printing it, and adding, multiplying, rounding and comparing. Intermediate
 * values are worked out in 128-bit integers. narrow() then drops trailing fraction zeros and
 * checks that the result fits 64 bits, and normalised() does the same for 64-bit values, so every
 * result has no trailing zeros and zero always has scale 0. When a result does not fit, the
 * functions give no value; only fromDouble and rounded drop digits on purpose.
 */
#include "KestrovaCore/Decimal.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace KestrovaCore {

namespace {

using i128 = __int128;

// Powers 10^0...10^18, indexed by the difference of two scales. Both scales are in 0...kMaxScale,
// so the index never passes 18, and 10^18 still fits int64.
constexpr std::array<std::int64_t, 19> kPow10 = {
    1LL,
    10LL,
    100LL,
    1000LL,
    10000LL,
    100000LL,
    1000000LL,
    10000000LL,
    100000000LL,
    1000000000LL,
    10000000000LL,
    100000000000LL,
    1000000000000LL,
    10000000000000LL,
    100000000000000LL,
    1000000000000000LL,
    10000000000000000LL,
    100000000000000000LL,
    1000000000000000000LL,
};

// Larger exponents cannot give a value that fits (36 significant digits at most, scale 0...18).
constexpr unsigned kMaxExponent = 60;

bool fitsInt64(i128 v)
{
    return v >= static_cast<i128>(INT64_MIN) && v <= static_cast<i128>(INT64_MAX);
}

// Brings a value of 128 bits with the given scale down to 64 bits by dropping
// trailing zeros of the fraction; no value when it cannot be done exactly.
std::optional<std::pair<std::int64_t, int>> narrow(i128 coefficient, int scale)
{
    // Example: coefficient 12500 at scale 3 becomes 125 at scale 1, that is 12.5.
    while (scale > 0 && coefficient % 10 == 0) {
        coefficient /= 10;
        --scale;
    }
    if (scale > Decimal::kMaxScale)
        return std::nullopt;
    if (!fitsInt64(coefficient))
        return std::nullopt;
    return std::make_pair(static_cast<std::int64_t>(coefficient), scale);
}

} // namespace

// Example: 4550 at scale 2 becomes 455 at scale 1, which is why "45.50" reads back as "45.5".
Decimal Decimal::normalised(std::int64_t coefficient, int scale)
{
    while (scale > 0 && coefficient % 10 == 0) {
        coefficient /= 10;
        --scale;
    }
    if (coefficient == 0)
        scale = 0;
    return Decimal(coefficient, scale);
}

std::optional<Decimal> Decimal::fromParts(std::int64_t coefficient, int scale)
{
    if (scale < 0 || scale > kMaxScale)
        return std::nullopt;
    return normalised(coefficient, scale);
}

std::optional<Decimal> Decimal::parse(std::string_view text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    auto digitRun = [&]() {
        const std::size_t begin = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return text.substr(begin, i - begin);
    };
    std::string_view integerDigits = digitRun();
    std::string_view fractionDigits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        fractionDigits = digitRun();
    }
    // Refuses the empty text, a lone sign and a lone ".", while ".5" and "5." are accepted.
    if (integerDigits.empty() && fractionDigits.empty())
        return std::nullopt;
    int exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        // One optional sign, then digits only: the magnitude is read unsigned and bounded before the
        // sign is applied, so no exponent text can overflow.
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            negativeExponent = text[i] == '-';
            ++i;
        }
        const std::string_view exponentDigits = digitRun();
        if (exponentDigits.empty())
            return std::nullopt;
        unsigned magnitude = 0;
        for (char c : exponentDigits) {
            magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
            if (magnitude > kMaxExponent)
                return std::nullopt;
        }
        exponent = negativeExponent ? -static_cast<int>(magnitude) : static_cast<int>(magnitude);
    }
    if (i != text.size())
        return std::nullopt;

    // Only significant digits count against the range: leading zeros of the
    // integer part and trailing zeros of the fraction carry no value.
    while (!integerDigits.empty() && integerDigits.front() == '0')
        integerDigits.remove_prefix(1);
    while (!fractionDigits.empty() && fractionDigits.back() == '0')
        fractionDigits.remove_suffix(1);
    // At most 36 digits keeps the coefficient below 10^36, well inside the 128-bit range of about
    // 1.7e38, so the digit loops below cannot overflow.
    if (integerDigits.size() + fractionDigits.size() > 36)
        return std::nullopt;
    i128 coefficient = 0;
    for (char c : integerDigits)
        coefficient = coefficient * 10 + (c - '0');
    for (char c : fractionDigits)
        coefficient = coefficient * 10 + (c - '0');
    // Zero returns before the scale is checked, so "0e-60" and "-0.000" both give 0 rather than no
    // value.
    if (coefficient == 0)
        return Decimal();
    // Example "2.5E-2": the coefficient is 25 and the scale is 1 - (-2) = 3, giving 0.025. For
    // "1e3" the scale is -3, and the loop below turns it into 1000 at scale 0.
    int scale = static_cast<int>(fractionDigits.size()) - exponent;
    if (negative)
        coefficient = -coefficient;
    // Each multiplication is checked at once, so the coefficient never gets past 10 times the
    // 64-bit range and cannot overflow 128 bits.
    while (scale < 0) {
        coefficient *= 10;
        ++scale;
        if (!fitsInt64(coefficient))
            return std::nullopt;
    }
    // Example "100e-2": the coefficient is 100 at scale 2 and narrows to 1 at scale 0. "1e-19"
    // needs scale 19 and gives no value.
    const auto narrowed = narrow(coefficient, scale);
    if (!narrowed)
        return std::nullopt;
    return Decimal(narrowed->first, narrowed->second);
}

std::optional<Decimal> Decimal::fromDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // The shortest text that reads back as the same double, in scientific form: "-d.ddde-xx".
    std::array<char, 64> buffer {};
    // With no precision given, std::to_chars writes the shortest digits that read back as the same
    // double. For example, 0.1 gives "1e-01".
    const auto [end, ec]
        = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
    if (ec != std::errc())
        return std::nullopt;
    std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    const bool negative = text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    const std::size_t e = text.find('e');
    if (e == std::string_view::npos)
        return std::nullopt;
    std::string digits;
    for (char c : text.substr(0, e))
        if (c != '.')
            digits += c;
    std::string_view exponentText = text.substr(e + 1);
    if (!exponentText.empty() && exponentText.front() == '+')
        exponentText.remove_prefix(1);
    int exponent = 0;
    const auto parsed = std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    if (parsed.ec != std::errc() || parsed.ptr != exponentText.data() + exponentText.size())
        return std::nullopt;
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    // value = digits / 10^scale
    const int scale = static_cast<int>(digits.size()) - 1 - exponent;
    // A scale of zero or less is a whole number. For example, 1.5e20 has digits "15" and scale
    // -19, and it fails once the coefficient passes 64 bits.
    if (scale <= 0) {
        i128 coefficient = 0;
        for (char c : digits)
            coefficient = coefficient * 10 + (c - '0');
        for (int i = 0; i < -scale; ++i) {
            coefficient *= 10;
            if (!fitsInt64(coefficient))
                return std::nullopt;
        }
        if (!fitsInt64(coefficient))
            return std::nullopt;
        return normalised(static_cast<std::int64_t>(negative ? -coefficient : coefficient), 0);
    }
    // Fraction digits beyond what the type holds are rounded off, half away from zero, always from the
    // digits as written (never rounded twice); fewer of them are kept when the integer part leaves less
    // room in 64 bits.
    for (int target = std::min(scale, kMaxScale); target >= 0; --target) {
        // Each pass keeps the digits up to the target scale. Example 0.0033333333333333335 has 17
        // digits at scale 19; target 18 keeps 16 threes, and the dropped '5' rounds them up to
        // ...334.
        const int keep = static_cast<int>(digits.size()) - (scale - target);
        i128 coefficient = 0;
        for (int i = 0; i < keep; ++i)
            coefficient = coefficient * 10 + (digits[static_cast<std::size_t>(i)] - '0');
        // Rounding is decided on the magnitude from the first dropped digit, before the sign is
        // applied, so ties go away from zero. When keep is negative, as for 1e-300, the
        // coefficient stays 0.
        if (keep >= 0 && keep < static_cast<int>(digits.size()) && digits[static_cast<std::size_t>(keep)] >= '5')
            ++coefficient;
        if (negative)
            coefficient = -coefficient;
        if (fitsInt64(coefficient))
            return normalised(static_cast<std::int64_t>(coefficient), target);
    }
    return std::nullopt;
}

std::string Decimal::toString() const
{
    const bool negative = m_coefficient < 0;
    // Work on the magnitude as unsigned so INT64_MIN prints too.
    std::uint64_t magnitude
        = negative ? (~static_cast<std::uint64_t>(m_coefficient) + 1) : static_cast<std::uint64_t>(m_coefficient);
    std::string digits = std::to_string(magnitude);
    if (m_scale > 0) {
        // Left-pads with zeros so at least one digit stands before the point. Example: -5 at scale
        // 2 becomes "005", then "0.05", then "-0.05".
        if (static_cast<int>(digits.size()) <= m_scale)
            digits.insert(0, static_cast<std::size_t>(m_scale - static_cast<int>(digits.size()) + 1), '0');
        digits.insert(digits.size() - static_cast<std::size_t>(m_scale), 1, '.');
    }
    return negative ? "-" + digits : digits;
}

double Decimal::toDouble() const
{
    // Through the text form: exact to the nearest double.
    return std::strtod(toString().c_str(), nullptr);
}

std::optional<Decimal> Decimal::added(const Decimal &other) const
{
    const int scale = std::max(m_scale, other.m_scale);
    // The operands are aligned to the larger scale. An int64 times 10^18 stays below about 9.3e36,
    // so the aligned values and their sum fit 128 bits. Example 1.5 + 2.25 gives 150 + 225 = 375
    // at scale 2, which is 3.75.
    const i128 a = static_cast<i128>(m_coefficient) * kPow10[static_cast<std::size_t>(scale - m_scale)];
    const i128 b = static_cast<i128>(other.m_coefficient) * kPow10[static_cast<std::size_t>(scale - other.m_scale)];
    const auto narrowed = narrow(a + b, scale);
    if (!narrowed)
        return std::nullopt;
    return normalised(narrowed->first, narrowed->second);
}

std::optional<Decimal> Decimal::subtracted(const Decimal &other) const
{
    // INT64_MIN has no 64-bit negation, so subtracting it is refused instead of being passed to
    // added().
    if (other.m_coefficient == INT64_MIN)
        return std::nullopt;
    return added(other.negated());
}

std::optional<Decimal> Decimal::multiplied(const Decimal &other) const
{
    // Two int64 values multiply to less than 2^126, so the product is exact. Scales add up to 36
    // and are cut back by stripping zeros before the kMaxScale check. Example 0.5 × 0.2 is 10 at
    // scale 2, which becomes 1 at scale 1.
    const i128 product = static_cast<i128>(m_coefficient) * other.m_coefficient;
    int scale = m_scale + other.m_scale;
    i128 c = product;
    while (scale > 0 && c % 10 == 0) {
        c /= 10;
        --scale;
    }
    if (scale > kMaxScale)
        return std::nullopt;
    const auto narrowed = narrow(c, scale);
    if (!narrowed)
        return std::nullopt;
    return normalised(narrowed->first, narrowed->second);
}

Decimal Decimal::negated() const
{
    if (m_coefficient == INT64_MIN)
        return *this;
    return Decimal(-m_coefficient, m_scale);
}

Decimal Decimal::rounded(int scale) const
{
    // A negative scale is treated as 0, so the result is always a whole number or finer.
    if (scale < 0)
        scale = 0;
    if (m_scale <= scale)
        return *this;
    const std::int64_t divisor = kPow10[static_cast<std::size_t>(m_scale - scale)];
    std::int64_t quotient = m_coefficient / divisor;
    const std::int64_t remainder = m_coefficient % divisor;
    // The remainder keeps the sign of the coefficient, so its absolute value is compared with half
    // the divisor. Example: 2.345 rounded to 2 places gives 234 remainder 5, and 10 ≥ 10 rounds it
    // to 2.35; -2.345 gives -2.35.
    if (std::llabs(remainder) * 2 >= divisor)
        quotient += m_coefficient < 0 ? -1 : 1;
    return normalised(quotient, scale);
}

std::strong_ordering operator<=>(const Decimal &a, const Decimal &b)
{
    const int scale = std::max(a.m_scale, b.m_scale);
    // Aligns both values to a common scale in 128 bits, as added() does, so the comparison is
    // exact and never overflows.
    const i128 x = static_cast<i128>(a.m_coefficient) * kPow10[static_cast<std::size_t>(scale - a.m_scale)];
    const i128 y = static_cast<i128>(b.m_coefficient) * kPow10[static_cast<std::size_t>(scale - b.m_scale)];
    if (x < y)
        return std::strong_ordering::less;
    if (x > y)
        return std::strong_ordering::greater;
    return std::strong_ordering::equal;
}

} // namespace KestrovaCore
