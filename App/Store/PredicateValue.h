#pragma once

#include "ObjectID.h"

#include <KestrovaCore/Decimal.h>

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

namespace Kestrova {

class ManagedObject;

// The constant side of a comparison in a predicate: nothing (nil), a Boolean, an integer, a text, a date,
// a UUID, a decimal or an object (by ID). It is checked against the attribute it is compared with when
// the fetch runs; a value that does not fit (a text for a date) makes the fetch fail with invalidRequest.
class PredicateValue
{
public:
    using Storage
        = std::variant<std::monostate, bool, qint64, QString, QDateTime, QUuid, KestrovaCore::Decimal, ObjectID>;

    PredicateValue() = default;
    PredicateValue(std::nullptr_t) { }
    PredicateValue(std::nullopt_t) { }
    PredicateValue(bool value)
        : m_value(value)
    {
    }
    PredicateValue(int value)
        : m_value(qint64(value))
    {
    }
    PredicateValue(qint64 value)
        : m_value(value)
    {
    }
    PredicateValue(const char *text)
        : m_value(QString::fromUtf8(text))
    {
    }
    PredicateValue(const QString &text)
        : m_value(text)
    {
    }
    PredicateValue(const QDateTime &date)
        : m_value(date)
    {
    }
    PredicateValue(const QUuid &uuid)
        : m_value(uuid)
    {
    }
    PredicateValue(const KestrovaCore::Decimal &decimal)
        : m_value(decimal)
    {
    }
    PredicateValue(const ObjectID &id)
        : m_value(id)
    {
    }
    // An object compares by its ID; a null pointer is nil.
    PredicateValue(const ManagedObject *object);
    template <typename T> PredicateValue(const std::optional<T> &value)
    {
        if (value)
            *this = PredicateValue(*value);
    }

    bool isNull() const { return std::holds_alternative<std::monostate>(m_value); }
    const Storage &storage() const { return m_value; }

private:
    Storage m_value;
};

} // namespace Kestrova
