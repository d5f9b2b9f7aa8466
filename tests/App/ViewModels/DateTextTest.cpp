// The one reading of a typed date: a day, a month (a name in English or the locale's language, or a number in
// the locale's order) and a four-digit year; anything else does not read. What a date field shows reads back
// as its date.

#include "ViewModels/DateText.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace Kestrova;

namespace {

const QLocale us(QLocale::English, QLocale::UnitedStates);
const QLocale germany(QLocale::German, QLocale::Germany);
const QLocale britain(QLocale::English, QLocale::UnitedKingdom);
const QLocale bulgaria(QLocale::Bulgarian, QLocale::Bulgaria);
const QLocale egypt(QLocale::Arabic, QLocale::Egypt);
const QLocale iran(QLocale::Persian, QLocale::Iran);

TEST(DateTextTest, ReadsADayAMonthAndAFourDigitYear)
{
    struct Case
    {
        const char *text;
        QLocale locale;
        std::optional<QDate> date;
    };
    const Case cases[] = {
        { "15 Mar 2024", us, QDate(2024, 3, 15) },
        { "01Jan1900", us, QDate(1900, 1, 1) },
        { "March 15, 2024", us, QDate(2024, 3, 15) },
        { "15-mar-2024", us, QDate(2024, 3, 15) },
        { "  2024 MAR 15 ", us, QDate(2024, 3, 15) },
        { "3/4/2024", us, QDate(2024, 3, 4) }, // the locale's order
        { "3/4/2024", britain, QDate(2024, 4, 3) },
        { "3.4.2024", germany, QDate(2024, 4, 3) },
        { "15. März 2024", germany, QDate(2024, 3, 15) }, // the locale's month names
        { "15 March 2024", germany, QDate(2024, 3, 15) }, // and English ones
        { "2024-03-04", us, QDate(2024, 3, 4) }, // a four-digit year first: year, month, day
        { "2024-03-04", germany, QDate(2024, 3, 4) },
        { "15.03.2024 г.", bulgaria, QDate(2024, 3, 15) }, // the word the locale's form writes after the year
        { "15.03.2024 Г", bulgaria, QDate(2024, 3, 15) },
        { "15.03.2024", bulgaria, QDate(2024, 3, 15) },
        { "15.03.2024 г.", germany, std::nullopt }, // a word of another locale's form
        { "١٥/٣/٢٠٢٤", egypt, QDate(2024, 3, 15) }, // digits of other scripts
        { "15/3/2024", egypt, QDate(2024, 3, 15) },
        { "۲۰۲۴/۳/۱۵", iran, QDate(2024, 3, 15) },
        { "2024-۰۳-15", us, QDate(2024, 3, 15) },
        { "29 Feb 2024", us, QDate(2024, 2, 29) },
        { "31 Dec 9999", us, QDate(9999, 12, 31) },
        { "29 Feb 2023", us, std::nullopt }, // a day the month does not have
        { "13/1/2024", us, std::nullopt },
        { "3/4/24", us, std::nullopt }, // a two-digit year
        { "15 Mar 24", us, std::nullopt },
        { "31 Dec 1899", us, std::nullopt }, // before the lowest date
        { "15th Mar 2024", us, std::nullopt }, // a fourth part
        { "15 Mar 2024 10:00", us, std::nullopt },
        { "Mar Apr 2024", us, std::nullopt }, // two names
        { "15 Marz 2024", us, std::nullopt }, // no month
        { "20240315", us, std::nullopt },
        { "2024-003-15", us, std::nullopt },
        { "", us, std::nullopt },
        { "No Date", us, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + c.locale.name().toStdString());
        EXPECT_EQ(DateText::read(QString::fromUtf8(c.text), c.locale), c.date);
    }
}

TEST(DateTextTest, WhatAFieldShowsReadsBackAsItsDate)
{
    for (const QLocale &locale : { us, germany, britain, QLocale(QLocale::Japanese, QLocale::Japan) })
        for (const QDate &date : { QDate(1900, 1, 1), QDate(2024, 3, 4), QDate(2031, 12, 31) }) {
            SCOPED_TRACE(locale.name().toStdString() + " " + date.toString(Qt::ISODate).toStdString());
            const QString shown = DateText::show(date, locale);
            EXPECT_TRUE(shown.contains(QString::number(date.year()))) << "four-digit year: " << qPrintable(shown);
            EXPECT_EQ(DateText::read(shown, locale), date);
        }
}

// Every locale Qt knows (digits of other scripts, right-to-left marks, words beside the year), dates over two
// centuries: a stride of 97 days meets every day of the month and every month, with one and two digits, and
// the leap days and the ends of the range are added.
TEST(DateTextTest, WhatAFieldShowsReadsBackInEveryLocale)
{
    std::vector<QDate> dates = { QDate(1900, 1, 1), QDate(1904, 2, 29), QDate(2000, 2, 29), QDate(2024, 2, 29),
        QDate(2096, 2, 29), QDate(2100, 12, 31) };
    for (QDate date(1900, 1, 1); date.year() <= 2100; date = date.addDays(97))
        dates.push_back(date);
    const QList<QLocale> locales
        = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    ASSERT_GT(locales.size(), 100);
    QStringList failed;
    for (const QLocale &locale : locales) {
        for (const QDate &date : dates) {
            const QString shown = DateText::show(date, locale);
            if (DateText::read(shown, locale) != date) {
                failed.append(locale.name() + u' ' + shown);
                break;
            }
        }
    }
    EXPECT_TRUE(failed.isEmpty()) << failed.size() << " of " << locales.size()
                                  << " locales show a date that does not read back, e.g.:\n"
                                  << qPrintable(failed.mid(0, 20).join(u'\n'));
}

} // namespace
