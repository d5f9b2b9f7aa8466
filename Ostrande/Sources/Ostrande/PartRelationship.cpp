/*
 * Maps each relation type to its one-letter dump code and its display name through one fixed
 * table, searched linearly in both directions.
 */
#include "Ostrande/PartRelationship.h"

#include <array>

namespace Ostrande {

namespace {

struct RelationTypeInfo
{
    PartRelationship::RelationType type;
    std::string_view rawValue;
    std::string_view displayName;
};

// The order here is the search order, and each enumerator and each code must appear once, since
// the lookups return the first match.
constexpr std::array<RelationTypeInfo, 6> relationTypes { {
    { PartRelationship::RelationType::print, "P", "Print" },
    { PartRelationship::RelationType::pair, "R", "Pair" },
    { PartRelationship::RelationType::subPart, "B", "Sub-Part" },
    { PartRelationship::RelationType::mold, "M", "Mold" },
    { PartRelationship::RelationType::pattern, "T", "Pattern" },
    { PartRelationship::RelationType::alternate, "A", "Alternate" },
} };

const RelationTypeInfo &info(PartRelationship::RelationType type)
{
    for (const auto &entry : relationTypes) {
        if (entry.type == type)
            return entry;
    }
    // Reached only for a value outside the six enumerators, which then reads as Alternate.
    return relationTypes.back();
}

} // namespace

std::optional<PartRelationship::RelationType> PartRelationship::relationType(std::string_view rawValue)
{
    for (const auto &entry : relationTypes) {
        // The comparison is exact and case-sensitive, so "p" or "PR" finds nothing.
        if (entry.rawValue == rawValue)
            return entry.type;
    }
    return std::nullopt;
}

std::string_view PartRelationship::rawValue(RelationType type)
{
    return info(type).rawValue;
}

std::string_view PartRelationship::displayName(RelationType type)
{
    return info(type).displayName;
}

} // namespace Ostrande
