#pragma once

#include "Ostrande/RecordHash.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace Ostrande {

// One parts line of an inventory (inventory_parts table). imgURL is the image address as the dump gives it.
// An immutable value: every field is fixed by the constructor; equality and
// hashing cover all fields in order.
class InventoryPart
{
public:
    InventoryPart(std::int64_t inventoryID, std::string partNum, std::int64_t colorID, std::int64_t quantity,
        bool isSpare, std::optional<std::string> imgURL)
        : m_inventoryID(inventoryID)
        , m_partNum(std::move(partNum))
        , m_colorID(colorID)
        , m_quantity(quantity)
        , m_isSpare(isSpare)
        , m_imgURL(std::move(imgURL))
    {
    }

    std::int64_t inventoryID() const { return m_inventoryID; }
    const std::string &partNum() const { return m_partNum; }
    std::int64_t colorID() const { return m_colorID; }
    std::int64_t quantity() const { return m_quantity; }
    bool isSpare() const { return m_isSpare; }
    const std::optional<std::string> &imgURL() const { return m_imgURL; }

    friend bool operator==(const InventoryPart &, const InventoryPart &) = default;
    std::size_t hash() const
    {
        return hashValues(m_inventoryID, m_partNum, m_colorID, m_quantity, m_isSpare, m_imgURL);
    }

private:
    std::int64_t m_inventoryID;
    std::string m_partNum;
    std::int64_t m_colorID;
    std::int64_t m_quantity;
    bool m_isSpare;
    std::optional<std::string> m_imgURL;
};

} // namespace Ostrande
