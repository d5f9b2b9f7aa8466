#include "PriceText.h"

#include "ScriptDigits.h"

#include <QList>

#include <algorithm>
#include <iterator>

namespace Kestrova {

using KestrovaCore::Decimal;
using KestrovaCore::unexpected;

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// What a character between the digits of a typed price is: "." or ",", or the locale's own decimal sign or group
// separator where it is neither.
enum class Mark { none, dot, comma, ownDecimal, ownGroup };

// The marks of the prices typed in a locale.
class Marks
{
public:
    explicit Marks(const QLocale &locale)
        : m_decimal(single(locale.decimalPoint()))
        , m_group(single(locale.groupSeparator()))
        , m_locale(locale)
    {
    }

    Mark of(QChar c) const
    {
        if (c == u'.')
            return Mark::dot;
        if (c == u',')
            return Mark::comma;
        if (m_decimal && c == *m_decimal)
            return Mark::ownDecimal;
        if (m_group && (c == *m_group || (m_group->isSpace() && c.category() == QChar::Separator_Space)))
            return Mark::ownGroup;
        return Mark::none;
    }

    // The mark the locale groups digits with.
    Mark group() const { return m_group ? of(*m_group) : Mark::none; }
    // Whether the character is the locale's own decimal sign ("." or "," included).
    bool isOwnDecimal(QChar c) const { return m_decimal && c == *m_decimal; }

    const QLocale &locale() const { return m_locale; }

private:
    // The locale's sign as one character, its direction marks left out; none when it is not one.
    static std::optional<QChar> single(const QString &sign)
    {
        const QString plain = ScriptDigits::plain(sign);
        return plain.size() == 1 ? std::optional<QChar>(plain.front()) : std::nullopt;
    }

    std::optional<QChar> m_decimal;
    std::optional<QChar> m_group;
    QLocale m_locale;
};

bool isDotOrComma(Mark mark)
{
    return mark == Mark::dot || mark == Mark::comma;
}

// The numbers of digits between the marks of a text of digits and marks, in order.
QList<qsizetype> groupSizes(const QString &text)
{
    QList<qsizetype> sizes { 0 };
    for (const QChar c : text) {
        if (isDigit(c))
            ++sizes.back();
        else
            sizes.append(0);
    }
    return sizes;
}

QString digitsOf(const QString &text)
{
    QString digits;
    std::copy_if(text.begin(), text.end(), std::back_inserter(digits), isDigit);
    return digits;
}

// Groups of three: a first group of one to three digits, then groups of exactly three.
bool inThrees(const QList<qsizetype> &sizes)
{
    return sizes.front() >= 1 && sizes.front() <= 3
        && std::all_of(sizes.begin() + 1, sizes.end(), [](qsizetype size) { return size == 3; });
}

// Whether the digits of the text are grouped as the locale groups them when it writes them as a whole number.
bool inLocaleGroups(const QString &text, const QLocale &locale)
{
    bool fits = false;
    const qulonglong number = digitsOf(text).toULongLong(&fits);
    return fits && groupSizes(ScriptDigits::plain(locale.toString(number))) == groupSizes(text);
}

// Whether the text is only digits and the locale's group separator, as the locale writes that whole number.
bool isLocaleWholeNumber(const QString &text, const Marks &marks)
{
    return std::all_of(text.begin(), text.end(), [&](QChar c) { return isDigit(c) || marks.of(c) == marks.group(); })
        && inLocaleGroups(text, marks.locale());
}

// A lone "." or "," that groups thousands: one to three digits, not starting with 0, then exactly three.
bool isLoneThousands(const QString &text, qsizetype separatorAt)
{
    return separatorAt >= 1 && separatorAt <= 3 && text.at(0) != u'0' && text.size() - separatorAt - 1 == 3
        && text.count(u'.') + text.count(u',') == 1;
}

// Where the decimal separator of a text of digits and marks stands; -1 when it has none. It is the locale's own
// decimal sign (the last one, should there be two); else none in the locale's writing of a whole number; else the
// last "." or ",", unless it stands alone before a group of three where the locale's own group separator is absent
// and it is not the locale's decimal sign ("12.345" is twelve and a bit where "." is the decimal sign).
qsizetype decimalSeparatorAt(const QString &text, const Marks &marks)
{
    qsizetype lastDotOrComma = -1;
    qsizetype lastOwnDecimal = -1;
    bool ownGroup = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const Mark mark = marks.of(text.at(i));
        if (isDotOrComma(mark))
            lastDotOrComma = i;
        else if (mark == Mark::ownDecimal)
            lastOwnDecimal = i;
        else if (mark == Mark::ownGroup)
            ownGroup = true;
    }
    if (lastOwnDecimal >= 0)
        return lastOwnDecimal;
    if (lastDotOrComma < 0 || isLocaleWholeNumber(text, marks))
        return -1;
    const bool groupsThousands
        = !ownGroup && !marks.isOwnDecimal(text.at(lastDotOrComma)) && isLoneThousands(text, lastDotOrComma);
    return groupsThousands ? -1 : lastDotOrComma;
}

