/*
 * Prices, dates, relative times, byte counts and copy names are turned into display text here.
 * Prices are rounded exactly as Decimal, their magnitude is written in the locale's digits, and
 * the result is placed into the locale's currency pattern. The ten-row currency table supplies
 * each code's fraction digits and fallback symbol. Dates become the local calendar day. Relative
 * times are split into whole months, then days, then seconds. The only shared state is the
 * constant table and function-local statics built once on first use.
 */
#include "Formatters.h"

#include "Models/BrickSet.h"
#include "Models/CatalogSet.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <array>

namespace Kestrova::Formatters {

namespace {

using KestrovaCore::Decimal;

struct CurrencyInfo
{
    const char *code;
    const char *symbol; // as US English writes it
    int fractionDigits;
};

// The row order is the order of supportedCurrencyCodes(). JPY is the only row with zero fraction
// digits.
constexpr std::array<CurrencyInfo, 10> kCurrencies { {
    { "USD", "$", 2 },
    { "EUR", "\u20ac", 2 },
    { "GBP", "\u00a3", 2 },
    { "CAD", "CA$", 2 },
    { "AUD", "A$", 2 },
    { "JPY", "\u00a5", 0 },
    { "CHF", "CHF", 2 },
    { "SEK", "SEK", 2 },
    { "DKK", "DKK", 2 },
    { "NOK", "NOK", 2 },
} };

// Exact, case-sensitive match: "usd" finds nothing, and callers then use 2 fraction digits and the
// code itself as the symbol.
const CurrencyInfo *findCurrency(const QString &code)
{
    for (const CurrencyInfo &info : kCurrencies)
        if (code == QLatin1String(info.code))
            return &info;
    return nullptr;
}

// The digits of a non-negative decimal in the locale's writing: grouped integer part, the locale's
// decimal point, the fraction padded with zeros to at least minFraction digits.
QString localizedDigits(const Decimal &value, int minFraction, const QLocale &locale)
{
    // Example with minFraction 2 in US English: 1234.5 splits into "1234" and "5", the fraction is
    // padded to "50", and the result is "1,234.50".
    const QString plain = QString::fromStdString(value.toString());
    const qsizetype point = plain.indexOf(QLatin1Char('.'));
    const QString integerPart = point < 0 ? plain : plain.left(point);
    QString fraction = point < 0 ? QString() : plain.mid(point + 1);
    while (fraction.size() < minFraction)
        fraction.append(QLatin1Char('0'));

    // The value must be non-negative for this to parse: callers pass the magnitude and place the
    // sign themselves.
    QString text = locale.toString(integerPart.toULongLong());
    if (!fraction.isEmpty()) {
        text += locale.decimalPoint();
        // Each fraction digit is written separately so it takes the locale's digit forms but gets
        // no grouping.
        for (const QChar digit : fraction)
            text += locale.toString(digit.digitValue());
    }
    return text;
}

// The locale's currency pattern with the amount and symbol put in: the locale formats a sentinel amount
// of 1 with a sentinel symbol, and both are replaced, so that symbol placement and spacing follow the
// locale while the digits stay exact. A negative amount is the locale's minus sign before the positive
// text ("-$3.00"), never the accounting form "($3.00)". A symbol that is a bare currency code is kept
// apart from the digits by a blank ("XYZ 5.00").
QString placeInCurrencyPattern(
    const QString &digits, bool negative, const QString &symbol, bool separateSymbol, const QLocale &locale)
{
    static const QString sentinel = QStringLiteral("\uE000");
    // Precision 0 makes the amount a bare "1", so the locale's own "1" can be found below.
    QString pattern = locale.toCurrencyString(1.0, sentinel, 0);
    const QString one = locale.toString(1);
    const QString sign = negative ? locale.negativeSign() : QString();
    const qsizetype at = pattern.indexOf(one);
    // The locale's pattern does not show its own "1", so sign, symbol and digits are joined
    // directly.
    if (at < 0)
        return sign + symbol + (separateSymbol ? QStringLiteral(" ") : QString()) + digits;
    if (separateSymbol) {
        // A blank is added only where the symbol directly touches the amount. If the locale
        // already spaces them, neither replace matches.
        pattern.replace(sentinel + one, sentinel + u' ' + one);
        pattern.replace(one + sentinel, one + u' ' + sentinel);
    }
    // The position is searched again because inserting the blank may have moved the "1".
    pattern.replace(pattern.indexOf(one), one.size(), digits);
    pattern.replace(sentinel, symbol);
    return sign + pattern;
}

QString codeOrDollar(const std::optional<QString> &currencyCode)
{
    // An empty code is treated like no code.
    return currencyCode && !currencyCode->isEmpty() ? *currencyCode : QStringLiteral("USD");
}

QString mediumDateFormat(const QLocale &locale)
{
    // Removes the weekday and the punctuation around it. US English "dddd, MMMM d, yyyy" becomes
    // "MMM d, yyyy", giving "Jan 5, 2024".
    static const QRegularExpression weekday(QStringLiteral("\\s*,?\\s*dddd[,.]?\\s*"));
    QString format = locale.dateFormat(QLocale::LongFormat);
    format.replace(weekday, QStringLiteral(" "));
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return format.trimmed();
}

QDate localDay(const QDateTime &date)
{
    // Near midnight UTC, the local day can differ from the UTC day.
    return date.toLocalTime().date();
}

QString unitText(qint64 count, const char *abbreviation)
{
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(abbreviation));
}

QString dayText(qint64 count)
{
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? QStringLiteral("day") : QStringLiteral("days"));
}

} // namespace

