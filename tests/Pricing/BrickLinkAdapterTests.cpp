/*
 * Drives BrickLinkAdapter against a loopback TLS server that records path, target, decoded query
 * parameters and the Authorization header of every request. It answers through a replaceable
 * respond function, which by default echoes the requested new_or_used into a price guide. Fetching
 * one set makes four OAuth-signed GETs (new sold, new stock, used sold, used stock), and the tests
 * rebuild each signature from what the server received. They also cover item-number encoding, how
 * answer shapes become results or failures, credential and address checks, and limiter spacing
 * with cancellation. Credentials come from a map the loader reads, so a test breaks one by
 * changing one entry.
 */
#include "ManualLimiterClock.h"
#include "TestSupport.h"

#include "KestrovaAPI/BrickLinkAdapter.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>

using namespace KestrovaAPI;
using namespace std::chrono_literals;
using KestrovaCore::Decimal;
using KestrovaCore::PricingCondition;
using KestrovaCore::PricingGuideType;
using KestrovaTest::ManualLimiterClock;
using KestrovaTest::TlsServer;

namespace {

using LoadResult = KestrovaCore::Expected<std::optional<std::string>, CredentialLoadError>;

// A price-guide answer; `meta` is the status code of its "meta" block.
std::string guide(const char *newOrUsed, const char *avg, int meta = 200)
{
    // Builds a guide whose avg and meta code vary. min is "10.5000", max is "99.0000",
    // unit_quantity is 7 and total_quantity is 9, which lets tests tell which quantity becomes
    // quantitySold.
    return R"({"meta":{"description":"OK","message":"OK","code":)" + std::to_string(meta)
        + R"(},"data":{"item":{"no":"421","type":"SET"},"new_or_used":")" + newOrUsed
        + R"(","currency_code":"USD","min_price":"10.5000","max_price":"99.0000","avg_price":")" + avg
        + R"(","qty_avg_price":"40.0000","unit_quantity":7,"total_quantity":9}})";
}

// Replaces the first occurrence of part only.
std::string replaced(std::string text, const std::string &part, const std::string &by)
{
    return text.replace(text.find(part), part.size(), by);
}

// A loopback BrickLink store API: records every request and answers from
// `respond` (status and body).
class BrickLinkAdapterTest : public ::testing::Test
{
protected:
    struct Seen
    {
        std::string path;
        std::string target;
        // Reads one decoded query value, giving "" when the parameter is absent.
        std::string query(const char *name) const { return params.count(name) ? params.find(name)->second : ""; }
        httplib::Params params;
        std::string authorization;
    };
    struct Answer
    {
        int status = 200;
        std::string body;
    };

    // Recording and respond both run under the lock, so answerWith can swap respond while the
    // server runs.
    void SetUp() override
    {
        server.server().Get(R"(/.*)", [this](const httplib::Request &req, httplib::Response &res) {
            std::lock_guard lock(mutex);
            seen.push_back({ req.path, req.target, req.params, req.get_header_value("Authorization") });
            const Answer answer = respond(req);
            res.status = answer.status;
            res.set_content(answer.body, "application/json");
        });
        server.start();
        host = server.host();
    }

    void answerWith(std::function<Answer(const httplib::Request &)> fn)
    {
        std::lock_guard lock(mutex);
        respond = std::move(fn);
    }

    std::vector<Seen> requests()
    {
        std::lock_guard lock(mutex);
        return seen;
    }

    BrickLinkAdapter makeAdapter()
    {
        return BrickLinkAdapter([this](const std::string &key) { return loader(key); }, [this] { return host; }, clock);
    }

    TlsServer server;
    std::mutex mutex;
    std::vector<Seen> seen;
    // Echoing new_or_used makes each answer name the condition that was asked for.
    std::function<Answer(const httplib::Request &)> respond = [](const httplib::Request &req) {
        return Answer { 200, guide(req.get_param_value("new_or_used").c_str(), "45.5") };
    };
    std::string host;
    std::shared_ptr<ManualLimiterClock> clock = std::make_shared<ManualLimiterClock>();
    std::vector<std::string> keysAsked;
    std::map<std::string, std::optional<std::string>> credentials { { "consumer_key", "ck" },
        { "consumer_secret", "cs" }, { "token_value", "tv" }, { "token_secret", "ts" } };
    // credentials[key] inserts nullopt for a key not in the map, so an unlisted key reads as
    // missing.
    std::function<LoadResult(const std::string &)> loader = [this](const std::string &key) -> LoadResult {
        keysAsked.push_back(key);
        return credentials[key];
    };
};

} // namespace

