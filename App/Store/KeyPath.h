#pragma once

#include "Predicate.h"

#include <QString>

namespace Kestrova {

// The left side of a comparison in a predicate.
//   key("a.b.c")   a value through to-one relationships (an absent link gives nil)
//   any("a.bs.c")  true when some object of the to-many `bs` satisfies the comparison
//   count("a.bs")  the number of objects of a to-many relationship (0 when a link before it is absent)
class KeyPath
{
public:
    enum class Kind { value, any, count };

    KeyPath(Kind kind, QString path)
        : m_kind(kind)
        , m_path(std::move(path))
    {
    }

    Predicate operator==(const PredicateValue &value) const;
    Predicate operator!=(const PredicateValue &value) const;
    Predicate operator<(const PredicateValue &value) const;
    Predicate operator<=(const PredicateValue &value) const;
    Predicate operator>(const PredicateValue &value) const;
    Predicate operator>=(const PredicateValue &value) const;
    // Case- and diacritic-insensitive substring test of a text attribute; an empty text matches nothing.
    Predicate containsFolded(const QString &text) const;

private:
    Kind m_kind;
    QString m_path;
};

inline KeyPath key(const QString &path)
{
    return KeyPath(KeyPath::Kind::value, path);
}
inline KeyPath any(const QString &path)
{
    return KeyPath(KeyPath::Kind::any, path);
}
inline KeyPath count(const QString &path)
{
    return KeyPath(KeyPath::Kind::count, path);
}

} // namespace Kestrova
