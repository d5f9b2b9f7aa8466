#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

#include <optional>

namespace Kestrova {

// The one reading of a calendar date as the collector types it (the date fields of the copy editor), and the
// form in which such a field shows a date.
//
// A date is three parts, a day, a month and a year, with blanks or any of ",", ".", "/", "-" between them (or
// nothing between a month name and a number). Numbers are written in the decimal digits of any script ("١٥",
// "১৫" and "15" are one number); the invisible marks that set the writing direction (around the numbers of an
// Arabic date) are passed over, and so are the words that the locale's field form writes beside the numbers
// (the Bulgarian year mark: "15.03.2024 г."). The year always has four digits: a two-digit year is refused
// rather than put in a century the collector did not type. The month is
// - a name, long or short, in English or in the locale's language, any letter case, in any place: "15 Mar
//   2024", "01Jan1900", "March 15, 2024", "2024 mar 15" all read; the two numbers are then the day and the
//   four-digit year;
// - or a number: with the four-digit year first the order is year, month, day ("2024-03-15"); otherwise it is
//   the order of the locale's short date form ("3/15/2024" in the United States, "15.3.2024" in Germany).
// Any other text does not read: a day the month does not have ("31 Apr 2024"), a fourth part ("15th Mar
// 2024"), letters that name no month, a date before `lowest` (1 January 1900) or after 31 December 9999.
//
// Thread-safe (no state).
class DateText
{
public:
    // The lowest date a field takes; the field's "no date" sits below it.
    static QDate lowest() { return QDate(1900, 1, 1); }
    static QDate highest() { return QDate(9999, 12, 31); }

    // The locale's short numeric date with a four-digit year ("M/d/yyyy" in the United States), in the locale's
    // digits; "yyyy-MM-dd" where the short form spells the month. It reads back with read() in every locale.
    static QString fieldFormat(const QLocale &locale = QLocale());
    // The date in fieldFormat().
    static QString show(const QDate &date, const QLocale &locale = QLocale());
    // The day the text names; none when it does not read.
    static std::optional<QDate> read(const QString &text, const QLocale &locale = QLocale());
};

} // namespace Kestrova
