/*
 * Checks OAuth1Signer's HMAC-SHA1 signing of HTTPRequest values: the base string built for a fixed
 * nonce and timestamp, the signature, the Authorization header that sign() writes, nonce
 * generation, and refusal of URLs it cannot split. The anonymous-namespace helpers take a base
 * string apart again. partsOf splits it at its first two '&' and percent-decodes the URI and
 * parameter parts once, and parameterNames lists the names in the order they appear. Tests
 * therefore compare structure instead of whole encoded strings. authorizationOf fetches the single
 * exact-case Authorization header and records a duplicate as a test failure.
 */
#include "KestrovaAPI/OAuth1Signer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>

using namespace KestrovaAPI;

namespace {

// The consumer and token of the OAuth Core 1.0 worked example (appendix A).
const OAuth1Signer photos("dpf43f3p2l4k3l03", "kd94hf93k423kf44", "nnpp935s01sl7vtp", "pfkkdhi9sl3r4s00");

HTTPRequest get(std::string url, std::string method = "GET")
{
    // Only method and URL are set; headers start empty.
    HTTPRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    return request;
}

std::string percentDecoded(const std::string &text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// The three parts of a base string: method, base URI and normalised parameters,
// the last two decoded once.
std::vector<std::string> partsOf(const std::string &baseString)
{
    // Encoded parts contain no raw '&', so the first two are the separators: for "GET&a&b", first
    // is 3 and second is 5, giving "GET", "a" and "b".
    const auto first = baseString.find('&');
    const auto second = baseString.find('&', first + 1);
    return { baseString.substr(0, first), percentDecoded(baseString.substr(first + 1, second - first - 1)),
        percentDecoded(baseString.substr(second + 1)) };
}

std::vector<std::string> parameterNames(const std::string &normalised)
{
    // Keeps the text before each '='; an item without '=' yields the whole item, and an empty
    // string yields no names.
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < normalised.size()) {
        // find gives npos for the last item, which min clamps to the end of the string.
        const auto end = std::min(normalised.find('&', start), normalised.size());
        const auto item = normalised.substr(start, end - start);
        names.push_back(item.substr(0, item.find('=')));
        start = end + 1;
    }
    return names;
}

std::optional<std::string> authorizationOf(const HTTPRequest &request)
{
    std::optional<std::string> found;
    for (const auto &[name, value] : request.headers) {
        // Only this exact spelling matches, so a leftover lowercase "authorization" would slip
        // past here; the header test checks the total header count for that case.
        if (name == "Authorization") {
            EXPECT_FALSE(found) << "two Authorization headers";
            found = value;
        }
    }
    return found;
}

} // namespace

TEST(OAuth1SignerTest, ReproducesTheWorkedExampleOfOAuthCore)
{
    HTTPRequest request = get("http://photos.example.net/photos?file=vacation.jpg&size=original");
    // With nonce and timestamp fixed, the base string, header and signature must all match these
    // expected values exactly.
    EXPECT_EQ(photos.signatureBaseString(request, "kllo9940pd9333jh", "1191242096"),
        "GET&http%3A%2F%2Fphotos.example.net%2Fphotos&file%3Dvacation.jpg%26oauth_consumer_key%3Ddpf43f3p2l4k3l03"
        "%26oauth_nonce%3Dkllo9940pd9333jh%26oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D1191242096"
        "%26oauth_token%3Dnnpp935s01sl7vtp%26oauth_version%3D1.0%26size%3Doriginal");

    ASSERT_TRUE(photos.sign(request, "kllo9940pd9333jh", "1191242096"));
    // The header lists the seven protocol parameters in sorted order, each value percent-encoded
    // and quoted and separated by ", ", so the signature's '+', '/' and '=' appear encoded.
    EXPECT_EQ(authorizationOf(request),
        "OAuth oauth_consumer_key=\"dpf43f3p2l4k3l03\", oauth_nonce=\"kllo9940pd9333jh\", "
        "oauth_signature=\"tR3%2BTy81lMeYAr%2FFid0kMTYa%2FWM%3D\", oauth_signature_method=\"HMAC-SHA1\", "
        "oauth_timestamp=\"1191242096\", oauth_token=\"nnpp935s01sl7vtp\", oauth_version=\"1.0\"");
    // signature() gives the plain Base64 text that the header carries encoded.
    EXPECT_EQ(photos.signature(*photos.signatureBaseString(request, "kllo9940pd9333jh", "1191242096")),
        "tR3+Ty81lMeYAr/Fid0kMTYa/WM=");
    // The URL itself is left as it was: the protocol parameters travel in the header only.
    EXPECT_EQ(request.url, "http://photos.example.net/photos?file=vacation.jpg&size=original");
}

