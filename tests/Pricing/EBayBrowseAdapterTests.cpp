#include "ManualLimiterClock.h"
#include "TestSupport.h"

#include "KestrovaAPI/EBayBrowseAdapter.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace KestrovaAPI;
using namespace std::chrono_literals;
using KestrovaCore::Decimal;
using KestrovaCore::PricingCondition;
using KestrovaCore::PricingGuideType;
using KestrovaTest::ManualLimiterClock;
using KestrovaTest::TlsServer;

namespace {

using LoadResult = KestrovaCore::Expected<std::optional<std::string>, CredentialLoadError>;

Decimal dec(const char *text)
{
    return *Decimal::parse(text);
}

std::vector<Decimal> decs(std::initializer_list<const char *> texts)
{
    std::vector<Decimal> out;
    for (const char *t : texts)
        out.push_back(dec(t));
    return out;
}

// A search answer with one listing per price ("value" or "value currency").
std::string listings(std::initializer_list<std::pair<const char *, const char *>> prices)
{
    std::string items;
    for (const auto &[value, currency] : prices) {
        if (!items.empty())
            items += ",";
        items += R"({"itemId":"v1|1|0","title":"LEGO","price":{"value":")" + std::string(value) + R"(","currency":")"
            + currency + R"("},"condition":"New","buyingOptions":["FIXED_PRICE"],)"
            + R"("shippingOptions":[{"shippingCost":{"value":"5.00","currency":"USD"}}]})";
    }
    return R"({"total":)" + std::to_string(prices.size()) + R"(,"itemSummaries":[)" + items + "]}";
}

const std::string goodToken
    = R"({"access_token":"v^1.1#tok","expires_in":7200,"token_type":"Application Access Token"})";

// A loopback eBay: the identity service's token endpoint and the Browse API's
// item-summary search. Records every request.
class EBayBrowseAdapterTest : public ::testing::Test
{
protected:
    struct Seen
    {
        std::string method;
        std::string target;
        httplib::Params params;
        httplib::Headers headers;
        std::string body;
        std::string header(const char *name) const
        {
            const auto it = headers.find(name);
            return it == headers.end() ? std::string() : it->second;
        }
    };
    struct Answer
    {
        int status = 200;
        std::string body;
    };

    void SetUp() override
    {
        const auto handle = [this](const httplib::Request &req, httplib::Response &res) {
            std::lock_guard lock(mutex);
            seen.push_back({ req.method, req.target, req.params, req.headers, req.body });
            const Answer answer = req.method == "POST" ? tokenAnswer : searchAnswer(req);
            res.status = answer.status;
            res.set_content(answer.body, "application/json");
        };
        server.server().Post("/identity/v1/oauth2/token", handle);
        server.server().Get(R"(/buy/browse/v1/item_summary/search)", handle);
        server.start();
        host = server.host();
    }

    void answerTokens(Answer answer)
    {
        std::lock_guard lock(mutex);
        tokenAnswer = std::move(answer);
    }
    void answerSearches(std::function<Answer(const httplib::Request &)> fn)
    {
        std::lock_guard lock(mutex);
        searchAnswer = std::move(fn);
    }
    std::vector<Seen> requests(const char *method)
    {
        std::lock_guard lock(mutex);
        std::vector<Seen> out;
        for (const Seen &s : seen) {
            if (s.method == method)
                out.push_back(s);
        }
        return out;
    }

    EBayBrowseAdapter makeAdapter()
    {
        return EBayBrowseAdapter(
            [this](const std::string &key) { return loader(key); }, [this] { return host; }, clock);
    }

    TlsServer server;
    std::mutex mutex;
    std::vector<Seen> seen;
    Answer tokenAnswer { 200, goodToken };
    std::function<Answer(const httplib::Request &)> searchAnswer = [](const httplib::Request &req) {
        if (req.get_param_value("filter").find("1000") != std::string::npos)
            return Answer { 200, listings({ { "40.00", "USD" }, { "10", "USD" }, { "30", "USD" }, { "20", "USD" } }) };
        return Answer { 200, listings({ { "12.5", "USD" } }) };
    };
    std::string host;
    std::shared_ptr<ManualLimiterClock> clock = std::make_shared<ManualLimiterClock>();
    std::vector<std::string> keysAsked;
    std::map<std::string, std::optional<std::string>> credentials { { "client_id", "App-ID" },
        { "client_secret", "Cert-ID" } };
    std::function<LoadResult(const std::string &)> loader = [this](const std::string &key) -> LoadResult {
        keysAsked.push_back(key);
        return credentials[key];
    };
};

} // namespace

