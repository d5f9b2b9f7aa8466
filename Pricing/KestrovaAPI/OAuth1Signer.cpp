/*
 * Signs an HTTPRequest with OAuth 1.0 HMAC-SHA1 by adding an "Authorization: OAuth ..." header.
 * splitURL first reduces the request URL to a normalised base URI and a list of decoded query
 * items, and refuses URLs it cannot sign faithfully. signatureBaseString then merges those items
 * with the oauth_* parameters, sorts them and joins them with the method and base URI. signature
 * computes HMAC-SHA1 over that text, keyed by the two secrets, and sign puts the result into the
 * header. The four credentials are fixed at construction and never change, so one signer can sign
 * many requests; each call to sign(request) makes a fresh nonce and timestamp.
 */
#include "KestrovaAPI/OAuth1Signer.h"

#include "KestrovaAPI/APIAddress.h"
#include "KestrovaAPI/Base64.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>
#include <vector>

namespace KestrovaAPI {

namespace {

// These two constants appear both in the signed parameter list and in the header, so the values
// the server checks match the values that were signed.
constexpr const char *signatureMethod = "HMAC-SHA1";
constexpr const char *protocolVersion = "1.0";

// The parts of an absolute URL that the signature covers.
struct SplitURL
{
    std::string baseURI; // scheme://host[:port]/path
    // Names and values are stored percent-decoded; signatureBaseString encodes them again with
    // encode() so the encoding is uniform.
    std::vector<std::pair<std::string, std::string>> queryItems; // decoded
};

// ASCII-only lowering that ignores the locale: bytes outside A-Z, including non-ASCII bytes, pass
// through unchanged.
char lowered(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowered(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) { return lowered(c); });
    return out;
}

// Returns -1 for anything that is not a hexadecimal digit; upper- and lower-case letters are both
// accepted, so "%2f" and "%2F" decode to the same byte.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = lowered(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// No value for a "%" that is not followed by two hexadecimal digits.
std::optional<std::string> percentDecoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // A "%" needs two more characters after it: in "ab%4" the "%" is at i=2 and the size is 4,
        // so 2+2>=4 and the text is refused.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // "%41" gives 4*16+1 = 65. A "+" is not one of the cases handled, so it stays a literal
        // plus.
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

// libcurl removes "." and ".." segments before sending, so a path holding one
// would be signed in a form the server never sees.
bool hasDotSegment(std::string_view path)
{
    std::size_t start = 0;
    while (start < path.size()) {
        // Segments are the text between slashes, so "/a/./b" splits into "", "a", ".", "b" and is
        // refused. A segment such as "..." is not a dot segment.
        const auto end = std::min(path.find('/', start), path.size());
        const auto segment = path.substr(start, end - start);
        if (segment == "." || segment == "..")
            return true;
        start = end + 1;
    }
    return false;
}

bool isVisibleASCII(char c)
{
    // Rejects space, control characters, DEL and, because a signed char is negative there, any
    // byte at or above 0x80.
    return c > 0x20 && c < 0x7F;
}

std::optional<int> portNumber(std::string_view digits)
{
    // At most five digits, so a long run of digits can never overflow the int below. A sign or a
    // space fails the digit test.
    if (digits.empty() || digits.size() > 5
        || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int port = 0;
    for (const char c : digits)
        port = port * 10 + (c - '0');
    // Port 0 and values such as 99999 pass the digit check but are refused here.
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

// Splits "host", "host:port", "[v6]" or "[v6]:port"; no value for anything else.
std::optional<std::pair<std::string, std::optional<int>>> splitAuthority(std::string_view authority)
{
    // An "@" means the URL carries user information, and this form does not include it in the
    // signature, so the URL is refused.
    if (authority.empty() || authority.find('@') != std::string_view::npos)
        return std::nullopt;
    std::string_view host = authority;
    std::string_view rest;
    if (authority.front() == '[') {
        const auto close = authority.find(']');
        // "[]" (close at index 1) and an unclosed "[" are refused. Text after "]" must be empty or
        // ":port".
        if (close == std::string_view::npos || close < 2)
            return std::nullopt;
        host = authority.substr(0, close + 1);
        rest = authority.substr(close + 1);
    } else if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        rest = authority.substr(colon);
    }
    if (host.empty())
        return std::nullopt;
    std::optional<int> port;
    if (!rest.empty()) {
        if (rest.front() != ':')
            return std::nullopt;
        port = portNumber(rest.substr(1));
        if (!port)
            return std::nullopt;
    }
    // The host is lowered because host names ignore case; the port stays separate so splitURL can
    // drop a default port.
    return std::make_pair(lowered(host), port);
}

std::optional<SplitURL> splitURL(std::string_view url)
{
    // Checked on the whole URL before the fragment is cut, so a space anywhere, even after "#",
    // refuses it.
    if (url.empty() || !std::all_of(url.begin(), url.end(), isVisibleASCII))
        return std::nullopt;
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos)
        return std::nullopt;
    const std::string scheme = lowered(url.substr(0, schemeEnd));
    // Only http and https have a default port; any other scheme gives 0 and is refused.
    const int defaultPort = scheme == "http" ? 80 : scheme == "https" ? 443 : 0;
    if (defaultPort == 0)
        return std::nullopt;

    std::string_view rest = url.substr(schemeEnd + 3);
    // The fragment is never sent, so it is removed before the authority and query are found.
    if (const auto hash = rest.find('#'); hash != std::string_view::npos)
        rest = rest.substr(0, hash);
    const auto authorityEnd = std::min(rest.find_first_of("/?"), rest.size());
    const auto authority = splitAuthority(rest.substr(0, authorityEnd));
    if (!authority)
        return std::nullopt;
    rest = rest.substr(authorityEnd);
    const auto queryStart = std::min(rest.find('?'), rest.size());
    const std::string_view path = rest.substr(0, queryStart);
    const std::string_view query = queryStart < rest.size() ? rest.substr(queryStart + 1) : std::string_view();
    // The path is decoded only to check that its escapes are valid; the base URI keeps the path
    // exactly as written.
    if (!percentDecoded(path) || hasDotSegment(path))
        return std::nullopt;

    SplitURL split;
    split.baseURI = scheme + "://" + authority->first;
    if (authority->second && *authority->second != defaultPort)
        split.baseURI += ":" + std::to_string(*authority->second);
    split.baseURI += path.empty() ? std::string("/") : std::string(path);

    std::size_t start = 0;
    // Empty items such as the one between "a=1&&b=2" are skipped. The loop ends when start passes
    // the size after the last "&".
    while (start <= query.size() && !query.empty()) {
        const auto end = std::min(query.find('&', start), query.size());
        const std::string_view item = query.substr(start, end - start);
        if (!item.empty()) {
            const auto equals = item.find('=');
            auto name = percentDecoded(item.substr(0, equals));
            // An item without "=" ("flag") reads as name "flag" with an empty value. Only the
            // first "=" splits, so "a=b=c" gives value "b=c".
            auto value = equals == std::string_view::npos ? std::optional<std::string>(std::string())
                                                          : percentDecoded(item.substr(equals + 1));
            if (!name || !value)
                return std::nullopt;
            split.queryItems.emplace_back(std::move(*name), std::move(*value));
        }
        start = end + 1;
    }
    return split;
}

void setAuthorization(HTTPRequest &request, std::string value)
{
    auto &headers = request.headers;
    // Every existing Authorization header is removed, whatever its case, so signing the same
    // request twice leaves exactly one.
    headers.erase(std::remove_if(headers.begin(), headers.end(),
                      [](const auto &h) { return lowered(h.first) == "authorization"; }),
        headers.end());
    headers.emplace_back("Authorization", std::move(value));
}

} // namespace

