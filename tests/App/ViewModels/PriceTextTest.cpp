// The one reading of a typed price: digits with at most one decimal separator, except that a lone separator
// between a first group of one to three digits (not starting with 0) and three digits groups thousands; with
// both "." and ",", the last one is the decimal separator and the others group thousands in threes.
// Everything else is refused with a reason, never read by dropping characters.

#include "ViewModels/PriceText.h"
#include "KestrovaApp.h"

#include <gtest/gtest.h>

using namespace Kestrova;
using KestrovaCore::Decimal;

namespace {

class PriceTextTest : public ::testing::Test
{
protected:
    void SetUp() override { KestrovaApp::installTranslations(); }
};

TEST_F(PriceTextTest, ReadsDigitsWithOneDecimalSeparatorAndThousandsInThrees)
{
    struct Case
    {
        const char *text;
        const char *amount;
    };
    const Case cases[] = {
        { "12", "12" },
        { "12.50", "12.5" },
        { "12,50", "12.5" },
        { "1.234,56", "1234.56" },
        { "1,234.56", "1234.56" },
        { "1,234,567.5", "1234567.5" },
        { "1.234.567,5", "1234567.5" },
        { "1,234.", "1234" },
        { "1,234", "1234" }, // a lone separator before three digits groups thousands
        { "1.234", "1234" },
        { "1,000", "1000" },
        { "12.345", "12345" },
        { "999,999", "999999" },
        { "0,125", "0.125" }, // a first group that starts with 0 is no thousand
        { "0.125", "0.125" },
        { ",125", "0.125" },
        { "1234,567", "1234.567" }, // a first group of four
        { "1,2345", "1.2345" }, // not three digits after it
        { "1.5", "1.5" },
        { ".5", "0.5" },
        { ",5", "0.5" },
        { "5.", "5" },
        { "0", "0" },
        { "007,10", "7.1" },
        { "999,999.99", "999999.99" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = PriceText::read(QString::fromUtf8(c.text));
        ASSERT_TRUE(read) << qPrintable(read.error());
        EXPECT_EQ(*read, Decimal::parse(c.amount));
    }
}

TEST_F(PriceTextTest, EmptyTextIsNoPrice)
{
    const auto read = PriceText::read(QString());
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->has_value());
}

TEST_F(PriceTextTest, RefusesEveryOtherTextWithItsReason)
{
    const QString negative = qtTrId("detail.inventory.negativePrice");
    struct Case
    {
        QString text;
        QString reason;
    };
    auto notAPrice = [](const QString &text) { return qtTrId("detail.inventory.notAPrice").arg(text); };
    const std::vector<Case> cases = {
        { QStringLiteral("1e3"), notAPrice(QStringLiteral("1e3")) }, // no exponents
        { QStringLiteral("1.2.3"), notAPrice(QStringLiteral("1.2.3")) }, // two decimal separators
        { QStringLiteral("1,2,3"), notAPrice(QStringLiteral("1,2,3")) },
        { QStringLiteral("1,234,567"), notAPrice(QStringLiteral("1,234,567")) }, // groups only beside a decimal one
        { QStringLiteral("1,23,456"), notAPrice(QStringLiteral("1,23,456")) },
        { QStringLiteral("1,23.4"), notAPrice(QStringLiteral("1,23.4")) }, // a group that is not three
        { QStringLiteral("1,2345.6"), notAPrice(QStringLiteral("1,2345.6")) },
        { QStringLiteral("1234,567.8"), notAPrice(QStringLiteral("1234,567.8")) }, // a first group of four
        { QStringLiteral(",234.5"), notAPrice(QStringLiteral(",234.5")) }, // a group without digits
        { QStringLiteral("1,2.3,4"), notAPrice(QStringLiteral("1,2.3,4")) },
        { QStringLiteral("1.234.5,6"), notAPrice(QStringLiteral("1.234.5,6")) },
        { QStringLiteral("."), notAPrice(QStringLiteral(".")) },
        { QStringLiteral("12a"), notAPrice(QStringLiteral("12a")) },
        { QStringLiteral("abc"), notAPrice(QStringLiteral("abc")) },
        { QStringLiteral(" 7"), notAPrice(QStringLiteral(" 7")) },
        { QStringLiteral("7 "), notAPrice(QStringLiteral("7 ")) },
        { QStringLiteral("+7"), notAPrice(QStringLiteral("+7")) },
        { QStringLiteral("\u20ac12"), notAPrice(QStringLiteral("\u20ac12")) },
        { QStringLiteral("\u0661\u0662"), notAPrice(QStringLiteral("\u0661\u0662")) }, // digits of another script
        { QStringLiteral("\u00bd"), notAPrice(QStringLiteral("\u00bd")) },
        { QStringLiteral("-"), negative },
        { QStringLiteral("-5"), negative },
        { QStringLiteral("5-"), negative },
        { QStringLiteral("12345678901234567890"),
            qtTrId("detail.inventory.priceTooLong").arg(QStringLiteral("12345678901234567890")) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto read = PriceText::read(c.text);
        ASSERT_FALSE(read) << (read && *read ? (*read)->toString() : std::string("none"));
        EXPECT_EQ(read.error(), c.reason);
    }
}

} // namespace