TEST_F(EBayBrowseAdapterTest, GetsATokenThenSearchesNewAndUsed)
{
    auto adapter = makeAdapter();
    const auto before = std::chrono::system_clock::now();
    const auto result = adapter.fetchPrices("421-1");
    ASSERT_TRUE(result) << describe(result.error());

    const auto tokens = requests("POST");
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].target, "/identity/v1/oauth2/token");
    EXPECT_EQ(tokens[0].header("Authorization"), "Basic QXBwLUlEOkNlcnQtSUQ="); // App-ID:Cert-ID
    EXPECT_EQ(tokens[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(tokens[0].body,
        "grant_type=client_credentials&scope=https%3A%2F%2F127.0.0.1%3A" + std::to_string(server.port())
            + "%2Foauth%2Fapi_scope");

    const auto searches = requests("GET");
    ASSERT_EQ(searches.size(), 2u);
    const char *conditionIds[] = { "1000", "3000" };
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(searches[i].target,
            std::string("/buy/browse/v1/item_summary/search?q=LEGO%20421&category_ids=19006&filter=conditionIds:%7B")
                + conditionIds[i] + "%7D,buyingOptions:%7BFIXED_PRICE%7D&sort=price&limit=50");
        EXPECT_EQ(searches[i].header("Authorization"), "Bearer v^1.1#tok");
        EXPECT_EQ(searches[i].header("X-EBAY-C-MARKETPLACE-ID"), "EBAY_US");
    }

    ASSERT_EQ(result->size(), 2u);
    const PriceResult &n = (*result)[0];
    EXPECT_EQ(n.setNumber, "421-1");
    EXPECT_EQ(n.condition, PricingCondition::new_);
    EXPECT_EQ(n.guideType, PricingGuideType::stock);
    EXPECT_EQ(n.avgPrice, dec("25"));
    EXPECT_EQ(n.minPrice, dec("10"));
    EXPECT_EQ(n.maxPrice, dec("40"));
    EXPECT_FALSE(n.quantitySold);
    EXPECT_EQ(n.currency, "USD");
    EXPECT_EQ(n.providerName, "ebay");
    EXPECT_GE(n.fetchDate, before);
    EXPECT_TRUE(n.forecasts.empty() && n.growthRates.empty());
    EXPECT_FALSE(n.retailPrice || n.retailPriceCurrency || n.retiredDate);
    const PriceResult &u = (*result)[1];
    EXPECT_EQ(u.condition, PricingCondition::used);
    EXPECT_EQ(u.avgPrice, dec("12.5"));
    EXPECT_EQ(u.minPrice, dec("12.5"));
    EXPECT_EQ(u.maxPrice, dec("12.5"));

    // 6000-2 is searched as it is and keeps its number in the result.
    ASSERT_TRUE(adapter.fetchPrices("6000-2"));
    EXPECT_EQ(requests("GET")[2].params.find("q")->second, "LEGO 6000-2");
}

TEST_F(EBayBrowseAdapterTest, PriceStatistics)
{
    struct Case
    {
        std::vector<Decimal> prices;
        std::optional<Decimal> median, min, max;
    };
    const Case cases[] = {
        { decs({ "10", "20", "30", "40" }), dec("25"), dec("10"), dec("40") },
        { decs({ "30", "10", "20" }), dec("20"), dec("10"), dec("30") },
        { decs({ "12.5" }), dec("12.5"), dec("12.5"), dec("12.5") },
        { decs({ "19.99", "20" }), dec("19.995"), dec("19.99"), dec("20") }, // not cut to cents
        { decs({ "5", "5", "1", "100" }), dec("5"), dec("1"), dec("100") },
    };
    for (const Case &c : cases) {
        const auto r = EBayBrowseAdapter::priceStatistics(c.prices, "1-1", PricingCondition::used);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->avgPrice, c.median);
        EXPECT_EQ(r->minPrice, c.min);
        EXPECT_EQ(r->maxPrice, c.max);
    }
    EXPECT_FALSE(EBayBrowseAdapter::priceStatistics({}, "1-1", PricingCondition::new_));
}

