#pragma once

#include "KestrovaAPI/HTTPRequest.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace KestrovaAPI {

// Signs requests with OAuth 1.0 (RFC 5849), signature method HMAC-SHA1, for the
// BrickLink store API: sign() sets the request's "Authorization" header to
//   OAuth oauth_consumer_key="…", oauth_nonce="…", oauth_signature="…",
//   oauth_signature_method="HMAC-SHA1", oauth_timestamp="…", oauth_token="…", oauth_version="1.0"
// replacing any earlier one. The protocol parameters travel only in that header;
// the URL and the body are left as they are (the body takes no part in the
// signature: no caller signs a request with one).
//
// The signature covers the URL exactly as it will be sent: scheme and host in
// lower case, the port only when it is not the scheme's default, the path in its
// encoded form as written, and the query items (percent-decoded, then encoded
// again by RFC 5849 section 3.6; "+" is a plus sign, not a blank). A URL that
// cannot be split into those parts (not http or https, user info, no host, a bad
// port, blanks or control or non-ASCII characters, a broken %-escape, a "." or
// ".." path segment, which libcurl would remove before sending) is refused
// and the request stays unchanged, so no request ever goes out unsigned by mistake.
//
// The nonce is 16 bytes of OpenSSL's cryptographic random generator written as a
// version-4 UUID in 32 upper-case hexadecimal digits; the timestamp is the system
// clock in whole seconds. The signer does no I/O and holds no state beyond its four
// texts: a const signer may be used from several threads at once. The texts are
// not checked here (the adapter refuses empty credentials and those holding CR,
// LF or NUL before it builds a signer).
class OAuth1Signer
{
public:
    OAuth1Signer(std::string consumerKey, std::string consumerSecret, std::string tokenValue, std::string tokenSecret);

    // Signs with a fresh nonce and the current time. False, with the request
    // unchanged, when the URL cannot be split or no random bytes could be drawn.
    [[nodiscard]] bool sign(HTTPRequest &request) const;
    // Signs with the nonce and timestamp given (worked examples and tests).
    [[nodiscard]] bool sign(HTTPRequest &request, std::string_view nonce, std::string_view timestamp) const;

    // The signature base string of the request with these protocol values
    // (method & encoded base URI & encoded normalised parameters); no value when
    // the URL cannot be split.
    std::optional<std::string> signatureBaseString(
        const HTTPRequest &request, std::string_view nonce, std::string_view timestamp) const;

    // Base64 of HMAC-SHA1 over the base string, keyed with the two secrets.
    std::string signature(std::string_view baseString) const;

    // A new random nonce; no value when the random generator fails.
    static std::optional<std::string> makeNonce();

    // RFC 5849 section 3.6: every byte outside A-Z a-z 0-9 - . _ ~ as %XX.
    static std::string encode(std::string_view text);

private:
    std::string m_consumerKey;
    std::string m_consumerSecret;
    std::string m_tokenValue;
    std::string m_tokenSecret;
};

} // namespace KestrovaAPI
