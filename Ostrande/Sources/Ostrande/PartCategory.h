#pragma once

#include "Ostrande/RecordHash.h"

#include <cstdint>
#include <string>
#include <utility>

namespace Ostrande {

// A category of parts (part_categories table).
// An immutable value: every field is fixed by the constructor; equality and
// hashing cover all fields in order.
class PartCategory
{
public:
    PartCategory(std::int64_t id, std::string name)
        : m_id(id)
        , m_name(std::move(name))
    {
    }

    std::int64_t id() const { return m_id; }
    const std::string &name() const { return m_name; }

    friend bool operator==(const PartCategory &, const PartCategory &) = default;
    std::size_t hash() const { return hashValues(m_id, m_name); }

private:
    std::int64_t m_id;
    std::string m_name;
};

} // namespace Ostrande