TEST_F(EBayBrowseAdapterTest, SearchAnswersMapAsDescribed)
{
    struct Case
    {
        const char *name;
        Answer newAnswer;
        Answer usedAnswer;
        std::vector<PricingCondition> conditions; // when the fetch succeeds
        std::optional<HTTPError::Code> failure; // the whole fetch fails with this
        long status = 0;
    };
    const Answer one { 200, listings({ { "7", "USD" } }) };
    // clang-format off
    const Case cases[] = {
        { "both priced", one, one, { PricingCondition::new_, PricingCondition::used }, std::nullopt },
        { "no itemSummaries", { 200, R"({"total":0})" }, { 200, R"({"itemSummaries":null})" }, {}, std::nullopt },
        { "empty list and one price", { 200, R"({"itemSummaries":[]})" }, one, { PricingCondition::used }, std::nullopt },
        { "unpriced, not a number, other currency",
          { 200, R"({"itemSummaries":[{"title":"x"},{"price":{"value":"abc","currency":"USD"}},)"
                 R"({"price":{"value":"9","currency":"GBP"}},{"price":{"value":"8","currency":"USD"}}]})" },
          { 200, listings({ { "9", "EUR" } }) }, { PricingCondition::new_ }, std::nullopt },
        { "new malformed", { 200, "<html>" }, one, { PricingCondition::used }, std::nullopt },
        { "used HTTP 503", one, { 503, "" }, { PricingCondition::new_ }, std::nullopt },
        { "both malformed", { 200, "not json" }, { 200, R"({"itemSummaries":[{"price":{"value":"1"}}]})" }, {},
          HTTPError::Code::decodingError },
        { "both wrong types", { 200, R"({"itemSummaries":{}})" }, { 200, R"({"total":"3"})" }, {},
          HTTPError::Code::decodingError },
        { "both HTTP 500", { 500, "" }, { 500, "" }, {}, HTTPError::Code::httpError, 500 },
    };
    // clang-format on
    for (const Case &c : cases) {
        answerSearches([&c](const httplib::Request &req) {
            return req.get_param_value("filter").find("1000") != std::string::npos ? c.newAnswer : c.usedAnswer;
        });
        const auto result = makeAdapter().fetchPrices("421-1");
        if (c.failure) {
            ASSERT_FALSE(result) << c.name;
            const auto *e = std::get_if<HTTPError>(&result.error());
            ASSERT_NE(e, nullptr) << c.name << ": " << describe(result.error());
            EXPECT_EQ(e->code, *c.failure) << c.name;
            if (c.status) {
                EXPECT_EQ(e->statusCode, c.status) << c.name;
            }
            continue;
        }
        ASSERT_TRUE(result) << c.name << ": " << describe(result.error());
        std::vector<PricingCondition> conditions;
        for (const PriceResult &r : *result)
            conditions.push_back(r.condition);
        EXPECT_EQ(conditions, c.conditions) << c.name;
    }
    answerSearches([](const httplib::Request &) {
        return Answer { 200,
            R"({"itemSummaries":[{"price":{"value":"abc","currency":"USD"}},)"
            R"({"price":{"value":"8","currency":"USD"}}]})" };
    });
    const auto mixed = makeAdapter().fetchPrices("421-1");
    ASSERT_TRUE(mixed);
    ASSERT_EQ(mixed->size(), 2u);
    EXPECT_EQ((*mixed)[0].avgPrice, dec("8"));
}