TEST(OAuth1SignerTest, NormalisesTheParametersAndTheBaseURI)
{
    struct Case
    {
        const char *name;
        std::string method;
        std::string url;
        std::string baseURI;
        std::vector<std::string> names; // in normalised order
        std::string mustContain; // in the (encoded) base string
    };
    // These are the six protocol parameters every base string carries. with() merges a case's
    // query names into them and sorts by byte, which is the normalised order expected.
    const std::vector<std::string> protocol { "oauth_consumer_key", "oauth_nonce", "oauth_signature_method",
        "oauth_timestamp", "oauth_token", "oauth_version" };
    const auto with = [&](std::vector<std::string> names) {
        names.insert(names.end(), protocol.begin(), protocol.end());
        std::sort(names.begin(), names.end());
        return names;
    };
    // clang-format off
    const Case cases[] = {
        { "price guide query", "GET",
          "https://api.example.com/api/store/v1/items/SET/421/price?new_or_used=N&guide_type=sold&country_code=US&currency_code=USD",
          "https://api.example.com/api/store/v1/items/SET/421/price",
          { "country_code", "currency_code", "guide_type", "new_or_used", "oauth_consumer_key", "oauth_nonce",
            "oauth_signature_method", "oauth_timestamp", "oauth_token", "oauth_version" },
          "guide_type%3Dsold%26new_or_used%3DN%26oauth_consumer_key" },
        { "no query", "GET", "https://h.example/x", "https://h.example/x", protocol, "&oauth_consumer_key%3D" },
        { "item without =", "GET", "https://h.example/x?flag", "https://h.example/x", with({ "flag" }), "flag%3D%26" },
        { "equal names by value", "GET", "https://h.example/x?a=z&a=y&b=1", "https://h.example/x",
          with({ "a", "a", "b" }), "a%3Dy%26a%3Dz%26b%3D1" },
        { "blank in a value", "GET", "https://h.example/x?q=LEGO%20421", "https://h.example/x", with({ "q" }),
          "q%3DLEGO%2520421" },
        { "plus stays a plus", "GET", "https://h.example/x?q=a+b", "https://h.example/x", with({ "q" }),
          "q%3Da%252Bb" },
        { "unset method", "", "https://h.example/x", "https://h.example/x", protocol, "" },
        { "default https port", "GET", "HTTPS://API.Example.COM:443/P", "https://api.example.com/P", protocol, "" },
        { "default http port", "GET", "http://h.example:80/", "http://h.example/", protocol, "" },
        { "other port", "GET", "https://127.0.0.1:8443/x", "https://127.0.0.1:8443/x", protocol, "" },
        { "https port on http", "GET", "http://h.example:443/x", "http://h.example:443/x", protocol, "" },
        { "IPv6 with port", "GET", "https://[::1]:8443/x", "https://[::1]:8443/x", protocol, "" },
        { "empty path", "GET", "https://h.example?x=1", "https://h.example/", with({ "x" }), "" },
        { "fragment dropped", "GET", "https://h.example/x?y=2#frag", "https://h.example/x", with({ "y" }), "" },
        { "path as sent", "GET", "https://h.example/items/SET/a%2Fb%7e/price", "https://h.example/items/SET/a%2Fb%7e/price",
          protocol, "%2Fitems%2FSET%2Fa%252Fb%257e%2Fprice" },
        { "POST", "POST", "https://h.example/x", "https://h.example/x", protocol, "" },
    };
    // clang-format on
    for (const Case &c : cases) {
        // The nonce and timestamp are fixed so the base strings stay stable. mustContain is
        // checked on the still-encoded text: a value's own %20 shows as %2520 and a '+' as %252B,
        // which shows the '+' is taken literally, not read as a blank.
        const auto base = photos.signatureBaseString(get(c.url, c.method), "nonce", "1");
        ASSERT_TRUE(base) << c.name;
        const auto parts = partsOf(*base);
        // An empty method is expected to be signed as GET.
        EXPECT_EQ(parts[0], c.method.empty() ? "GET" : c.method) << c.name;
        // Per the cases, the base URI lowercases scheme and host and drops :443 only on https and
        // :80 only on http. It turns an empty path into "/", drops query and fragment, and keeps
        // the path's own escapes untouched.
        EXPECT_EQ(parts[1], c.baseURI) << c.name;
        EXPECT_EQ(parameterNames(parts[2]), c.names) << c.name;
        EXPECT_NE(base->find(c.mustContain), std::string::npos) << c.name << ": " << *base;
    }
}

