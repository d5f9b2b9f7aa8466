#include "KestrovaCore/HostSetting.h"

#include <gtest/gtest.h>

#include <string>

using namespace KestrovaCore;

namespace {

struct Case
{
    std::string text;
    bool valid;
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << '"' << c.text << '"';
}

class HostSettingRule : public ::testing::TestWithParam<Case>
{
};

TEST_P(HostSettingRule, AcceptsHostAndPortOnly)
{
    const Case c = GetParam();
    // Checking both on one case keeps the two functions from ever disagreeing about a setting.
    EXPECT_EQ(HostSetting::isValid(c.text), c.valid);
    EXPECT_EQ(HostSetting::httpsURL(c.text, "/x").has_value(), c.valid);
}

// 63 characters is the longest label accepted, as the 64-character case shows. name253 is three
// such labels, a 61-character one and three dots: 189 + 61 + 3 = 253 characters, the longest name
// accepted.
const std::string label63(63, 'a');
const std::string name253 = label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b');

// clang-format off
INSTANTIATE_TEST_SUITE_P(Names, HostSettingRule, ::testing::Values(
    Case { "cdn.rebrickable.com", true },
    Case { "www.brickeconomy.com:443", true },
    Case { "localhost", true },
    Case { "LOCALHOST:8443", true },
    Case { "a-b.example", true },
    Case { "xn--bcher-kva.example", true },
    Case { "1password.example", true },
    Case { "host.123a", true },
    Case { label63 + ".example", true },
    Case { std::string(64, 'a') + ".example", false },
    Case { name253, true },
    Case { name253 + "b", false },
    Case { "", false },
    Case { "-host", false },
    Case { "host-", false },
    Case { "a.-b.example", false },
    Case { ".example", false },
    Case { "example.", false },
    Case { "a..b", false },
    Case { "under_score.example", false },
    Case { "bücher.example", false },
    Case { "a b", false },
    Case { "ho\nst", false },
    Case { std::string("ho\0st", 5), false }));

// Only four decimal parts of 0 to 255 without leading zeros count as an address. Shorter,
// all-digit, hex and octal forms are refused rather than taken as names. A hex-looking label
// passes before a final alphabetic label, as in "0x7f.example", but not as the final label, as in
// "example.0x1".
INSTANTIATE_TEST_SUITE_P(IPv4, HostSettingRule, ::testing::Values(
    Case { "127.0.0.1", true },
    Case { "127.0.0.1:8443", true },
    Case { "255.255.255.255", true },
    Case { "0.0.0.0", true },
    Case { "256.1.1.1", false },
    Case { "1.2.3", false },
    Case { "1.2", false },
    Case { "2130706433", false },
    Case { "1.2.3.4.5", false },
    Case { "010.0.0.1", false },
    Case { "0x7f.0.0.1", false },
    Case { "1.2.3.", false },
    // Names that curl or the resolver read as an address: hex, octal-looking, all digits.
    Case { "0x7f000001", false },
    Case { "0X7F000001", false },
    Case { "0x7f000001:8443", false },
    Case { "0x7f.0x0.0x0.0x1", false },
    Case { "0x7f.1", false },
    Case { "127.0x1", false },
    Case { "0x", false },
    Case { "example.0x1", false },
    Case { "0177.0.0.1", false },
    Case { "0177.1", false },
    Case { "017700000001", false },
    Case { "127.1", false },
    Case { "0x7f.example", true },
    Case { "dead.beef", true },
    Case { "0xg.example", true }));

// Only the canonical text passes: lowercase, no leading zeros, the longest run of two or more zero
// groups written "::" (the first run when two are equal), and a lone zero group written "0". A
// dotted IPv4 tail is allowed only after "::ffff:", and zone suffixes are refused.
INSTANTIATE_TEST_SUITE_P(IPv6, HostSettingRule, ::testing::Values(
    Case { "[::1]", true },
    Case { "[::1]:8443", true },
    Case { "[::]", true },
    Case { "[2001:db8::1]", true },
    Case { "[1:2:3:4:5:6:7:0]", true },
    Case { "[::ffff:192.0.2.1]", true },
    Case { "[64:ff9b::c000:201]:443", true },
    Case { "[2001:db8:0:1:1:1:1:1]", true },
    Case { "[2001:0:0:1::1]", true },
    Case { "[fe80::1:0:0:1]", true },
    // Other spellings of an address than its RFC 5952 form: curl would send another.
    Case { "[0:0::0001]", false },
    Case { "[2001:db8::0]", false },
    Case { "[2001:DB8::1]", false },
    Case { "[2001:DB8:0:0:0:0:0:1]", false },
    Case { "[2001:db8:0:0:0:0:0:1]", false },
    Case { "[2001:0db8::1]", false },
    Case { "[1:2:3:4:5:6:7::]", false },
    Case { "[2001:db8::1:0:0:1]", true }, // of two equal runs the first is "::"
    Case { "[2001:db8:0:0:1::1]", false },
    Case { "[2001:db8::0:1]", false },
    Case { "[0:0:0:0:0:0:0:0]", false },
    Case { "[::0]", false },
    Case { "[::ffff:c000:201]", false },
    Case { "[::FFFF:192.0.2.1]", false },
    Case { "[0:0:0:0:0:ffff:192.0.2.1]", false },
    Case { "[64:ff9b::192.0.2.1]:443", false },
    Case { "[::192.0.2.1]", false },
    Case { "[1.2.3.4]", false },
    Case { "[1.2.3.4]:443", false },
    Case { "[]", false },
    Case { "[::1", false },
    Case { "::1", false },
    Case { "[::1]x", false },
    Case { "[::1]:", false },
    Case { "[1:2:3:4:5:6:7:8:9]", false },
    Case { "[1:2:3:4:5:6:7]", false },
    Case { "[1::2::3]", false },
    Case { "[12345::1]", false },
    Case { "[fe80::1%eth0]", false },
    Case { "[fe80::1%25eth0]", false },
    Case { "[::ffff:999.0.2.1]", false },
    Case { "[1.2.3.4::1]", false },
    Case { "[g::1]", false }));

// Ports run from 1 to 65535 in plain digits with no sign and no leading zeros; an empty port, an
// empty host or a second colon is refused.
INSTANTIATE_TEST_SUITE_P(Ports, HostSettingRule, ::testing::Values(
    Case { "host:1", true },
    Case { "host:65535", true },
    Case { "host:0", false },
    Case { "host:65536", false },
    Case { "host:99999", false },
    Case { "host:000001", false },
    Case { "host:", false },
    Case { "host:+80", false },
    Case { "host:12ab", false },
    Case { "host:80:90", false },
    Case { ":443", false }));

// Whatever could change what an address made from the setting points at.
INSTANTIATE_TEST_SUITE_P(AddressParts, HostSettingRule, ::testing::Values(
    Case { "user@img.bricklink.com", false },
    Case { "user:secret@img.bricklink.com", false },
    Case { "user:secret@[::1]", false },
    Case { "https://host", false },
    Case { "host/path", false },
    Case { "host?q", false },
    Case { "host#f", false },
    Case { "host%2Fx", false },
    Case { "host\\x", false },
    Case { "evil.example#@good.example", false }));
// clang-format on

TEST(HostSetting, HttpsURLPastesTheHostAndPathAsGiven)
{
    EXPECT_EQ(HostSetting::httpsURL("cdn.rebrickable.com", "/media/downloads/"),
        "https://cdn.rebrickable.com/media/downloads/");
    EXPECT_EQ(HostSetting::httpsURL("[::1]:8443", "/x?y=1"), "https://[::1]:8443/x?y=1");
}

} // namespace
