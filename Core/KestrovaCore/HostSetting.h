#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace KestrovaCore {

// The form of every setting that names an outside server (`catalogHost`,
// `images.bricklinkHost`, `instructions.legoHost`, `pricing.<id>.host`):
// "host[:port]". The scheme is never part of it: addresses made from a host
// setting are always "https://". Stateless; safe from any thread.
namespace HostSetting {

// True for exactly one of these, optionally followed by ":" and a port of 1 to 5
// decimal digits whose value is 1...65535:
// - a DNS name: dot-separated labels of 1 to 63 ASCII letters, digits and "-",
//   no label starting or ending with "-", at most 253 characters, no empty label
//   (so no leading, trailing or doubled dot). Internationalised names are given
//   in their ASCII ("xn--") form;
// - an IPv4 address in dotted-decimal form: four parts 0...255 without leading
//   zeros. A name whose last label is a number (all digits, or "0x" and hex
//   digits) must be such an address, so that "1.2", "010.0.0.1", "256.1.1.1",
//   "0x7f000001" or "0x7f.0x0.0x0.0x1" (which curl and resolvers read as
//   addresses in surprising ways) are refused;
// - an IPv6 address in brackets, without a zone, written in its RFC 5952 form
//   ("[::1]", "[2001:db8::1]", "[::ffff:1.2.3.4]"): lower-case hex without
//   leading zeros, the first longest run of two or more zero groups as "::",
//   the dotted form only for an IPv4-mapped address. Other spellings of an
//   address ("[0:0::0001]", "[2001:db8::0]", "[2001:DB8::1]") are refused: curl
//   would send the address in another form than the one a signature covers.
//   An IPv4 address in brackets ("[1.2.3.4]") is refused.
// Everything else is refused: a scheme, user information ("user:pw@host"), a
// path, query or fragment, "%", blanks, control characters and non-ASCII bytes,
// so that a setting can never change what an address built from it points at.
bool isValid(std::string_view hostAndPort);

// "https://" + hostAndPort + path when the host is valid; else no value. `path`
// starts with "/" and is used as given (its variable parts encoded by the caller).
std::optional<std::string> httpsURL(std::string_view hostAndPort, std::string_view path);

} // namespace HostSetting

} // namespace KestrovaCore
