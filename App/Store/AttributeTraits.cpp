/*
 * Implements the out-of-line conversions between attribute values and StoredValue. The writers
 * store absence (an invalid date, the null UUID) as a null value and store a decimal as its text.
 * The readers accept only the matching stored alternative, except that integers and dates also
 * take a real through storedToInteger().
 */
#include "AttributeTraits.h"

#include <limits>

namespace Kestrova {

StoredValue toStoredValue(const QString &value)
{
    // A null QString is still a present (empty) text: absence is spelled std::nullopt.
    return value.isNull() ? QStringLiteral("") : value;
}

StoredValue toStoredValue(qint64 value)
{
    return value;
}

StoredValue toStoredValue(bool value)
{
    // Booleans are kept as the integers 1 and 0, and any nonzero stored integer reads back as
    // true.
    return qint64(value ? 1 : 0);
}

StoredValue toStoredValue(const QDateTime &value)
{
    if (!value.isValid())
        return {};
    return value.toMSecsSinceEpoch();
}

StoredValue toStoredValue(const KestrovaCore::Decimal &value)
{
    return QString::fromStdString(value.toString());
}

StoredValue toStoredValue(const QUuid &value)
{
    if (value.isNull())
        return {};
    return value.toString(QUuid::WithoutBraces);
}

std::optional<qint64> storedToInteger(const StoredValue &v)
{
    if (const auto *n = std::get_if<qint64>(&v))
        return *n;
    if (const auto *r = std::get_if<double>(&v)) {
        // A NaN is the only value unequal to itself, and it reads as 0. Otherwise the value
        // truncates: 3.9 gives 3 and -3.9 gives -3, while 1e19 is past the upper bound and gives
        // the maximum.
        if (*r != *r)
            return 0;
        if (*r >= 9223372036854775807.0)
            return std::numeric_limits<qint64>::max();
        if (*r <= -9223372036854775808.0)
            return std::numeric_limits<qint64>::min();
        return qint64(*r);
    }
    return std::nullopt;
}

std::optional<QDateTime> storedToDate(const StoredValue &v)
{
    const auto ms = storedToInteger(v);
    if (!ms)
        return std::nullopt;
    // Because this goes through storedToInteger(), a real also reads as a date. The milliseconds
    // are taken as UTC.
    return QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC);
}

std::optional<KestrovaCore::Decimal> storedToDecimal(const StoredValue &v)
{
    const auto *text = std::get_if<QString>(&v);
    if (!text)
        return std::nullopt;
    return KestrovaCore::Decimal::parse(text->toStdString());
}

std::optional<QUuid> storedToUuid(const StoredValue &v)
{
    const auto *text = std::get_if<QString>(&v);
    if (!text)
        return std::nullopt;
    // Text that does not parse yields the null UUID, and so no value.
    const QUuid uuid = QUuid::fromString(*text);
    if (uuid.isNull())
        return std::nullopt;
    return uuid;
}

} // namespace Kestrova
