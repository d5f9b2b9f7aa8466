#pragma once

#include <QString>

namespace Kestrova {

// One sort key of a fetch: a key path through to-one relationships to an attribute. Ascending puts
// absent values first; texts sort by code point, decimals by value. Ties keep the store's order of keys.
class SortDescriptor
{
public:
    enum class Order { ascending, descending };

    SortDescriptor(QString keyPath, Order order = Order::ascending)
        : m_keyPath(std::move(keyPath))
        , m_order(order)
    {
    }

    const QString &keyPath() const { return m_keyPath; }
    Order order() const { return m_order; }
    bool isAscending() const { return m_order == Order::ascending; }

private:
    QString m_keyPath;
    Order m_order;
};

} // namespace Kestrova