OAuth1Signer::OAuth1Signer(
    std::string consumerKey, std::string consumerSecret, std::string tokenValue, std::string tokenSecret)
    : m_consumerKey(std::move(consumerKey))
    , m_consumerSecret(std::move(consumerSecret))
    , m_tokenValue(std::move(tokenValue))
    , m_tokenSecret(std::move(tokenSecret))
{
}

// Every parameter, the base URI and the secrets go through this one encoding, so the base string
// and the header agree.
std::string OAuth1Signer::encode(std::string_view text)
{
    return APIAddress::percentEncoded(text);
}

std::optional<std::string> OAuth1Signer::makeNonce()
{
    std::array<unsigned char, 16> bytes {};
    // If the random source fails there is no nonce, and sign() returns false without touching the
    // request.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        return std::nullopt;
    // The nonce is 16 random bytes shaped as a UUID and written as 32 upper-case hexadecimal
    // characters, without dashes.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string nonce;
    nonce.reserve(32);
    for (const unsigned char b : bytes) {
        nonce.push_back(hex[b >> 4]);
        nonce.push_back(hex[b & 0x0F]);
    }
    return nonce;
}

std::optional<std::string> OAuth1Signer::signatureBaseString(
    const HTTPRequest &request, std::string_view nonce, std::string_view timestamp) const
{
    const auto split = splitURL(request.url);
    if (!split)
        return std::nullopt;

    // Names and values in this list are already encoded, just like the query items added next, so
    // the sort below compares encoded text.
    std::vector<std::pair<std::string, std::string>> pairs {
        { "oauth_consumer_key", encode(m_consumerKey) },
        { "oauth_nonce", encode(nonce) },
        { "oauth_signature_method", signatureMethod },
        { "oauth_timestamp", encode(timestamp) },
        { "oauth_token", encode(m_tokenValue) },
        { "oauth_version", protocolVersion },
    };
    for (const auto &[name, value] : split->queryItems)
        pairs.emplace_back(encode(name), encode(value));
    // std::pair sorts by name and then by value, byte by byte, so repeated query names such as
    // "a=2&a=1" end up ordered by value.
    std::sort(pairs.begin(), pairs.end());

    std::string parameters;
    for (const auto &[name, value] : pairs) {
        if (!parameters.empty())
            parameters += '&';
        parameters += name + "=" + value;
    }
    // An empty method signs as "GET". The method is not changed to upper case, so a caller must
    // already send it in that form.
    const std::string method = request.method.empty() ? std::string("GET") : request.method;
    // The joined parameter string is encoded a second time as a whole, so "=" and "&" inside it
    // become "%3D" and "%26".
    return method + "&" + encode(split->baseURI) + "&" + encode(parameters);
}