TEST_F(EBayBrowseAdapterTest, CredentialsAndTokenFailures)
{
    struct Case
    {
        const char *name;
        std::optional<std::string> clientId;
        std::optional<std::string> clientSecret;
        Answer token;
        std::string description;
        std::size_t keysAsked;
        std::size_t tokenRequests;
    };
    const char *missing = "Missing credentials for eBay. Please configure them in Settings.";
    const char *invalid = "Invalid credentials for eBay. Please check them in Settings.";
    // clang-format off
    const Case cases[] = {
        { "no client id", std::nullopt, "s", { 200, goodToken }, missing, 1, 0 },
        { "empty client secret", "i", std::string(), { 200, goodToken }, missing, 2, 0 },
        { "CR LF in client id", "i\r\nX: 1", "s", { 200, goodToken }, invalid, 1, 0 },
        { "NUL in client secret", "i", std::string("s\0t", 3), { 200, goodToken }, invalid, 2, 0 },
        { "SOH in client id", "i\x01x", "s", { 200, goodToken }, invalid, 1, 0 },
        { "DEL in client secret", "i", "s\x7f", { 200, goodToken }, invalid, 2, 0 },
        { "token refused", "i", "s", { 401, R"({"error":"invalid_client"})" }, "HTTP error 401", 2, 1 },
        { "token malformed", "i", "s", { 200, R"({"access_token":"t","token_type":"x"})" },
          "Failed to decode response: missing value for required member \"expires_in\"", 2, 1 },
        { "token holding CR LF", "i", "s", { 200, R"({"access_token":"t\r\nX: 1","expires_in":7200,"token_type":"x"})" },
          "Failed to decode response: \"access_token\" holds a control character", 2, 1 },
        { "token holding DEL", "i", "s", { 200, R"({"access_token":"t\u007fX","expires_in":7200,"token_type":"x"})" },
          "Failed to decode response: \"access_token\" holds a control character", 2, 1 },
    };
    // clang-format on
    for (const Case &c : cases) {
        credentials = { { "client_id", c.clientId }, { "client_secret", c.clientSecret } };
        answerTokens(c.token);
        keysAsked.clear();
        {
            std::lock_guard lock(mutex);
            seen.clear();
        }
        auto adapter = makeAdapter();
        const auto result = adapter.fetchPrices("421-1");
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(describe(result.error()), c.description) << c.name;
        EXPECT_EQ(keysAsked.size(), c.keysAsked) << c.name;
        EXPECT_EQ(requests("POST").size(), c.tokenRequests) << c.name;
        EXPECT_TRUE(requests("GET").empty()) << c.name;
        EXPECT_EQ(adapter.configurationError(), "eBay credentials not configured or invalid.") << c.name;
    }
    EXPECT_EQ(clock->sleeps().size(), 0u);

    loader
        = [](const std::string &) -> LoadResult { return KestrovaCore::unexpected(CredentialLoadError { "locked" }); };
    const auto failed = makeAdapter().fetchPrices("421-1");
    ASSERT_FALSE(failed);
    EXPECT_TRUE(std::holds_alternative<CredentialLoadError>(failed.error()));
}

TEST_F(EBayBrowseAdapterTest, TokenIsReusedUntilItExpires)
{
    auto adapter = makeAdapter();
    EXPECT_EQ(adapter.configurationError(), std::nullopt);
    ASSERT_TRUE(adapter.fetchPrices("421-1"));
    EXPECT_EQ(requests("POST").size(), 1u);

    // While the token is valid the credentials are not read at all.
    credentials.clear();
    keysAsked.clear();
    clock->advance(7140s - 1ms);
    ASSERT_TRUE(adapter.fetchPrices("421-1"));
    EXPECT_EQ(adapter.configurationError(), std::nullopt);
    EXPECT_TRUE(keysAsked.empty());
    EXPECT_EQ(requests("POST").size(), 1u);

    // expires_in minus 60 seconds have passed: a new token is asked for.
    credentials = { { "client_id", "i" }, { "client_secret", "s" } };
    clock->advance(1ms);
    ASSERT_TRUE(adapter.fetchPrices("421-1"));
    EXPECT_EQ(requests("POST").size(), 2u);
}

TEST_F(EBayBrowseAdapterTest, TokenLifetimesAreClamped)
{
    struct Case
    {
        const char *expiresIn;
        std::chrono::seconds stillValidAfter; // no new token request before this has passed
    };
    const Case cases[] = {
        { "60", 0s }, // stale at once: each call asks again
        { "-5", 0s }, { "9223372036854775807", 86340s }, // read as one day, no overflow
    };
    for (const Case &c : cases) {
        answerTokens(
            { 200, std::string(R"({"access_token":"t","expires_in":)") + c.expiresIn + R"(,"token_type":"x"})" });
        {
            std::lock_guard lock(mutex);
            seen.clear();
        }
        auto adapter = makeAdapter();
        ASSERT_TRUE(adapter.fetchPrices("421-1")) << c.expiresIn;
        if (c.stillValidAfter > 0s) {
            clock->advance(c.stillValidAfter - 1s);
            ASSERT_TRUE(adapter.fetchPrices("421-1"));
            EXPECT_EQ(requests("POST").size(), 1u) << c.expiresIn;
            clock->advance(1s);
        }
        ASSERT_TRUE(adapter.fetchPrices("421-1"));
        EXPECT_EQ(requests("POST").size(), 2u) << c.expiresIn;
    }
}