// One fetch makes four requests to the same price path, in the order new sold, new stock, used
// sold, used stock. Each carries US country and USD currency.
TEST_F(BrickLinkAdapterTest, AsksFourSignedPriceGuidesInOrder)
{
    auto adapter = makeAdapter();
    const auto before = std::chrono::system_clock::now();
    const auto result = adapter.fetchPrices("421-1");
    ASSERT_TRUE(result) << describe(result.error());

    const auto all = requests();
    ASSERT_EQ(all.size(), 4u);
    const std::pair<const char *, const char *> pairs[]
        = { { "N", "sold" }, { "N", "stock" }, { "U", "sold" }, { "U", "stock" } };
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(all[i].path, "/api/store/v1/items/SET/421/price");
        EXPECT_EQ(all[i].target,
            std::string("/api/store/v1/items/SET/421/price?new_or_used=") + pairs[i].first
                + "&guide_type=" + pairs[i].second + "&country_code=US&currency_code=USD");
        // Signed over the request exactly as the server received it (the loopback
        // server hands header values over percent-decoded).
        const std::string &auth = all[i].authorization;
        // The header must begin with the consumer key followed by the nonce.
        ASSERT_EQ(auth.rfind("OAuth oauth_consumer_key=\"ck\", oauth_nonce=\"", 0), 0u) << auth;
        // Extracts the quoted value that follows name=" up to the next double quote.
        const auto field = [&](const std::string &name) {
            const auto start = auth.find(name + "=\"") + name.size() + 2;
            return auth.substr(start, auth.find('"', start) - start);
        };
        // Rebuilds the request from host and the target as received, then recomputes the signature
        // with the header's own nonce and timestamp; it must match the one sent.
        HTTPRequest asReceived;
        asReceived.url = "https://" + host + all[i].target;
        const OAuth1Signer signer("ck", "cs", "tv", "ts");
        const auto base = signer.signatureBaseString(asReceived, field("oauth_nonce"), field("oauth_timestamp"));
        ASSERT_TRUE(base);
        EXPECT_EQ(field("oauth_signature"), signer.signature(*base));
    }
    EXPECT_NE(all[0].authorization, all[1].authorization); // a fresh nonce per request
    // All four credentials are loaded once each, in this order.
    EXPECT_EQ(
        keysAsked, (std::vector<std::string> { "consumer_key", "consumer_secret", "token_value", "token_secret" }));

    ASSERT_EQ(result->size(), 4u);
    const std::pair<PricingCondition, PricingGuideType> expected[]
        = { { PricingCondition::new_, PricingGuideType::sold }, { PricingCondition::new_, PricingGuideType::stock },
              { PricingCondition::used, PricingGuideType::sold }, { PricingCondition::used, PricingGuideType::stock } };
    for (std::size_t i = 0; i < 4; ++i) {
        const PriceResult &r = (*result)[i];
        EXPECT_EQ(r.setNumber, "421-1");
        EXPECT_EQ(r.condition, expected[i].first);
        EXPECT_EQ(r.guideType, expected[i].second);
        // The guide's "10.5000" and "99.0000" compare equal to 10.5 and 99, so trailing zeros do
        // not matter.
        EXPECT_EQ(r.avgPrice, Decimal::parse("45.5"));
        EXPECT_EQ(r.minPrice, Decimal::parse("10.5"));
        EXPECT_EQ(r.maxPrice, Decimal::parse("99"));
        // quantitySold is unit_quantity (7), not total_quantity (9).
        EXPECT_EQ(r.quantitySold, 7);
        EXPECT_EQ(r.currency, "USD");
        EXPECT_EQ(r.providerName, "bricklink");
        EXPECT_GE(r.fetchDate, before);
        EXPECT_TRUE(r.forecasts.empty() && r.growthRates.empty());
        EXPECT_FALSE(r.retailPrice || r.retailPriceCurrency || r.retiredDate);
    }
}

// A trailing "-1" is dropped from the item number ("10-1" becomes 10), while "-2" and "-12" stay.
// The rest is encoded as one segment, and results keep the set number as given.
TEST_F(BrickLinkAdapterTest, ItemNumberIsOneEncodedPathSegment)
{
    auto adapter = makeAdapter();
    struct Case
    {
        std::string setNumber;
        std::string path;
    };
    const Case cases[] = {
        { "600-2", "/api/store/v1/items/SET/600-2/price" },
        { "10-1", "/api/store/v1/items/SET/10/price" },
        { "710-12", "/api/store/v1/items/SET/710-12/price" },
        { "a/../b?x#-1", "/api/store/v1/items/SET/a%2F..%2Fb%3Fx%23/price" },
        { "a b", "/api/store/v1/items/SET/a%20b/price" },
    };
    // seen is cleared per case so all[0] is this case's first request.
    for (const Case &c : cases) {
        {
            std::lock_guard lock(mutex);
            seen.clear();
        }
        const auto result = adapter.fetchPrices(c.setNumber);
        ASSERT_TRUE(result) << c.setNumber;
        const auto all = requests();
        ASSERT_EQ(all.size(), 4u) << c.setNumber;
        EXPECT_EQ(all[0].target.substr(0, all[0].target.find('?')), c.path);
        EXPECT_EQ((*result)[0].setNumber, c.setNumber);
    }
}