std::string OAuth1Signer::signature(std::string_view baseString) const
{
    // Both secrets are encoded and joined with "&". An empty token secret still leaves the
    // trailing "&".
    const std::string key = encode(m_consumerSecret) + "&" + encode(m_tokenSecret);
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest {};
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
        reinterpret_cast<const unsigned char *>(baseString.data()), baseString.size(), digest.data(), &length);
    // A SHA-1 digest is 20 bytes, so the result is 28 Base64 characters.
    return base64Encoded(std::string_view(reinterpret_cast<const char *>(digest.data()), length));
}

bool OAuth1Signer::sign(HTTPRequest &request) const
{
    const auto nonce = makeNonce();
    if (!nonce)
        return false;
    // The timestamp is whole seconds since the system clock's epoch, written in decimal.
    const auto seconds
        = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    return sign(request, *nonce, std::to_string(seconds.count()));
}

// Fixed inputs give the same header every time. If the URL is refused, the method returns false
// before the request is changed.
bool OAuth1Signer::sign(HTTPRequest &request, std::string_view nonce, std::string_view timestamp) const
{
    const auto baseString = signatureBaseString(request, nonce, timestamp);
    if (!baseString)
        return false;
    const auto quoted
        = [](std::string_view name, const std::string &value) { return std::string(name) + "=\"" + value + "\""; };
    std::string header = "OAuth ";
    header += quoted("oauth_consumer_key", encode(m_consumerKey)) + ", ";
    header += quoted("oauth_nonce", encode(nonce)) + ", ";
    // The Base64 signature can hold "+", "/" and "=", so it is percent-encoded before it is
    // quoted.
    header += quoted("oauth_signature", encode(signature(*baseString))) + ", ";
    header += quoted("oauth_signature_method", signatureMethod) + ", ";
    header += quoted("oauth_timestamp", encode(timestamp)) + ", ";
    header += quoted("oauth_token", encode(m_tokenValue)) + ", ";
    header += quoted("oauth_version", protocolVersion);
    // Any Authorization header the caller set is replaced; this header is appended after the
    // caller's other headers.
    setAuthorization(request, std::move(header));
    return true;
}

} // namespace KestrovaAPI
