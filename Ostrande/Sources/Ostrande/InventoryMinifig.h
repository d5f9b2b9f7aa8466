#pragma once

#include "Ostrande/RecordHash.h"

#include <cstdint>
#include <string>
#include <utility>

namespace Ostrande {

// A minifigure line of an inventory (inventory_minifigs table).
// An immutable value: every field is fixed by the constructor; equality and
// hashing cover all fields in order.
class InventoryMinifig
{
public:
    InventoryMinifig(std::int64_t inventoryID, std::string figNum, std::int64_t quantity)
        : m_inventoryID(inventoryID)
        , m_figNum(std::move(figNum))
        , m_quantity(quantity)
    {
    }

    std::int64_t inventoryID() const { return m_inventoryID; }
    const std::string &figNum() const { return m_figNum; }
    std::int64_t quantity() const { return m_quantity; }

    friend bool operator==(const InventoryMinifig &, const InventoryMinifig &) = default;
    std::size_t hash() const { return hashValues(m_inventoryID, m_figNum, m_quantity); }

private:
    std::int64_t m_inventoryID;
    std::string m_figNum;
    std::int64_t m_quantity;
};

} // namespace Ostrande
