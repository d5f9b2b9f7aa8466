#pragma once

#include "Ostrande/RecordHash.h"

#include <cstdint>
#include <string>
#include <utility>

namespace Ostrande {

// One version of a set's inventory (inventories table); readers take the highest version of a set.
// An immutable value: every field is fixed by the constructor; equality and
// hashing cover all fields in order.
class Inventory
{
public:
    Inventory(std::int64_t id, std::int64_t version, std::string setNum)
        : m_id(id)
        , m_version(version)
        , m_setNum(std::move(setNum))
    {
    }

    std::int64_t id() const { return m_id; }
    std::int64_t version() const { return m_version; }
    const std::string &setNum() const { return m_setNum; }

    friend bool operator==(const Inventory &, const Inventory &) = default;
    std::size_t hash() const { return hashValues(m_id, m_version, m_setNum); }

private:
    std::int64_t m_id;
    std::int64_t m_version;
    std::string m_setNum;
};

} // namespace Ostrande
