#pragma once

#include "Ostrande/RecordHash.h"

#include <cstdint>
#include <string>
#include <utility>

namespace Ostrande {

// A part (parts table); partCatID is the id of its PartCategory.
// An immutable value: every field is fixed by the constructor; equality and
// hashing cover all fields in order.
class Part
{
public:
    Part(std::string partNum, std::string name, std::int64_t partCatID, std::string partMaterial)
        : m_partNum(std::move(partNum))
        , m_name(std::move(name))
        , m_partCatID(partCatID)
        , m_partMaterial(std::move(partMaterial))
    {
    }

    const std::string &partNum() const { return m_partNum; }
    const std::string &name() const { return m_name; }
    std::int64_t partCatID() const { return m_partCatID; }
    const std::string &partMaterial() const { return m_partMaterial; }
    // The record's identity: its partNum.
    const std::string &id() const { return m_partNum; }

    friend bool operator==(const Part &, const Part &) = default;
    std::size_t hash() const { return hashValues(m_partNum, m_name, m_partCatID, m_partMaterial); }

private:
    std::string m_partNum;
    std::string m_name;
    std::int64_t m_partCatID;
    std::string m_partMaterial;
};

} // namespace Ostrande
