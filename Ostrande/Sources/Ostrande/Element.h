#pragma once

#include "Ostrande/RecordHash.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace Ostrande {

// An element: a part in a colour (elements table); designID has no value when the dump gives none.
// An immutable value: every field is fixed by the constructor; equality and
// hashing cover all fields in order.
class Element
{
public:
    Element(std::string elementID, std::string partNum, std::int64_t colorID, std::optional<std::string> designID)
        : m_elementID(std::move(elementID))
        , m_partNum(std::move(partNum))
        , m_colorID(colorID)
        , m_designID(std::move(designID))
    {
    }

    const std::string &elementID() const { return m_elementID; }
    const std::string &partNum() const { return m_partNum; }
    std::int64_t colorID() const { return m_colorID; }
    const std::optional<std::string> &designID() const { return m_designID; }
    // The record's identity: its elementID.
    const std::string &id() const { return m_elementID; }

    friend bool operator==(const Element &, const Element &) = default;
    std::size_t hash() const { return hashValues(m_elementID, m_partNum, m_colorID, m_designID); }

private:
    std::string m_elementID;
    std::string m_partNum;
    std::int64_t m_colorID;
    std::optional<std::string> m_designID;
};

} // namespace Ostrande