const QStringList &supportedCurrencyCodes()
{
    static const QStringList codes = [] {
        QStringList list;
        for (const CurrencyInfo &info : kCurrencies)
            list.append(QLatin1String(info.code));
        return list;
    }();
    return codes;
}

int currencyFractionDigits(const QString &code)
{
    const CurrencyInfo *info = findCurrency(code);
    return info ? info->fractionDigits : 2;
}

QString currencySymbol(const QString &code, const QLocale &locale)
{
    // The locale's own symbol wins only for its own currency: US English with "USD" gives the
    // locale's "$".
    if (locale.currencySymbol(QLocale::CurrencyIsoCode) == code) {
        const QString own = locale.currencySymbol(QLocale::CurrencySymbol);
        if (!own.isEmpty())
            return own;
    }
    const CurrencyInfo *info = findCurrency(code);
    return info ? QString::fromUtf8(info->symbol) : code;
}

QString formatPrice(
    const std::optional<Decimal> &value, const std::optional<QString> &currencyCode, const QLocale &locale)
{
    if (!value)
        return QStringLiteral("N/A");
    const QString code = codeOrDollar(currencyCode);
    // The sign is taken after rounding, so -0.004 USD rounds to zero and shows with no minus sign.
    const bool negative = value->rounded(currencyFractionDigits(code)).isNegative();
    const QString symbol = currencySymbol(code, locale);
    // An unknown code stands as itself: it is separated from the amount.
    const bool bareCode = !findCurrency(code) && symbol == code;
    return placeInCurrencyPattern(formatAmount(*value, code, locale), negative, symbol, bareCode, locale);
}

QString formatAmount(const Decimal &value, const std::optional<QString> &currencyCode, const QLocale &locale)
{
    const int digits = currencyFractionDigits(codeOrDollar(currencyCode));
    const Decimal rounded = value.rounded(digits);
    // Only the magnitude goes to localizedDigits, which needs a non-negative value.
    return localizedDigits(rounded.isNegative() ? rounded.negated() : rounded, digits, locale);
}

QString mediumDate(const QDateTime &date, const QLocale &locale)
{
    return locale.toString(localDay(date), mediumDateFormat(locale));
}

QString shortDate(const QDateTime &date, const QLocale &locale)
{
    return locale.toString(localDay(date), QLocale::ShortFormat);
}

QString formatDate(const std::optional<QDateTime> &date, const QLocale &locale)
{
    if (!date || !date->isValid())
        return QStringLiteral("Unknown");
    return mediumDate(*date, locale);
}

