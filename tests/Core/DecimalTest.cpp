#include "KestrovaCore/Decimal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using KestrovaCore::Decimal;

namespace {

struct ParseCase
{
    const char *text;
    std::optional<std::string> canonical; // no value: refused
};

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
    ASSERT_EQ(d.has_value(), c.canonical.has_value()) << c.text;
    if (d) {
        EXPECT_EQ(d->toString(), *c.canonical) << c.text;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DecimalParse,
                         ::testing::Values(ParseCase{"45.5", "45.5"}, ParseCase{"45.50", "45.5"},
                                           ParseCase{"0045.500", "45.5"}, ParseCase{"-12.05", "-12.05"},
                                           ParseCase{"+3", "3"}, ParseCase{"0", "0"}, ParseCase{"-0.00", "0"},
                                           ParseCase{".5", "0.5"}, ParseCase{"5.", "5"}, ParseCase{"1e3", "1000"},
                                           ParseCase{"2.5E-2", "0.025"}, ParseCase{"1000000", "1000000"},
                                           ParseCase{"0.000000000000000001", "0.000000000000000001"},
                                           ParseCase{"12,50", std::nullopt}, ParseCase{"", std::nullopt},
                                           ParseCase{" 1", std::nullopt}, ParseCase{"1 ", std::nullopt},
                                           ParseCase{"abc", std::nullopt}, ParseCase{"nan", std::nullopt},
                                           ParseCase{"inf", std::nullopt}, ParseCase{"-", std::nullopt},
                                           ParseCase{".", std::nullopt}, ParseCase{"1e", std::nullopt},
                                           ParseCase{"1.2.3", std::nullopt},
                                           ParseCase{"99999999999999999999999", std::nullopt},
                                           ParseCase{"0.0000000000000000001", std::nullopt}));

TEST(Decimal, EqualValuesCompareEqualWhateverTheirWriting)
{
    EXPECT_EQ(*Decimal::parse("1.50"), *Decimal::parse("1.5"));
    EXPECT_LT(*Decimal::parse("1.49"), *Decimal::parse("1.5"));
    EXPECT_GT(*Decimal::parse("-1"), *Decimal::parse("-1.01"));
    EXPECT_EQ(Decimal(7), *Decimal::parse("7.000"));
}

TEST(Decimal, FromDoubleTakesTheShortestRoundTripText)
{
    EXPECT_EQ(Decimal::fromDouble(19.99)->toString(), "19.99");
    EXPECT_EQ(Decimal::fromDouble(0.1)->toString(), "0.1");
    EXPECT_EQ(Decimal::fromDouble(-250.0)->toString(), "-250");
    EXPECT_FALSE(Decimal::fromDouble(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(Decimal::fromDouble(std::numeric_limits<double>::infinity()));
}

TEST(Decimal, ArithmeticIsExact)
{
    const Decimal a = *Decimal::parse("0.1");
    const Decimal b = *Decimal::parse("0.2");
    EXPECT_EQ(a.added(b)->toString(), "0.3");
    EXPECT_EQ(b.subtracted(a)->toString(), "0.1");
    EXPECT_EQ(Decimal::parse("12.5")->multiplied(Decimal(3))->toString(), "37.5");
    EXPECT_EQ(Decimal::parse("2.345")->rounded(2).toString(), "2.35");
    EXPECT_EQ(Decimal::parse("-2.345")->rounded(2).toString(), "-2.35");
    EXPECT_EQ(Decimal::parse("2.344")->rounded(0).toString(), "2");
    EXPECT_FALSE(Decimal(INT64_MAX).added(Decimal(1)));
}

TEST(Decimal, PrintsExtremesWithoutOverflow)
{
    EXPECT_EQ(Decimal(INT64_MIN).toString(), "-9223372036854775808");
    EXPECT_EQ(Decimal::fromParts(-5, 3)->toString(), "-0.005");
    EXPECT_FALSE(Decimal::fromParts(1, 19));
}

} // namespace
