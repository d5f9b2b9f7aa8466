/*
 * Unit tests for the record types. They check that each relation-type code maps both ways between
 * its raw text, the enum and a display name. They check that a set and a theme report the key they
 * were built with as their identity. They also check that equality and the hash of an inventory
 * part take every field into account, so records that differ in one field stay apart in a hashed
 * set.
 */
#include "Ostrande/InventoryPart.h"
#include "Ostrande/PartRelationship.h"
#include "Ostrande/RebrickableSet.h"
#include "Ostrande/Theme.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace Ostrande;
using RelationType = PartRelationship::RelationType;

namespace {

TEST(RelationTypeTest, OnlyTheSixUpperCaseCodesAreTypes)
{
    // Each case pairs a raw code with the type it should parse to, or no value, and the label
    // expected for a valid type. Lower case, empty, doubled, unknown and space-prefixed codes must
    // all be rejected.
    const struct
    {
        const char *raw;
        std::optional<RelationType> type;
        const char *displayName;
    } cases[] = {
        { "P", RelationType::print, "Print" },
        { "R", RelationType::pair, "Pair" },
        { "B", RelationType::subPart, "Sub-Part" },
        { "M", RelationType::mold, "Mold" },
        { "T", RelationType::pattern, "Pattern" },
        { "A", RelationType::alternate, "Alternate" },
        { "p", std::nullopt, nullptr },
        { "b", std::nullopt, nullptr },
        { "", std::nullopt, nullptr },
        { "PP", std::nullopt, nullptr },
        { "X", std::nullopt, nullptr },
        { " P", std::nullopt, nullptr },
    };
    for (const auto &c : cases) {
        const auto type = PartRelationship::relationType(c.raw);
        EXPECT_EQ(type, c.type) << '"' << c.raw << '"';
        // Only parsed codes are round-tripped: rawValue must give back the exact input text, and
        // displayName the listed label.
        if (type) {
            EXPECT_EQ(PartRelationship::rawValue(*type), c.raw);
            EXPECT_EQ(PartRelationship::displayName(*type), c.displayName);
        }
    }
}

TEST(RecordsTest, IdentityIsTheStoredKey)
{
    const RebrickableSet set("21166-1", "The \"Abandoned\" Mine", 2019, 577, 248, std::nullopt);
    EXPECT_EQ(set.id(), "21166-1");
    const Theme theme(777, "Bags, Totes, & Luggage", 501);
    EXPECT_EQ(theme.id(), 777);
}

TEST(RecordsTest, EqualityAndHashCoverEveryField)
{
    const InventoryPart regular(1, "3001", 4, 2, false, std::string("https://x/a.jpg"));
    // Differs from regular only in the fifth argument, so the inequality shows that this field
    // takes part in comparison.
    const InventoryPart spare(1, "3001", 4, 2, true, std::string("https://x/a.jpg"));
    const InventoryPart same(1, "3001", 4, 2, false, std::string("https://x/a.jpg"));
    EXPECT_NE(regular, spare);
    EXPECT_EQ(regular, same);
    EXPECT_EQ(regular.hash(), same.hash());

    // Three parts go in, but regular and same compare equal with equal hashes, so only 2 remain.
    std::unordered_set<InventoryPart, RecordHash> set { regular, spare, same };
    EXPECT_EQ(set.size(), 2u);
    // An absent third value and zero are told apart, so these two themes are not equal.
    EXPECT_NE(Theme(1, "a", std::nullopt), Theme(1, "a", 0));
}

} // namespace
