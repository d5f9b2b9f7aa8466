#pragma once

#include "Ostrande/RecordHash.h"

#include <cstdint>
#include <string>
#include <utility>

namespace Ostrande {

// A sub-set line of an inventory (inventory_sets table).
// An immutable value: every field is fixed by the constructor; equality and
// hashing cover all fields in order.
class InventorySet
{
public:
    InventorySet(std::int64_t inventoryID, std::string setNum, std::int64_t quantity)
        : m_inventoryID(inventoryID)
        , m_setNum(std::move(setNum))
        , m_quantity(quantity)
    {
    }

    std::int64_t inventoryID() const { return m_inventoryID; }
    const std::string &setNum() const { return m_setNum; }
    std::int64_t quantity() const { return m_quantity; }

    friend bool operator==(const InventorySet &, const InventorySet &) = default;
    std::size_t hash() const { return hashValues(m_inventoryID, m_setNum, m_quantity); }

private:
    std::int64_t m_inventoryID;
    std::string m_setNum;
    std::int64_t m_quantity;
};

} // namespace Ostrande
