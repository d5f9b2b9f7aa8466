#pragma once

#include "Ostrande/RecordHash.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace Ostrande {

// A theme of the catalogue (themes table); parentID has no value for a top-level theme.
// An immutable value: every field is fixed by the constructor; equality and
// hashing cover all fields in order.
class Theme
{
public:
    Theme(std::int64_t id, std::string name, std::optional<std::int64_t> parentID)
        : m_id(id)
        , m_name(std::move(name))
        , m_parentID(parentID)
    {
    }

    std::int64_t id() const { return m_id; }
    const std::string &name() const { return m_name; }
    std::optional<std::int64_t> parentID() const { return m_parentID; }

    friend bool operator==(const Theme &, const Theme &) = default;
    std::size_t hash() const { return hashValues(m_id, m_name, m_parentID); }

private:
    std::int64_t m_id;
    std::string m_name;
    std::optional<std::int64_t> m_parentID;
};

} // namespace Ostrande
