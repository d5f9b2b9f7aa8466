// The one reading of a typed price: digits with at most one decimal separator, except that a lone separator
// between a first group of one to three digits (not starting with 0) and three digits groups thousands; with
// both "." and ",", the last one is the decimal separator and the others group thousands in threes. Digits of
// any script read, and so does the locale's own writing of an amount (its decimal sign, group separator and
// grouping): every amount the app shows reads back in every locale. Everything else is refused with a reason,
// never read by dropping characters.

#include "ViewModels/PriceText.h"
#include "KestrovaApp.h"
#include "ViewModels/Formatters.h"

#include <gtest/gtest.h>

using namespace Kestrova;
using KestrovaCore::Decimal;

namespace {

const QLocale us(QLocale::English, QLocale::UnitedStates);
const QLocale germany(QLocale::German, QLocale::Germany);
const QLocale egypt(QLocale::Arabic, QLocale::Egypt);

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
    // clang-format off
    const Case cases[] = {
        { "12", "12" },
        { "12.50", "12.5" },
        { "12,50", "12.5" },
        { "1.234,56", "1234.56" },
        { "1,234.56", "1234.56" },
        { "1,234,567.5", "1234567.5" },
        { "1.234.567,5", "1234567.5" },
        { "1,234.", "1234" },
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
        { "\u0661\u0662", "12" }, // digits of other scripts
        { "\u0967\u0968.\u096b", "12.5" },
        { "\U0001E951,\U0001E950\U0001E955", "1.05" },
        { "12\u200f.50", "12.5" }, // an invisible direction mark
    };
    // clang-format on
    // The same in locales that write numbers with "." and "," either way round, and in one without grouping.
    for (const QLocale &locale : { QLocale::c(), us, germany }) {
        for (const Case &c : cases) {
            SCOPED_TRACE(locale.name().toStdString() + ' ' + c.text);
            const auto read = PriceText::read(QString::fromUtf8(c.text), locale);
            ASSERT_TRUE(read) << qPrintable(read.error());
            EXPECT_EQ(*read, Decimal::parse(c.amount));
        }
    }
}

// A lone "." or "," before three digits groups thousands unless it is the locale's own decimal sign: the same
// text is a thousand where it groups and a little more than one where it is the decimal sign.
TEST_F(PriceTextTest, ALoneSeparatorBeforeThreeDigitsIsTheDecimalSignWhereTheLocaleSaysSo)
{
    const QLocale egypt(QLocale::Arabic, QLocale::Egypt);
    struct Case
    {
        const char *text;
        const char *whereDotIsDecimal; // C, the United States
        const char *whereCommaIsDecimal; // Germany
        const char *whereNeitherIs; // Egypt
    };
    const Case cases[] = {
        { "1,234", "1234", "1.234", "1234" },
        { "1.234", "1.234", "1234", "1234" },
        { "1,000", "1000", "1.000", "1000" },
        { "1.000", "1.000", "1000", "1000" },
        { "12.345", "12.345", "12345", "12345" },
        { "49.999", "49.999", "49999", "49999" },
        { "999,999", "999999", "999.999", "999999" },
    };
    for (const Case &c : cases) {
        const std::pair<QLocale, const char *> expectations[] = { { QLocale::c(), c.whereDotIsDecimal },
            { us, c.whereDotIsDecimal }, { germany, c.whereCommaIsDecimal }, { egypt, c.whereNeitherIs } };
        for (const auto &[locale, amount] : expectations) {
            SCOPED_TRACE(locale.name().toStdString() + ' ' + c.text);
            const auto read = PriceText::read(QString::fromUtf8(c.text), locale);
            ASSERT_TRUE(read) << qPrintable(read.error());
            EXPECT_EQ(*read, Decimal::parse(amount));
        }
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
        { QStringLiteral("12\u066b50"), notAPrice(QStringLiteral("12\u066b50")) }, // another locale's decimal sign
        { QStringLiteral("1\u00a0234"), notAPrice(QStringLiteral("1\u00a0234")) }, // and group separator
        { QStringLiteral("\u00bd"), notAPrice(QStringLiteral("\u00bd")) },
        { QStringLiteral("-"), negative },
        { QStringLiteral("-5"), negative },
        { QStringLiteral("5-"), negative },
        { QStringLiteral("12345678901234567890"),
            qtTrId("detail.inventory.priceTooLong").arg(QStringLiteral("12345678901234567890")) },
    };
    // "1,234,567" is a whole number where the locale writes it so (the United States, below).
    for (const QLocale &locale : { QLocale::c(), germany }) {
        for (const Case &c : cases) {
            SCOPED_TRACE(locale.name().toStdString() + ' ' + c.text.toStdString());
            const auto read = PriceText::read(c.text, locale);
            ASSERT_FALSE(read) << (read && *read ? (*read)->toString() : std::string("none"));
            EXPECT_EQ(read.error(), c.reason);
        }
    }
}