namespace {

// The time between two instants in the abbreviated style ("3 min."), and whether `date` is not before `now`.
std::pair<QString, bool> timeBetween(const QDateTime &date, const QDateTime &now)
{
    // Both instants are put in now's zone so the calendar arithmetic below uses one zone.
    const QDateTime other = date.toTimeZone(now.timeZone());
    const bool future = now <= other;
    const QDateTime from = future ? now : other;
    const QDateTime to = future ? other : now;

    // Whole calendar months first, then whole days, then the time left.
    qint64 months = (to.date().year() - from.date().year()) * 12 + (to.date().month() - from.date().month());
    // The month-number difference can overshoot by one. From 31 Jan to 1 Mar 2024 the guess is 2,
    // but 31 Jan plus 2 months passes 1 Mar, so it becomes 1 month, then 1 day, shown as "1 mo.".
    while (months > 0 && from.addMonths(int(months)) > to)
        --months;
    const QDateTime afterMonths = from.addMonths(int(months));
    qint64 days = afterMonths.date().daysTo(to.date());
    // Steps back one day when to's time of day is earlier than from's.
    while (days > 0 && afterMonths.addDays(days) > to)
        --days;
    const qint64 seconds = afterMonths.addDays(days).secsTo(to);

    // Only the largest nonzero unit is shown. Weeks come from days and years from months, each
    // truncated: 13 days gives "1 wk.".
    QString amount;
    if (months >= 12)
        amount = unitText(months / 12, "yr.");
    else if (months > 0)
        amount = unitText(months, "mo.");
    else if (days >= 7)
        amount = unitText(days / 7, "wk.");
    else if (days > 0)
        amount = dayText(days);
    else if (seconds >= 3600)
        amount = unitText(seconds / 3600, "hr.");
    else if (seconds >= 60)
        amount = unitText(seconds / 60, "min.");
    else
        amount = unitText(seconds, "sec.");
    return { amount, future };
}

} // namespace

QString relativeDate(const QDateTime &date, const QDateTime &now)
{
    const auto [amount, future] = timeBetween(date, now);
    return future ? QStringLiteral("in ") + amount : amount + QStringLiteral(" ago");
}

QString timeSince(const QDateTime &date, const QDateTime &now)
{
    return timeBetween(date, now).first;
}

QString formatRelativeDate(const std::optional<QDateTime> &date)
{
    if (!date || !date->isValid())
        return QStringLiteral("Unknown");
    return relativeDate(*date, QDateTime::currentDateTime());
}

QString byteCount(qint64 bytes, const QLocale &locale)
{
    // A negative count reads as empty, giving "0 MB".
    const qint64 count = bytes < 0 ? 0 : bytes;
    // The smallest step shown, for a count that would round to nothing.
    const Decimal tenth = *Decimal::fromParts(1, 1);
    // Examples: 49,999 bytes round to 0.0 MB and are raised to "0.1 MB"; 12,345,678 bytes give
    // "12.3 MB".
    const Decimal megabytes = count > 0 ? std::max(Decimal::fromParts(count, 6)->rounded(1), tenth) : Decimal(0);
    // The test uses the rounded megabytes, so 999,950,000 bytes round to 1000.0 and are shown in
    // GB.
    if (megabytes < Decimal(1000))
        return localizedDigits(megabytes, 0, locale) + QStringLiteral(" MB");
    const Decimal gigabytes = Decimal::fromParts(count, 9)->rounded(2);
    return localizedDigits(gigabytes, 0, locale) + QStringLiteral(" GB");
}

QString copyDisplayName(const BrickSet *copy)
{
    // A null copy and a copy without a catalog set both give "Unknown Set".
    const CatalogSet *set = copy ? copy->catalogSet() : nullptr;
    return set ? copyDisplayName(true, set->name(), set->setNumber()) : copyDisplayName(false, std::nullopt, QString());
}

QString copyDisplayName(bool hasCatalogSet, const std::optional<QString> &name, const QString &setNumber)
{
    if (!hasCatalogSet)
        return QStringLiteral("Unknown Set");
    // A set without a name is shown by its set number.
    return name.value_or(setNumber);
}

} // namespace Kestrova::Formatters
