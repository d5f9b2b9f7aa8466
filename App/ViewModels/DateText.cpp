#include "DateText.h"

#include "ScriptDigits.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <utility>

namespace Kestrova {

namespace {

bool isPartSeparator(char32_t c)
{
    return QChar::isSpace(c) || c == u',' || c == u'.' || c == u'/' || c == u'-';
}

// The text's runs of digits and runs of letters, in order; none when it holds anything else. A digit of any
// script ("٥", "৩", "𞥕") stands in its run as the ASCII digit of its value; the invisible marks that set the
// writing direction (the right-to-left mark of the Arabic dates) are passed over.
std::optional<QStringList> partsOf(const QString &text)
{
    QStringList parts;
    QString part;
    bool inNumber = false;
    auto endPart = [&] {
        if (!part.isEmpty())
            parts.append(std::exchange(part, QString()));
    };
    for (const char32_t c : ScriptDigits::plain(text).toUcs4()) {
        const bool digit = QChar::isDigit(c);
        if (!digit && !QChar::isLetter(c)) {
            if (!isPartSeparator(c))
                return std::nullopt;
            endPart();
            continue;
        }
        if (!part.isEmpty() && inNumber != digit)
            endPart();
        inNumber = digit;
        part.append(QChar::fromUcs4(c));
    }
    endPart();
    return parts;
}

bool isNumber(const QString &part)
{
    return !part.isEmpty() && part.front().isDigit();
}

// The words that a date format quotes beside its numbers (the Bulgarian year mark "г."), case-folded.
QStringList quotedWordsOf(const QString &format)
{
    QStringList words;
    const QStringList pieces = format.split(u'\'');
    for (qsizetype i = 1; i < pieces.size(); i += 2) // between a pair of quotes
        if (const auto parts = partsOf(pieces[i]))
            for (const QString &part : *parts)
                if (!isNumber(part))
                    words.append(part.toCaseFolded());
    return words;
}

// The month a name stands for (1 to 12), in the locale's language or in English.
std::optional<int> monthNamed(const QString &name, const QLocale &locale)
{
    const QString wanted = name.toCaseFolded();
    for (const QLocale &language : { locale, QLocale::c() })
        for (int month = 1; month <= 12; ++month)
            for (const QString &known :
                { language.monthName(month, QLocale::LongFormat), language.monthName(month, QLocale::ShortFormat),
                    language.standaloneMonthName(month, QLocale::LongFormat),
                    language.standaloneMonthName(month, QLocale::ShortFormat) }) {
                QString plain = known.toCaseFolded();
                plain.remove(u'.');
                if (plain == wanted)
                    return month;
            }
    return std::nullopt;
}

// Where the day, the month and the year stand in the locale's short date form.
std::array<char, 3> numericOrder(const QLocale &locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    std::array<std::pair<qsizetype, char>, 3> at
        = { { { format.indexOf(u'd'), 'd' }, { format.indexOf(u'M'), 'M' }, { format.indexOf(u'y'), 'y' } } };
    if (at[0].first < 0 || at[1].first < 0 || at[2].first < 0)
        return { 'y', 'M', 'd' };
    std::sort(at.begin(), at.end());
    return { at[0].second, at[1].second, at[2].second };
}

std::optional<QDate> dateOf(const QString &year, int month, const QString &day)
{
    if (year.size() != 4 || day.size() > 2)
        return std::nullopt;
    const QDate date(year.toInt(), month, day.toInt());
    if (!date.isValid() || date < DateText::lowest() || date > DateText::highest())
        return std::nullopt;
    return date;
}

} // namespace

QString DateText::fieldFormat(const QLocale &locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (format.contains(QLatin1String("MMM")))
        return QStringLiteral("yyyy-MM-dd");
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

QString DateText::show(const QDate &date, const QLocale &locale)
{
    return locale.toString(date, fieldFormat(locale));
}

std::optional<QDate> DateText::read(const QString &text, const QLocale &locale)
{
    auto parts = partsOf(text);
    if (!parts)
        return std::nullopt;
    const QStringList formatWords = quotedWordsOf(fieldFormat(locale));
    parts->removeIf([&](const QString &part) { return !isNumber(part) && formatWords.contains(part.toCaseFolded()); });
    if (parts->size() != 3)
        return std::nullopt;
    const QStringList &p = *parts;
    QStringList numbers;
    std::optional<int> namedMonth;
    for (const QString &part : p) {
        if (isNumber(part)) {
            numbers.append(part);
        } else if (namedMonth) {
            return std::nullopt; // two names
        } else if (!(namedMonth = monthNamed(part, locale))) {
            return std::nullopt;
        }
    }
    if (namedMonth) {
        // The four-digit number is the year, the other the day.
        if (numbers[0].size() == 4 && numbers[1].size() != 4)
            return dateOf(numbers[0], *namedMonth, numbers[1]);
        return dateOf(numbers[1], *namedMonth, numbers[0]);
    }
    if (p[0].size() == 4)
        return p[1].size() <= 2 ? dateOf(p[0], p[1].toInt(), p[2]) : std::nullopt;
    QString day;
    QString month;
    QString year;
    const std::array<char, 3> order = numericOrder(locale);
    for (int i = 0; i < 3; ++i)
        (order[i] == 'd' ? day : order[i] == 'M' ? month : year) = p[i];
    if (month.size() > 2)
        return std::nullopt;
    return dateOf(year, month.toInt(), day);
}

} // namespace Kestrova