// Data with a non-200 meta code still counts, while a missing or null data member gives zero
// results without failing. A failed used pair leaves the two new results. Only when every request
// fails does the fetch fail, and then the error carries the code and status but not the host. A
// meta block without a code is a decoding error.
TEST_F(BrickLinkAdapterTest, AnswersMapAsDescribed)
{
    struct Case
    {
        const char *name;
        std::function<Answer(const httplib::Request &)> respond;
        std::size_t results; // when the fetch succeeds
        std::optional<HTTPError::Code> failure; // the whole fetch fails with this
        long status = 0;
    };
    // Gives one answer to used requests and another to new ones, so only the used pair can be made
    // to fail.
    const auto forUsedOnly = [](Answer used, Answer other) {
        return [=](const httplib::Request &req) { return req.get_param_value("new_or_used") == "U" ? used : other; };
    };
    const auto always = [](Answer a) { return [=](const httplib::Request &) { return a; }; };
    const Answer good { 200, guide("N", "1") };
    // clang-format off
    const Case cases[] = {
        { "good answers", always(good), 4, std::nullopt },
        { "no payload", always({ 200, R"({"meta":{"description":"x","message":"x","code":404}})" }), 0, std::nullopt },
        { "null payload", always({ 200, R"({"meta":{"description":"x","message":"x","code":404},"data":null})" }), 0,
          std::nullopt },
        { "payload with an error status", always({ 200, guide("N", "1", 500) }), 4, std::nullopt },
        { "used answers malformed", forUsedOnly({ 200, "not json" }, good), 2, std::nullopt },
        { "used lacks unit_quantity", forUsedOnly({ 200, replaced(guide("U", "1"), "\"unit_quantity\":7,", "") }, good),
          2, std::nullopt },
        { "used gives HTTP 500", forUsedOnly({ 500, "" }, good), 2, std::nullopt },
        { "all lack meta code", always({ 200, R"({"meta":{"description":"x","message":"x"}})" }), 0,
          HTTPError::Code::decodingError },
        { "all quantities as text", always({ 200, replaced(guide("N", "1"), "\"unit_quantity\":7", "\"unit_quantity\":\"7\"") }),
          0, HTTPError::Code::decodingError },
        { "all refused", always({ 401, R"({"meta":{"code":401}})" }), 0, HTTPError::Code::httpError, 401 },
        { "all HTTP 500", always({ 500, "" }), 0, HTTPError::Code::httpError, 500 },
    };
    // clang-format on
    for (const Case &c : cases) {
        answerWith(c.respond);
        const auto result = makeAdapter().fetchPrices("421-1");
        if (c.failure) {
            ASSERT_FALSE(result) << c.name;
            const auto *e = std::get_if<HTTPError>(&result.error());
            ASSERT_NE(e, nullptr) << c.name << ": " << describe(result.error());
            EXPECT_EQ(e->code, *c.failure) << c.name;
            if (c.status) {
                EXPECT_EQ(e->statusCode, c.status) << c.name;
            }
            EXPECT_EQ(describe(result.error()).find(host), std::string::npos) << c.name;
        } else {
            ASSERT_TRUE(result) << c.name << ": " << describe(result.error());
            EXPECT_EQ(result->size(), c.results) << c.name;
        }
    }

    // Price texts that are not decimal numbers give no value; the result stays.
    answerWith(always({ 200, guide("N", "abc") }));
    // The price text "abc" leaves avgPrice empty, yet all four results remain and min still
    // parses.
    const auto abc = makeAdapter().fetchPrices("421-1");
    ASSERT_TRUE(abc);
    ASSERT_EQ(abc->size(), 4u);
    EXPECT_FALSE((*abc)[0].avgPrice.has_value());
    EXPECT_EQ((*abc)[0].minPrice, Decimal::parse("10.5"));
}