TEST(OAuth1SignerTest, EncodesKeysAndSecretsInTheHeaderAndTheSigningKey)
{
    // RFC 5849 section 3.6: only unreserved characters stay as they are.
    EXPECT_EQ(OAuth1Signer::encode("a-._~Z9 +/=%&é"), "a-._~Z9%20%2B%2F%3D%25%26%C3%A9");

    // Consumer key and token hold characters that must be encoded in the header; the token secret
    // is empty.
    const OAuth1Signer odd("key with/slash", "sec&ret", "tok=en", "");
    HTTPRequest request = get("https://h.example/x");
    ASSERT_TRUE(odd.sign(request, "n", "1"));
    const std::string header = *authorizationOf(request);
    EXPECT_NE(header.find("oauth_consumer_key=\"key%20with%2Fslash\""), std::string::npos) << header;
    EXPECT_NE(header.find("oauth_token=\"tok%3Den\""), std::string::npos) << header;
    // An empty token secret leaves the key ending in "&": a different key gives a different signature.
    const OAuth1Signer other("key with/slash", "sec&ret", "tok=en", "x");
    // Both signers get the same base string, so only the signing key differs between the two
    // signatures.
    const auto base = *odd.signatureBaseString(request, "n", "1");
    EXPECT_NE(odd.signature(base), other.signature(base));
}

TEST(OAuth1SignerTest, HeaderHasSevenParametersAndReplacesAnEarlierOne)
{
    HTTPRequest request = get("https://h.example/x?a=1");
    // A lowercase "authorization" is expected to be recognised and replaced. Signing twice must
    // still leave a single Authorization header, placed after the other headers.
    request.headers = { { "authorization", "Basic old" }, { "X-Other", "kept" } };
    ASSERT_TRUE(photos.sign(request));
    ASSERT_TRUE(photos.sign(request));
    const std::string header = *authorizationOf(request);
    ASSERT_EQ(request.headers.size(), 2u);
    EXPECT_EQ(request.headers[0], (std::pair<std::string, std::string>("X-Other", "kept")));

    // sign() picks the nonce and timestamp itself here, so the regex captures them; the nonce must
    // be 32 uppercase hex digits.
    const std::regex shape("OAuth oauth_consumer_key=\"dpf43f3p2l4k3l03\", oauth_nonce=\"([0-9A-F]{32})\", "
                           "oauth_signature=\"([A-Za-z0-9%]+)\", oauth_signature_method=\"HMAC-SHA1\", "
                           "oauth_timestamp=\"([0-9]+)\", oauth_token=\"nnpp935s01sl7vtp\", oauth_version=\"1.0\"");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(header, match, shape)) << header;
    const std::string nonce = match[1];
    // With the hyphens removed, index 12 holds the UUID version digit and index 16 the variant
    // digit, which must be 8, 9, A or B.
    EXPECT_EQ(nonce[12], '4'); // a version-4 UUID
    EXPECT_NE(std::string("89AB").find(nonce[16]), std::string::npos);
    const long long timestamp = std::stoll(match[3]);
    const long long now
        = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // Allows five seconds between the signer's clock read and this one.
    EXPECT_LE(std::llabs(now - timestamp), 5);
    // The signature in the header is the one over this request with these values.
    EXPECT_EQ(percentDecoded(match[2]), photos.signature(*photos.signatureBaseString(request, nonce, match[3].str())));
}

TEST(OAuth1SignerTest, NoncesAreFreshForEveryCall)
{
    std::set<std::string> nonces;
    // 200 calls must each give a set optional holding 32 characters, all 200 of them distinct.
    for (int i = 0; i < 200; ++i) {
        const auto nonce = OAuth1Signer::makeNonce();
        ASSERT_TRUE(nonce);
        EXPECT_EQ(nonce->size(), 32u);
        nonces.insert(*nonce);
    }
    EXPECT_EQ(nonces.size(), 200u);
}

TEST(OAuth1SignerTest, URLsThatCannotBeSplitLeaveTheRequestUnsigned)
{
    // Each URL must be refused. They cover a missing or unsupported scheme, user info, an empty
    // host, an empty, zero, too large or non-digit port, and broken IPv6 brackets. The rest cover
    // raw blanks, control or non-ASCII bytes, bad escapes and dot segments.
    const char *urls[] = {
        "",
        "photos.example.net/photos",
        "ftp://h.example/x",
        "https://user:pw@h.example/x",
        "https:///x",
        "https://h.example:/x",
        "https://h.example:0/x",
        "https://h.example:65536/x",
        "https://h.example:8a/x",
        "https://[::1/x",
        "https://[::1]x/y",
        "https://h.example/a b",
        "https://h.example/x?q=a b",
        "https://h.example/x\r\nX-Injected: 1",
        "https://h.example/\xC3\xA4",
        "https://h.example/x?q=%zz",
        "https://h.example/x?q=%4",
        "https://h.example/%G1",
        "https://h.example/a/../b",
        "https://h.example/./b",
    };
    for (const char *url : urls) {
        HTTPRequest request = get(url);
        // The existing header must survive the refused sign() unchanged, so a failed call leaves
        // no partial Authorization header behind.
        request.headers = { { "Accept", "application/json" } };
        EXPECT_FALSE(photos.signatureBaseString(request, "n", "1")) << url;
        EXPECT_FALSE(photos.sign(request)) << url;
        EXPECT_EQ(
            request.headers, (std::vector<std::pair<std::string, std::string>> { { "Accept", "application/json" } }))
            << url;
    }
}
