#include "KestrovaCore/Uuid.h"

#include <gtest/gtest.h>

using KestrovaCore::Uuid;

namespace {

TEST(Uuid, ReadsTheCanonicalFormOnlyAndWritesUpperCase)
{
    const struct
    {
        const char *text;
        std::optional<std::string> canonical; // no value: refused
    } cases[] = {
        { "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F" },
        { "e621e1f8-c36c-495a-93fc-0c247a3e6e5f", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F" },
        { "e621E1f8-C36c-495A-93fc-0C247a3E6e5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F" },
        { "00000000-0000-0000-0000-000000000000", "00000000-0000-0000-0000-000000000000" },
        { "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF" },
        { "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}", std::nullopt },
        { "E621E1F8C36C495A93FC0C247A3E6E5F", std::nullopt },
        { "E621E1F8-C36C-495A-93FC-0C247A3E6E5", std::nullopt },
        { "E621E1F8-C36C-495A-93FC-0C247A3E6E5F0", std::nullopt },
        { "E621E1F-8C36C-495A-93FC-0C247A3E6E5F", std::nullopt },
        { "G621E1F8-C36C-495A-93FC-0C247A3E6E5F", std::nullopt },
        { "E621E1F8 C36C-495A-93FC-0C247A3E6E5F", std::nullopt },
        { " E621E1F8-C36C-495A-93FC-0C247A3E6E5", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto &c : cases) {
        const auto uuid = Uuid::parse(c.text);
        ASSERT_EQ(uuid.has_value(), c.canonical.has_value()) << c.text;
        if (uuid) {
            EXPECT_EQ(uuid->toString(), *c.canonical) << c.text;
        }
    }
    EXPECT_EQ(Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"), Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
    EXPECT_NE(Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E50"));
    EXPECT_EQ(Uuid().toString(), "00000000-0000-0000-0000-000000000000");
}

} // namespace