// The digits of the part before the decimal separator; none when its groups do not hold: the marks between them
// are all of one kind, not the decimal separator's, and the groups are threes or as the locale groups the digits.
std::optional<QString> integerDigits(const QString &integerPart, Mark decimal, const Marks &marks)
{
    Mark grouping = Mark::none;
    for (const QChar c : integerPart) {
        if (isDigit(c))
            continue;
        const Mark mark = marks.of(c);
        if (mark == decimal || (grouping != Mark::none && mark != grouping))
            return std::nullopt;
        grouping = mark;
    }
    if (grouping != Mark::none && !inThrees(groupSizes(integerPart))
        && !(grouping == marks.group() && inLocaleGroups(integerPart, marks.locale())))
        return std::nullopt;
    return digitsOf(integerPart);
}

QString notAPriceText(const QString &text)
{
    //% "\"%1\" is not a price: use digits, one decimal separator and groups of three (12,50 or 1,234.50)."
    return qtTrId("detail.inventory.notAPrice").arg(text);
}

} // namespace

QString PriceText::show(const Decimal &amount)
{
    QString text = QString::fromStdString(amount.toString());
    const qsizetype point = text.indexOf(u'.');
    if (point >= 0 && text.size() - point - 1 == 3)
        text += u'0';
    return text;
}

KestrovaCore::Expected<std::optional<Decimal>, QString> PriceText::read(const QString &text, const QLocale &locale)
{
    if (text.isEmpty())
        return std::optional<Decimal>();
    if (text.contains(u'-'))
        //% "Prices cannot be negative: remove the \"-\"."
        return unexpected(qtTrId("detail.inventory.negativePrice"));
    const Marks marks(locale);
    const QString plain = ScriptDigits::plain(text);
    if (!std::all_of(plain.begin(), plain.end(), [&](QChar c) { return isDigit(c) || marks.of(c) != Mark::none; }))
        return unexpected(notAPriceText(text));

    const qsizetype decimalAt = decimalSeparatorAt(plain, marks);
    const QString fraction = decimalAt < 0 ? QString() : plain.mid(decimalAt + 1);
    const std::optional<QString> integerPart = decimalAt < 0
        ? integerDigits(plain, Mark::none, marks)
        : integerDigits(plain.left(decimalAt), marks.of(plain.at(decimalAt)), marks);
    if (!integerPart || !std::all_of(fraction.begin(), fraction.end(), isDigit)
        || (integerPart->isEmpty() && fraction.isEmpty()))
        return unexpected(notAPriceText(text));
    const QString exact = (integerPart->isEmpty() ? QStringLiteral("0") : *integerPart) + u'.' + fraction;
    const auto amount = Decimal::parse(exact.toStdString());
    if (!amount)
        //% "The price %1 has more digits than can be stored."
        return unexpected(qtTrId("detail.inventory.priceTooLong").arg(text));
    return std::optional<Decimal>(*amount);
}

} // namespace Kestrova
