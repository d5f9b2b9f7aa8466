#pragma once

#include "Ostrande/RecordHash.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace Ostrande {

// A relationship between two parts (part_relationships table). It has no
// identity: equal rows may repeat. An immutable value: every field is fixed by
// the constructor; equality and hashing cover all fields in order.
class PartRelationship
{
public:
    // The kind of relationship; each has a one-letter code, the raw value stored
    // in the dumps and in the catalog file.
    enum class RelationType { print, pair, subPart, mold, pattern, alternate };

    // The type whose code is exactly the text ("P", "R", "B", "M", "T", "A");
    // any other text (lower case, empty, longer) gives no value.
    static std::optional<RelationType> relationType(std::string_view rawValue);
    // "P", "R", "B", "M", "T" or "A".
    static std::string_view rawValue(RelationType type);
    // "Print", "Pair", "Sub-Part", "Mold", "Pattern" or "Alternate".
    static std::string_view displayName(RelationType type);

    PartRelationship(RelationType relType, std::string childPartNum, std::string parentPartNum)
        : m_relType(relType)
        , m_childPartNum(std::move(childPartNum))
        , m_parentPartNum(std::move(parentPartNum))
    {
    }

    RelationType relType() const { return m_relType; }
    const std::string &childPartNum() const { return m_childPartNum; }
    const std::string &parentPartNum() const { return m_parentPartNum; }

    friend bool operator==(const PartRelationship &, const PartRelationship &) = default;
    std::size_t hash() const { return hashValues(m_relType, m_childPartNum, m_parentPartNum); }

private:
    RelationType m_relType;
    std::string m_childPartNum;
    std::string m_parentPartNum;
};

} // namespace Ostrande