TEST_F(EBayBrowseAdapterTest, RefusedSearchDropsTheToken)
{
    auto adapter = makeAdapter();
    answerSearches([](const httplib::Request &) { return Answer { 401, "" }; });
    const auto refused = adapter.fetchPrices("421-1");
    ASSERT_FALSE(refused);
    EXPECT_EQ(describe(refused.error()), "HTTP error 401");
    EXPECT_EQ(requests("POST").size(), 1u);

    answerSearches([](const httplib::Request &) { return Answer { 200, listings({ { "3", "USD" } }) }; });
    ASSERT_TRUE(adapter.fetchPrices("421-1"));
    EXPECT_EQ(requests("POST").size(), 2u);
    // Other failures keep it.
    answerSearches([](const httplib::Request &) { return Answer { 500, "" }; });
    ASSERT_FALSE(adapter.fetchPrices("421-1"));
    ASSERT_FALSE(adapter.fetchPrices("421-1"));
    EXPECT_EQ(requests("POST").size(), 2u);
}

TEST_F(EBayBrowseAdapterTest, SearchesAreHeldByTheRateLimiter)
{
    auto adapter = makeAdapter();
    ASSERT_TRUE(adapter.fetchPrices("421-1"));
    EXPECT_TRUE(clock->sleeps().empty());
    // A third search in the same second is allowed; the fourth waits for the first to leave.
    ASSERT_TRUE(adapter.fetchPrices("421-1"));
    EXPECT_EQ(clock->sleeps(), std::vector<LimiterClock::Duration> { 1s });
    EXPECT_EQ(requests("GET").size(), 4u);
    EXPECT_EQ(requests("POST").size(), 1u); // the token request is not counted

    ASSERT_TRUE(adapter.fetchPrices("421-1")); // two more searches fill the window again
    std::stop_source stop;
    clock->onSleep = [&] { stop.request_stop(); };
    const auto before = requests("GET").size();
    const auto cancelled = adapter.fetchPrices("421-1", stop.get_token());
    ASSERT_FALSE(cancelled);
    EXPECT_TRUE(isCancellation(cancelled.error()));
    EXPECT_EQ(requests("GET").size(), before);
}

TEST_F(EBayBrowseAdapterTest, HostsThatCannotFormAnAddressFailBeforeAnyRequest)
{
    for (const std::string badHost : { "", "evil.example/x?", "user@host", "host:0", "https://host" }) {
        host = badHost;
        const auto result = makeAdapter().fetchPrices("421-1");
        ASSERT_FALSE(result) << badHost;
        EXPECT_EQ(std::get<PricingProviderError>(result.error()), PricingProviderError::invalidURL());
    }
    EXPECT_TRUE(requests("POST").empty());
}

TEST_F(EBayBrowseAdapterTest, ConcurrentCallsShareTheTokenState)
{
    loader = [](const std::string &key) -> LoadResult { return std::optional<std::string>(key + "-value"); };
    auto adapter = makeAdapter();
    // Every other search is refused, so that calls drop the token while others renew it.
    std::atomic<int> searches { 0 };
    answerSearches([&searches](const httplib::Request &) {
        return ++searches % 2 ? Answer { 401, "" } : Answer { 200, listings({ { "3", "USD" } }) };
    });
    std::vector<std::thread> threads;
    std::atomic<int> answered { 0 };
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 3; ++i) {
                const auto result = adapter.fetchPrices("421-1");
                if (result || std::holds_alternative<HTTPError>(result.error()))
                    ++answered;
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(answered.load(), 12);
    EXPECT_EQ(searches.load(), 24);
    EXPECT_GE(requests("POST").size(), 1u);
}
