#pragma once

#include <QString>
#include <QtGlobal>

#include <variant>

namespace Kestrova {

// An attribute value in the form the store keeps it, in memory and in SQLite alike:
//   null      absent value
//   integer   integers, Booleans (0/1), dates (milliseconds since 1970-01-01 UTC), to-one keys
//   text      strings, decimals (canonical text), UUIDs (lower case, no braces)
//   real      never written by the store; a REAL that another writer left in a column is kept as read
// Keeping one form on both sides makes an in-memory comparison give the same answer as SQL.
using StoredValue = std::variant<std::monostate, qint64, QString, double>;

inline bool isNullValue(const StoredValue &value)
{
    return std::holds_alternative<std::monostate>(value);
}

// Plain code-point order of two texts (the order of SQLite's BINARY collation on UTF-8).
int compareCodePoints(QStringView a, QStringView b);

// SQLite's order of values: null first, then numbers (integers and reals by value), then texts by code
// point.
// Negative, zero or positive.
int compareStoredValues(const StoredValue &a, const StoredValue &b);

} // namespace Kestrova
