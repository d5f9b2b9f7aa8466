/*
 * Checks the Decimal value type. parse reads locale-free text with an optional sign, fraction and
 * exponent, and toString prints it canonically; fromDouble goes through the shortest round-trip
 * text and rounds to what the type holds. Values compare by amount, not by writing. added,
 * subtracted, multiplied and fromParts return optionals that are empty when the result cannot be
 * held, while rounded returns a Decimal directly.
 */
#include "KestrovaCore/Decimal.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

using KestrovaCore::Decimal;

namespace {

struct ParseCase
{
    const char *text;
    // A filled optional is the exact text toString must give back.
    std::optional<std::string> canonical; // no value: refused
};

// Lets gtest name each parameterised case by its input text in failure messages.
void PrintTo(const ParseCase &c, std::ostream *os)
{
    *os << '"' << c.text << '"';
}

class DecimalParse : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(DecimalParse, ReadsLocaleFreeAndPrintsCanonically)
{
    const ParseCase c = GetParam();
    const auto d = Decimal::parse(c.text);
    // ASSERT stops the case before *c.canonical is read when parse and the expectation disagree.
    ASSERT_EQ(d.has_value(), c.canonical.has_value()) << c.text;
    if (d) {
        EXPECT_EQ(d->toString(), *c.canonical) << c.text;
    }
}

// Trailing zeros, leading zeros, a plus sign and negative zero all print canonically, so "-0.00"
// gives "0". Commas, any white space, nan, inf, a lone sign or point, a dangling exponent and
// doubled exponent signs are refused. Eighteen fraction digits are held but nineteen are not, and
// 23 integer digits are too many. A zero-padded exponent still reads as its value, so
// "5e0000000000000000000001" gives 50, while exponents far out of range are refused.
INSTANTIATE_TEST_SUITE_P(Cases, DecimalParse,
    ::testing::Values(ParseCase { "45.5", "45.5" }, ParseCase { "45.50", "45.5" }, ParseCase { "0045.500", "45.5" },
        ParseCase { "-12.05", "-12.05" }, ParseCase { "+3", "3" }, ParseCase { "0", "0" }, ParseCase { "-0.00", "0" },
        ParseCase { ".5", "0.5" }, ParseCase { "5.", "5" }, ParseCase { "1e3", "1000" },
        ParseCase { "2.5E-2", "0.025" }, ParseCase { "1000000", "1000000" },
        ParseCase { "0.000000000000000001", "0.000000000000000001" }, ParseCase { "12,50", std::nullopt },
        ParseCase { "", std::nullopt }, ParseCase { " 1", std::nullopt }, ParseCase { "1 ", std::nullopt },
        ParseCase { "abc", std::nullopt }, ParseCase { "nan", std::nullopt }, ParseCase { "inf", std::nullopt },
        ParseCase { "-", std::nullopt }, ParseCase { ".", std::nullopt }, ParseCase { "1e", std::nullopt },
        ParseCase { "1.2.3", std::nullopt }, ParseCase { "99999999999999999999999", std::nullopt },
        ParseCase { "0.0000000000000000001", std::nullopt }, ParseCase { "1e+5", "100000" }, ParseCase { "1E-0", "1" },
        ParseCase { "5e0000000000000000000001", "50" }, ParseCase { "2E-2147483648", std::nullopt },
        ParseCase { "2E2147483648", std::nullopt }, ParseCase { "2e-99999999999999999999", std::nullopt },
        ParseCase { "1e+-5", std::nullopt }, ParseCase { "1e-+5", std::nullopt }, ParseCase { "1e--5", std::nullopt },
        ParseCase { "1e+", std::nullopt }, ParseCase { "1e 5", std::nullopt }));

TEST(Decimal, EqualValuesCompareEqualWhateverTheirWriting)
{
    EXPECT_EQ(*Decimal::parse("1.50"), *Decimal::parse("1.5"));
    EXPECT_LT(*Decimal::parse("1.49"), *Decimal::parse("1.5"));
    EXPECT_GT(*Decimal::parse("-1"), *Decimal::parse("-1.01"));
    // An integer-constructed Decimal equals the same amount parsed with trailing zeros.
    EXPECT_EQ(Decimal(7), *Decimal::parse("7.000"));
}

// Amounts below half a unit in the eighteenth fraction digit become "0" rather than being refused,
// down to 1e-300 and the smallest subnormal. ±9.2e18 still fit, and the refused cases are too
// large, NaN or infinite.
TEST(Decimal, FromDoubleTakesTheShortestRoundTripTextRoundedToWhatTheTypeHolds)
{
    const struct
    {
        double value;
        std::optional<std::string> canonical; // no value: refused
    } cases[] = {
        { 19.99, "19.99" },
        { 0.1, "0.1" },
        { -250.0, "-250" },
        { 0.0, "0" },
        { -0.0, "0" },
        { 0.0033333333333333335, "0.003333333333333334" }, // 20 fraction digits: the last two rounded off
        { -0.0033333333333333335, "-0.003333333333333334" },
        { 1.0 / 3.0, "0.3333333333333333" },
        { 0.000000000000000000449, "0" },
        { 0.0000000000000000005, "0.000000000000000001" }, // half rounds away from zero
        { -0.0000000000000000005, "-0.000000000000000001" },
        { 1e-300, "0" },
        { std::numeric_limits<double>::denorm_min(), "0" },
        { 123456789.12345679, "123456789.12345679" },
        { 9.2e18, "9200000000000000000" },
        { -9.2e18, "-9200000000000000000" },
        { 1e19, std::nullopt }, // beyond 64 bits: no decimal holds it
        { 1e300, std::nullopt },
        { std::numeric_limits<double>::quiet_NaN(), std::nullopt },
        { std::numeric_limits<double>::infinity(), std::nullopt },
        { -std::numeric_limits<double>::infinity(), std::nullopt },
    };
    for (const auto &c : cases) {
        const auto d = Decimal::fromDouble(c.value);
        // Streaming c.value names the failing double.
        ASSERT_EQ(d.has_value(), c.canonical.has_value()) << c.value;
        if (d) {
            EXPECT_EQ(d->toString(), *c.canonical) << c.value;
        }
    }
}

TEST(Decimal, ArithmeticIsExact)
{
    const Decimal a = *Decimal::parse("0.1");
    const Decimal b = *Decimal::parse("0.2");
    EXPECT_EQ(a.added(b)->toString(), "0.3");
    EXPECT_EQ(b.subtracted(a)->toString(), "0.1");
    EXPECT_EQ(Decimal::parse("12.5")->multiplied(Decimal(3))->toString(), "37.5");
    // Halves round away from zero for both signs: 2.345 gives 2.35 and -2.345 gives -2.35.
    EXPECT_EQ(Decimal::parse("2.345")->rounded(2).toString(), "2.35");
    EXPECT_EQ(Decimal::parse("-2.345")->rounded(2).toString(), "-2.35");
    EXPECT_EQ(Decimal::parse("2.344")->rounded(0).toString(), "2");
    // Overflow empties the result instead of wrapping around.
    EXPECT_FALSE(Decimal(INT64_MAX).added(Decimal(1)));
}

TEST(Decimal, PrintsExtremesWithoutOverflow)
{
    // Printing INT64_MIN must not negate it within int64, which has no +9223372036854775808.
    EXPECT_EQ(Decimal(INT64_MIN).toString(), "-9223372036854775808");
    // fromParts takes an integer and a count of fraction digits, so (-5, 3) is -0.005.
    EXPECT_EQ(Decimal::fromParts(-5, 3)->toString(), "-0.005");
    // Nineteen fraction digits are more than the type holds, so fromParts refuses them.
    EXPECT_FALSE(Decimal::fromParts(1, 19));
}

} // namespace