// Credentials are read in order and loading stops at the first bad one, so keysAsked matches its
// position, e.g. 2 for consumer_secret. Empty reads as missing; CR LF, NUL, SOH or DEL read as
// invalid.
TEST_F(BrickLinkAdapterTest, MissingOrUnsendableCredentialsFailBeforeAnyRequest)
{
    struct Case
    {
        const char *name;
        const char *key;
        std::optional<std::string> value;
        const char *description;
        std::size_t keysAsked;
    };
    const char *missing = "Missing credentials for BrickLink. Please configure them in Settings.";
    const char *invalid = "Invalid credentials for BrickLink. Please check them in Settings.";
    const Case cases[] = {
        { "no consumer key", "consumer_key", std::nullopt, missing, 1 },
        { "empty consumer secret", "consumer_secret", std::string(), missing, 2 },
        { "no token value", "token_value", std::nullopt, missing, 3 },
        { "empty token secret", "token_secret", std::string(), missing, 4 },
        { "CR LF in consumer key", "consumer_key", std::string("ck\r\nX: 1"), invalid, 1 },
        { "NUL in token secret", "token_secret", std::string("t\0s", 3), invalid, 4 },
        { "SOH in consumer secret", "consumer_secret", std::string("cs\x01"), invalid, 2 },
        { "DEL in token value", "token_value", std::string("t\x7fv"), invalid, 3 },
    };
    for (const Case &c : cases) {
        // The map is restored after each case so every case breaks exactly one credential.
        const auto saved = credentials;
        credentials[c.key] = c.value;
        keysAsked.clear();
        auto adapter = makeAdapter();
        const auto result = adapter.fetchPrices("421-1");
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(describe(result.error()), c.description) << c.name;
        EXPECT_EQ(keysAsked.size(), c.keysAsked) << c.name;
        EXPECT_EQ(adapter.configurationError(),
            "BrickLink credentials not configured. Please add your OAuth keys in Settings.")
            << c.name;
        credentials = saved;
    }
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(clock->nowCalls(), 0);

    // A loader failure surfaces unchanged, and configurationError reports the credentials missing.
    loader
        = [](const std::string &) -> LoadResult { return KestrovaCore::unexpected(CredentialLoadError { "locked" }); };
    auto adapter = makeAdapter();
    const auto failed = adapter.fetchPrices("421-1");
    ASSERT_FALSE(failed);
    EXPECT_TRUE(std::holds_alternative<CredentialLoadError>(failed.error()));
    EXPECT_EQ(
        adapter.configurationError(), "BrickLink credentials not configured. Please add your OAuth keys in Settings.");

    // When every credential loads, configurationError is nullopt and sends nothing.
    loader = [](const std::string &) -> LoadResult { return std::optional<std::string>("x"); };
    EXPECT_EQ(makeAdapter().configurationError(), std::nullopt);
    EXPECT_TRUE(requests().empty());
}

TEST_F(BrickLinkAdapterTest, AddressesThatCannotBeBuiltFailWithoutRequests)
{
    // Dropping the "-1" suffix turns "-1" into "" and "..-1" into "..", so these fail URL building
    // like "", "." and "..".
    for (const char *setNumber : { "", ".", "..", "-1", "..-1" }) {
        const auto result = makeAdapter().fetchPrices(setNumber);
        ASSERT_FALSE(result) << setNumber;
        EXPECT_EQ(describe(result.error()), "Failed to build API request URL.") << setNumber;
    }
    for (const std::string badHost : { "", "evil.example/x?", "user@host", "host:0", "https://host" }) {
        host = badHost;
        const auto result = makeAdapter().fetchPrices("421-1");
        ASSERT_FALSE(result) << badHost;
        EXPECT_EQ(std::get<PricingProviderError>(result.error()), PricingProviderError::invalidURL());
    }
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(clock->nowCalls(), 0);
}

// The first fetch's first request finds the window empty and its other three each sleep 1.5 s. All
// four of the second fetch sleep, giving 7 sleeps and 8 requests. The third fetch stops at its
// first sleep and sends nothing.
TEST_F(BrickLinkAdapterTest, RequestsAreSpacedByTheRateLimiter)
{
    auto adapter = makeAdapter();
    ASSERT_TRUE(adapter.fetchPrices("421-1"));
    // The first request finds the window empty; each later one waits 1.5 s.
    EXPECT_EQ(clock->sleeps(), (std::vector<LimiterClock::Duration>(3, std::chrono::milliseconds(1500))));
    ASSERT_TRUE(adapter.fetchPrices("421-1"));
    EXPECT_EQ(clock->sleeps().size(), 7u);
    EXPECT_EQ(requests().size(), 8u);

    std::stop_source stop;
    clock->onSleep = [&] { stop.request_stop(); };
    const auto cancelled = adapter.fetchPrices("421-1", stop.get_token());
    ASSERT_FALSE(cancelled);
    EXPECT_TRUE(isCancellation(cancelled.error()));
    EXPECT_EQ(requests().size(), 8u);
}