// The locale's own writing of an amount: its decimal sign and group separator where they are neither "." nor ","
// (any blank where it groups with a blank), and its grouping where it is not in threes. They read in that
// locale only.
TEST_F(PriceTextTest, ReadsTheLocalesOwnWritingOfAnAmount)
{
    const QLocale france(QLocale::French, QLocale::France);
    const QLocale switzerland(QLocale::German, QLocale::Switzerland);
    const QLocale india(QLocale::English, QLocale::India);
    const QLocale spain(QLocale::Spanish, QLocale::Spain);
    const QLocale ewe(QLocale::Ewe, QLocale::Ghana);
    struct Case
    {
        const char *text;
        QLocale locale;
        const char *amount; // null: refused
    };
    const Case cases[] = {
        { "\u0661\u0662\u066b\u0665\u0660", egypt, "12.5" },
        { "\u0661\u066c\u0662\u0663\u0664\u066b\u0665\u0660", egypt, "1234.5" },
        { "\u200f\u0669\u0669\u066b\u0669\u0669", egypt, "99.99" },
        { "\u0661\u066b\u0662\u0663\u0664", egypt, "1.234" }, // the own decimal sign is never a group
        { "\u0661\u066c\u0660\u0660\u0660\u066c\u0660\u0660\u0660", egypt, "1000000" },
        { "12.50", egypt, "12.5" },
        { "\u0661\u066b\u0662\u066b\u0663", egypt, nullptr }, // two decimal signs
        { "\u0661\u066c\u0662\u0663\u066b\u0665", egypt, nullptr }, // a group of two
        { "\u0661\u0662\u066b\u0665\u0660", us, nullptr },
        { "1\u202f234,50", france, "1234.5" },
        { "1 234,50", france, "1234.5" }, // any blank
        { "1 234 567", france, "1234567" },
        { "1 234,567", france, "1234.567" }, // beside the own group separator, a decimal one
        { "1 23", france, nullptr },
        { "7 ", france, nullptr },
        { " 7", france, nullptr },
        { "1 234,50", us, nullptr },
        { "1\u2019234.50", switzerland, "1234.5" },
        { "1\u2019234", switzerland, "1234" },
        { "1\u2019234.50", us, nullptr },
        { "12,34,567.50", india, "1234567.5" }, // grouped as the locale groups
        { "1,00,000", india, "100000" },
        { "1,234,567.50", india, "1234567.5" }, // threes too
        { "12,34,567.50", us, nullptr },
        { "1,00,000", us, nullptr },
        { "1000.000,00", spain, "1000000" }, // a lone first digit goes with the next group
        { "1000.000", spain, "1000000" },
        { "1234.567", spain, "1234567" },
        { "1.000.000", spain, nullptr }, // groups only beside a decimal one, or as the locale writes them
        { "1.234.567,50", spain, "1234567.5" }, // threes too
        { "12345.678,50", spain, nullptr }, // a first group of five
        { "1000.000", germany, "1000" },
        { "1,000,000", us, "1000000" }, // a whole number as the locale writes it
        { "1.000.000", germany, "1000000" },
        { "1000,000", ewe, "1000000" },
        { "1000,000.00", ewe, "1000000" },
        { "1000,000", us, "1000" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString() + ' ' + c.text);
        const auto read = PriceText::read(QString::fromUtf8(c.text), c.locale);
        if (!c.amount) {
            EXPECT_FALSE(read) << (read && *read ? (*read)->toString() : std::string("none"));
            continue;
        }
        ASSERT_TRUE(read) << qPrintable(read.error());
        EXPECT_EQ(*read, Decimal::parse(c.amount));
    }
}

// Every locale Qt knows: the amount of a price as the lists show it (in the locale's digits, grouping and decimal
// sign, with two decimals and with none) and the text of a price field read back as the amount shown.
TEST_F(PriceTextTest, WhatTheAppShowsReadsBackInEveryLocale)
{
    const char *amounts[]
        = { "0", "0.5", "12.5", "99.99", "1234.5", "1000000", "12345678.9", "1.234", "1234.567", "0.125" };
    const QString currencies[] = { QStringLiteral("USD"), QStringLiteral("JPY") }; // two decimals, none
    const QList<QLocale> locales
        = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    ASSERT_GT(locales.size(), 100);
    QStringList failed;
    for (const QLocale &locale : locales) {
        auto readsBack = [&](const QString &shown, const Decimal &amount) {
            const auto read = PriceText::read(shown, locale);
            if (read && *read == amount)
                return true;
            failed.append(locale.name() + u' ' + shown);
            return false;
        };
        for (const char *text : amounts) {
            const Decimal amount = *Decimal::parse(text);
            const bool listed = std::all_of(std::begin(currencies), std::end(currencies), [&](const QString &code) {
                return readsBack(Formatters::formatAmount(amount, code, locale),
                    amount.rounded(Formatters::currencyFractionDigits(code)));
            });
            if (!listed || !readsBack(PriceText::show(amount), amount))
                break;
        }
    }
    EXPECT_TRUE(failed.isEmpty()) << failed.size() << " of " << locales.size()
                                  << " locales show a price that does not read back, e.g.:\n"
                                  << qPrintable(failed.mid(0, 20).join(u'\n'));
}

} // namespace
