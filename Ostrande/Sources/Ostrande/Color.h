#pragma once

#include "Ostrande/RecordHash.h"

#include <cstdint>
#include <string>
#include <utility>

namespace Ostrande {

// A colour (colors table); rgb is the hexadecimal colour code as the dump gives it.
// An immutable value: every field is fixed by the constructor; equality and
// hashing cover all fields in order.
class Color
{
public:
    Color(std::int64_t id, std::string name, std::string rgb, bool isTransparent)
        : m_id(id)
        , m_name(std::move(name))
        , m_rgb(std::move(rgb))
        , m_isTransparent(isTransparent)
    {
    }

    std::int64_t id() const { return m_id; }
    const std::string &name() const { return m_name; }
    const std::string &rgb() const { return m_rgb; }
    bool isTransparent() const { return m_isTransparent; }

    friend bool operator==(const Color &, const Color &) = default;
    std::size_t hash() const { return hashValues(m_id, m_name, m_rgb, m_isTransparent); }

private:
    std::int64_t m_id;
    std::string m_name;
    std::string m_rgb;
    bool m_isTransparent;
};

} // namespace Ostrande
