#pragma once

#include "AttributeType.h"
#include "StoredValue.h"

#include <KestrovaCore/Decimal.h>

#include <QDateTime>
#include <QUuid>

#include <optional>
#include <type_traits>

// The C++ type of each attribute type and the conversion to and from the stored form. The typed
// accessors of the entity classes are built from these.
namespace Kestrova {

template <AttributeType T> struct AttributeBaseType;
template <> struct AttributeBaseType<AttributeType::string>
{
    using type = QString;
};
template <> struct AttributeBaseType<AttributeType::integer16>
{
    using type = qint16;
};
template <> struct AttributeBaseType<AttributeType::integer32>
{
    using type = qint32;
};
template <> struct AttributeBaseType<AttributeType::integer64>
{
    using type = qint64;
};
template <> struct AttributeBaseType<AttributeType::boolean>
{
    using type = bool;
};
template <> struct AttributeBaseType<AttributeType::date>
{
    using type = QDateTime;
};
template <> struct AttributeBaseType<AttributeType::decimal>
{
    using type = KestrovaCore::Decimal;
};
template <> struct AttributeBaseType<AttributeType::uuid>
{
    using type = QUuid;
};

// Required and scalar attributes read as plain values; optional object-valued ones as std::optional.
template <AttributeType T, Presence P>
using AttributeValue = std::conditional_t<P == Presence::optional && !isScalar(T),
    std::optional<typename AttributeBaseType<T>::type>, typename AttributeBaseType<T>::type>;

StoredValue toStoredValue(const QString &value);
StoredValue toStoredValue(qint64 value);
StoredValue toStoredValue(bool value);
StoredValue toStoredValue(const QDateTime &value); // an invalid date is stored as null
StoredValue toStoredValue(const KestrovaCore::Decimal &value);
StoredValue toStoredValue(const QUuid &value); // the null UUID is stored as null
inline StoredValue toStoredValue(qint32 value)
{
    return toStoredValue(qint64(value));
}
inline StoredValue toStoredValue(qint16 value)
{
    return toStoredValue(qint64(value));
}

template <typename V> StoredValue toStoredValue(const std::optional<V> &value)
{
    return value ? toStoredValue(*value) : StoredValue {};
}

// Reads a stored value as V. Null reads as no value (optional) or as the type's empty value (QString(),
// 0, false, invalid date, zero decimal, null UUID); text that is not a decimal or UUID reads as no value.
template <typename V> struct FromStored;

template <> struct FromStored<QString>
{
    static QString get(const StoredValue &v)
    {
        const auto *text = std::get_if<QString>(&v);
        return text ? *text : QString();
    }
};
// The integer of a stored number: a real (left by another writer) converts as SQLite's CAST does, toward
// zero and clamped to the 64-bit range; no value for null and text.
std::optional<qint64> storedToInteger(const StoredValue &v);

template <> struct FromStored<qint64>
{
    static qint64 get(const StoredValue &v) { return storedToInteger(v).value_or(0); }
};
template <> struct FromStored<qint32>
{
    static qint32 get(const StoredValue &v) { return qint32(FromStored<qint64>::get(v)); }
};
template <> struct FromStored<qint16>
{
    static qint16 get(const StoredValue &v) { return qint16(FromStored<qint64>::get(v)); }
};
template <> struct FromStored<bool>
{
    static bool get(const StoredValue &v) { return FromStored<qint64>::get(v) != 0; }
};

std::optional<QDateTime> storedToDate(const StoredValue &v);
std::optional<KestrovaCore::Decimal> storedToDecimal(const StoredValue &v);
std::optional<QUuid> storedToUuid(const StoredValue &v);

template <> struct FromStored<std::optional<QDateTime>>
{
    static std::optional<QDateTime> get(const StoredValue &v) { return storedToDate(v); }
};
template <> struct FromStored<QDateTime>
{
    static QDateTime get(const StoredValue &v) { return storedToDate(v).value_or(QDateTime()); }
};
template <> struct FromStored<std::optional<KestrovaCore::Decimal>>
{
    static std::optional<KestrovaCore::Decimal> get(const StoredValue &v) { return storedToDecimal(v); }
};
template <> struct FromStored<KestrovaCore::Decimal>
{
    static KestrovaCore::Decimal get(const StoredValue &v)
    {
        return storedToDecimal(v).value_or(KestrovaCore::Decimal());
    }
};
template <> struct FromStored<std::optional<QUuid>>
{
    static std::optional<QUuid> get(const StoredValue &v) { return storedToUuid(v); }
};
template <> struct FromStored<QUuid>
{
    static QUuid get(const StoredValue &v) { return storedToUuid(v).value_or(QUuid()); }
};
template <> struct FromStored<std::optional<QString>>
{
    static std::optional<QString> get(const StoredValue &v)
    {
        const auto *text = std::get_if<QString>(&v);
        return text ? std::optional<QString>(*text) : std::nullopt;
    }
};

} // namespace Kestrova
