#pragma once

#include <KestrovaCore/Decimal.h>

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

// The display formatters every view shares, so that prices, dates and sizes read the same everywhere.
// "N/A" and "Unknown" are fixed English texts. Numbers, symbols placement, grouping and month names follow
// the given locale (the current one by default); relative dates and byte counts are small English
// formatters of our own.
//
// Pure functions over immutable tables: safe from any thread.
namespace Kestrova {
class BrickSet;
}

namespace Kestrova::Formatters {

// The ten currencies the application offers, in this order: USD, EUR, GBP, CAD, AUD, JPY, CHF, SEK,
// DKK, NOK.
const QStringList &supportedCurrencyCodes();
// The number of fraction digits a currency is shown with: 0 for JPY, 2 for every other code.
int currencyFractionDigits(const QString &code);
// The symbol shown for a currency: the locale's own symbol when the code is the locale's currency, else
// the table's symbol ("$", "€", "£", "CA$", "A$", "¥", "CHF", "SEK", "DKK", "NOK"); an unknown code shows
// as itself.
QString currencySymbol(const QString &code, const QLocale &locale = QLocale());

// The money text of an optional amount: "N/A" when absent; otherwise the amount rounded (half away from
// zero) to the currency's fraction digits with the locale's grouping, decimal point and symbol placement.
// A negative amount takes the locale's minus sign in front ("-$3.00"); a code outside the table is kept
// apart from the digits ("XYZ 5.00"). No code means "USD". The decimal digits are exact (never via binary floating
// point).
QString formatPrice(const std::optional<KestrovaCore::Decimal> &value, const std::optional<QString> &currencyCode = {},
    const QLocale &locale = QLocale());
// The amount as formatPrice shows it, without the currency and the sign: the magnitude rounded to the
// currency's fraction digits in the locale's digits, grouping and decimal sign ("1,234.50" in US English,
// "١٬٢٣٤٫٥٠" in Egyptian Arabic). No code means "USD".
QString formatAmount(const KestrovaCore::Decimal &value, const std::optional<QString> &currencyCode = {},
    const QLocale &locale = QLocale());

// Dates are instants; they are shown as the calendar day in the local time zone, without a time.
// Medium style: abbreviated month name ("Jan 5, 2024" in US English).
QString mediumDate(const QDateTime &date, const QLocale &locale = QLocale());
// Short style: the locale's short numeric date ("1/5/24" in US English).
QString shortDate(const QDateTime &date, const QLocale &locale = QLocale());
// The medium date, or "Unknown" when absent or invalid.
QString formatDate(const std::optional<QDateTime> &date, const QLocale &locale = QLocale());

// The date relative to `now` in abbreviated English units: "3 days ago", "in 1 min.", "2 hr. ago",
// "1 wk. ago", "4 mo. ago", "1 yr. ago", "in 0 sec.". The largest calendar unit with a non-zero count is
// used, the count truncated toward zero.
QString relativeDate(const QDateTime &date, const QDateTime &now);
// The time from `date` to `now` alone, in the same abbreviated style ("3 min."), for a text that names the
// direction itself (a date ahead of `now` gives the time to it).
QString timeSince(const QDateTime &date, const QDateTime &now);
// The relative date against the current moment (taken at the call), or "Unknown" when absent or invalid.
QString formatRelativeDate(const std::optional<QDateTime> &date);

// A byte count in megabytes or gigabytes, decimal units (1 MB = 1,000,000 bytes): MB with one fraction
// digit below 1 GB, GB with two above; trailing zeros dropped ("0 MB", "0.4 MB", "12.3 MB", "2.35 GB").
// Only an empty count reads "0 MB": a count too small for a tenth of a megabyte reads "0.1 MB".
QString byteCount(qint64 bytes, const QLocale &locale = QLocale());

// The display name of an owned copy, shown alike by its tile, the tables, the trash, its detail and its
// checklist: its catalog set's name, else the set's number, else the fixed English text "Unknown Set" when
// the copy (or its catalog set) is absent. It reads the copy: call it on the thread of the copy's context.
QString copyDisplayName(const BrickSet *copy);
// The same from values read without the copy: whether it has a catalog set, that set's name and number.
QString copyDisplayName(bool hasCatalogSet, const std::optional<QString> &name, const QString &setNumber);

} // namespace Kestrova::Formatters
