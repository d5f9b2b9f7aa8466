#include "PriceText.h"

#include <QStringList>

#include <algorithm>

namespace Kestrova {

using KestrovaCore::Decimal;
using KestrovaCore::unexpected;

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isSeparator(QChar c)
{
    return c == u'.' || c == u',';
}

// A lone separator that groups thousands: one to three digits, not starting with 0, then exactly three.
bool isLoneThousands(const QString &text, qsizetype separatorAt)
{
    return separatorAt >= 1 && separatorAt <= 3 && text.at(0) != u'0' && text.size() - separatorAt - 1 == 3
        && text.count(u'.') + text.count(u',') == 1;
}

QString notAPriceText(const QString &text)
{
    //% "\"%1\" is not a price: use digits, one decimal separator and groups of three (12,50 or 1,234.50)."
    return qtTrId("detail.inventory.notAPrice").arg(text);
}

} // namespace

KestrovaCore::Expected<std::optional<Decimal>, QString> PriceText::read(const QString &text)
{
    if (text.isEmpty())
        return std::optional<Decimal>();
    if (text.contains(u'-'))
        //% "Prices cannot be negative: remove the \"-\"."
        return unexpected(qtTrId("detail.inventory.negativePrice"));
    if (!std::all_of(text.begin(), text.end(), [](QChar c) { return isDigit(c) || isSeparator(c); }))
        return unexpected(notAPriceText(text));

    // The last separator is the decimal one, unless it stands alone before a group of three; every
    // separator before it groups thousands.
    const qsizetype decimalAt = std::max(text.lastIndexOf(u'.'), text.lastIndexOf(u','));
    QString integerPart = text;
    QString fraction;
    if (decimalAt >= 0 && isLoneThousands(text, decimalAt)) {
        integerPart = text.left(decimalAt) + text.mid(decimalAt + 1);
    } else if (decimalAt >= 0) {
        integerPart = text.left(decimalAt);
        fraction = text.mid(decimalAt + 1);
        if (integerPart.contains(text.at(decimalAt)))
            return unexpected(notAPriceText(text)); // two decimal separators
        const QChar grouping = text.at(decimalAt) == u'.' ? u',' : u'.';
        if (integerPart.contains(grouping)) {
            const QStringList groups = integerPart.split(grouping);
            const bool threes
                = std::all_of(groups.begin() + 1, groups.end(), [](const QString &group) { return group.size() == 3; });
            if (groups.front().isEmpty() || groups.front().size() > 3 || !threes)
                return unexpected(notAPriceText(text));
            integerPart = groups.join(QString());
        }
    }
    if (integerPart.isEmpty() && fraction.isEmpty())
        return unexpected(notAPriceText(text));
    const QString plain = (integerPart.isEmpty() ? QStringLiteral("0") : integerPart) + u'.' + fraction;
    const auto amount = Decimal::parse(plain.toStdString());
    if (!amount)
        //% "The price %1 has more digits than can be stored."
        return unexpected(qtTrId("detail.inventory.priceTooLong").arg(text));
    return std::optional<Decimal>(*amount);
}

} // namespace Kestrova
