/*
 * Drives BrickEconomyAdapter against a loopback TLS server whose handler records every request and
 * answers from a table keyed by request target. The fixture supplies the credential loader, the
 * host setting and a manual limiter clock, so each test can swap any of them. Tests cover the
 * single authenticated GET, percent-encoding of the set number, mapping of full and partial
 * records into new and used results, and decoding, HTTP and transport failures. They also cover
 * credential and address checks that fail before any request or limiter call, limiter waits with
 * cancellation, and ordered bulk fetching. The mutex guards seen and answers because the handler
 * runs on the server's thread while tests read and write them.
 */
#include "ManualLimiterClock.h"
#include "TestSupport.h"

#include "KestrovaAPI/BrickEconomyAdapter.h"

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

// Parses a decimal literal for expected values; the result is dereferenced unchecked, so only
// well-formed literals may be passed.
Decimal dec(const char *text)
{
    return *Decimal::parse(text);
}

// A loopback BrickEconomy: records every request and answers each set number from
// a table (status and body); unknown set numbers get 404.
class BrickEconomyAdapterTest : public ::testing::Test
{
protected:
    // Keeps headers as the full multimap so a test can tell a header sent once from one sent
    // twice.
    struct Seen
    {
        std::string method;
        std::string target;
        httplib::Headers headers;
    };
    struct Answer
    {
        int status = 200;
        std::string body;
    };

    // The handler is registered before start so no request can arrive unhandled; host is copied
    // after start so the adapter aims at this running server.
    void SetUp() override
    {
        // The pattern catches every GET path; the lookup below then decides between a table answer
        // and 404.
        server.server().Get(R"(/.*)", [this](const httplib::Request &req, httplib::Response &res) {
            std::lock_guard lock(mutex);
            seen.push_back({ req.method, req.target, req.headers });
            // Matching uses req.target, the encoded form, so a table key must equal the exact path
            // the adapter sent; for example, set "a b" would need key "/api/v1/set/a%20b".
            const auto it = answers.find(req.target);
            if (it == answers.end()) {
                // Unknown targets get 404 with no body; the encoding tests ignore results and rely
                // on this.
                res.status = 404;
                return;
            }
            res.status = it->second.status;
            res.set_content(it->second.body, "application/json");
        });
        server.start();
        host = server.host();
    }

    // Appends the set number unencoded, so only set numbers that encoding leaves unchanged
    // (letters, digits, '-', '.', '_', '~') can be answered this way.
    void answerFor(const std::string &setNumber, int status, std::string body)
    {
        std::lock_guard lock(mutex);
        answers["/api/v1/set/" + setNumber] = { status, std::move(body) };
    }

    // Returns a copy taken under the lock so assertions never read the vector while the server
    // thread appends to it.
    std::vector<Seen> requests()
    {
        std::lock_guard lock(mutex);
        return seen;
    }

    // Both lambdas read the fixture members at each call, so changing host or loader later still
    // reaches an adapter already made.
    BrickEconomyAdapter makeAdapter()
    {
        return BrickEconomyAdapter(
            [this](const std::string &key) { return loader(key); }, [this] { return host; }, clock);
    }

    TlsServer server;
    std::mutex mutex;
    std::vector<Seen> seen;
    std::map<std::string, Answer> answers;
    std::string host; // the host setting the adapter reads
    // One clock is shared by every adapter a test makes, so its sleeps and nowCalls counts add up
    // across adapters.
    std::shared_ptr<ManualLimiterClock> clock = std::make_shared<ManualLimiterClock>();
    std::vector<std::string> keysAsked;
    // The default loader logs each key it is asked for and always returns the same token.
    std::function<KestrovaCore::Expected<std::optional<std::string>, CredentialLoadError>(const std::string &)> loader
        = [this](const std::string &key) -> KestrovaCore::Expected<std::optional<std::string>, CredentialLoadError> {
        keysAsked.push_back(key);
        return std::optional<std::string>("secret-token");
    };
};

} // namespace

// One successful fetch must send exactly one GET, and each checked header must appear exactly once
// with the given value.
TEST_F(BrickEconomyAdapterTest, SendsOneAuthenticatedGetForTheSet)
{
    // Even an empty data object is a success, so the request can be checked without caring about
    // results.
    answerFor("10179-1", 200, R"({"data":{}})");
    auto adapter = makeAdapter();
    const auto result = adapter.fetchPrices("10179-1");
    ASSERT_TRUE(result) << describe(result.error());

    const auto all = requests();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].method, "GET");
    EXPECT_EQ(all[0].target, "/api/v1/set/10179-1");
    const auto header = [&](const char *name) {
        const auto [first, last] = all[0].headers.equal_range(name);
        std::vector<std::string> values;
        for (auto it = first; it != last; ++it)
            values.push_back(it->second);
        return values;
    };
    EXPECT_EQ(header("x-apikey"), std::vector<std::string> { "secret-token" });
    EXPECT_EQ(header("User-Agent"), std::vector<std::string> { "Kestrova/1.0" });
    EXPECT_EQ(header("Accept"), std::vector<std::string> { "application/json" });
    // The adapter loads exactly one credential, under the key api_token.
    EXPECT_EQ(keysAsked, std::vector<std::string> { "api_token" });
}

// Reserved characters are percent-encoded so traversal, query and fragment text stay inside one
// segment. '%' itself becomes %25, "Bär" is encoded from its UTF-8 bytes, and '.', '_' and '~'
// pass through unchanged.
TEST_F(BrickEconomyAdapterTest, SetNumberIsOneEncodedPathSegment)
{
    auto adapter = makeAdapter();
    struct Case
    {
        std::string setNumber;
        std::string target;
    };
    const Case cases[] = {
        { "10179-1/../../admin?x=1#f", "/api/v1/set/10179-1%2F..%2F..%2Fadmin%3Fx%3D1%23f" },
        { "a b%2F", "/api/v1/set/a%20b%252F" },
        { "Bär", "/api/v1/set/B%C3%A4r" },
        { "7.5_x~", "/api/v1/set/7.5_x~" },
    };
    for (const Case &c : cases)
        (void)adapter.fetchPrices(c.setNumber); // 404s; only the request matters
    const auto all = requests();
    // One request per case, in case order, so index i pairs with cases[i].
    ASSERT_EQ(all.size(), std::size(cases));
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i].target, cases[i].target);
}

// "", "." and ".." cannot form a path segment and fail with the URL-building error. A bad host
// fails with invalidURL instead. Neither sends anything or consults the limiter.
TEST_F(BrickEconomyAdapterTest, AddressesThatCannotBeBuiltFailBeforeAnyRequest)
{
    for (const char *setNumber : { "", ".", ".." }) {
        auto adapter = makeAdapter();
        const auto result = adapter.fetchPrices(setNumber);
        ASSERT_FALSE(result) << setNumber;
        EXPECT_EQ(describe(result.error()), "Failed to build API request URL.");
    }
    // Rejected hosts include empty, one carrying a path and query, userinfo, port 0, a scheme and
    // a space.
    for (const std::string badHost : { "", "evil.example/x?", "user@host", "host:0", "https://host", "a b" }) {
        host = badHost;
        auto adapter = makeAdapter();
        const auto result = adapter.fetchPrices("10179-1");
        ASSERT_FALSE(result) << badHost;
        EXPECT_EQ(std::get<PricingProviderError>(result.error()), PricingProviderError::invalidURL());
    }
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(clock->nowCalls(), 0); // no slot was taken
}

// A full record yields a new result then a used one, both sold guides. Forecasts are ordered 2
// then 5 years, and growth rates "12 Months" before "Last Year" though the JSON lists last year
// first. The used result takes current_value_used with its low and high as min and max, and no
// forecasts.
TEST_F(BrickEconomyAdapterTest, FullRecordMapsToNewThenUsed)
{
    answerFor("75192-1", 200, R"({"data":{
        "set_number":"75192-1","name":"Millennium Falcon","theme":"Star Wars","subtheme":"UCS","year":2017,
        "retired":false,"pieces_count":7541,"minifigs_count":8,"minifigs":["sw0001","sw0002"],
        "availability":"retail","retail_price_us":799.99,"retail_price_uk":null,"retail_price_eu":849.99,
        "ean":"5702015869935","upc":"673419267045","released_date":"2017-10-01","retired_date":"2023-12-31",
        "current_value_new":1021.5,"current_value_used":710,"current_value_used_low":600.25,
        "current_value_used_high":850,"forecast_value_new_2_years":1200.1,"forecast_value_new_5_years":1500,
        "rolling_growth_lastyear":8.4,"rolling_growth_12_months":-1.25,
        "price_events_new":[{"date":"2024-01-01","value":999.5}],"price_events_used":[],"currency":"USD"}})");
    auto adapter = makeAdapter();
    // Taken before the fetch so the fetchDate stamped during it must be at or after this moment.
    const auto before = std::chrono::system_clock::now();
    const auto result = adapter.fetchPrices("75192-1");
    ASSERT_TRUE(result) << describe(result.error());
    ASSERT_EQ(result->size(), 2u);

    const PriceResult &n = (*result)[0];
    EXPECT_EQ(n.setNumber, "75192-1");
    EXPECT_EQ(n.condition, PricingCondition::new_);
    EXPECT_EQ(n.guideType, PricingGuideType::sold);
    EXPECT_EQ(n.avgPrice, dec("1021.5"));
    // The new result carries only an average; BrickEconomy gives it no min, max or sold quantity.
    EXPECT_FALSE(n.minPrice || n.maxPrice || n.quantitySold);
    EXPECT_EQ(n.currency, "USD");
    EXPECT_EQ(n.providerName, "brickeconomy");
    EXPECT_GE(n.fetchDate, before);
    EXPECT_EQ(n.forecasts, (std::vector<PriceForecast> { { "2 Years", dec("1200.1") }, { "5 Years", dec("1500") } }));
    EXPECT_EQ(
        n.growthRates, (std::vector<PriceGrowthRate> { { "12 Months", dec("-1.25") }, { "Last Year", dec("8.4") } }));
    // Retail price comes from retail_price_us and is tagged USD; retail_price_uk being null does
    // not matter.
    EXPECT_EQ(n.retailPrice, dec("799.99"));
    EXPECT_EQ(n.retailPriceCurrency, "USD");
    EXPECT_EQ(n.retiredDate, "2023-12-31");

    const PriceResult &u = (*result)[1];
    EXPECT_EQ(u.condition, PricingCondition::used);
    EXPECT_EQ(u.guideType, PricingGuideType::sold);
    EXPECT_EQ(u.avgPrice, dec("710"));
    EXPECT_EQ(u.minPrice, dec("600.25"));
    EXPECT_EQ(u.maxPrice, dec("850"));
    EXPECT_TRUE(u.forecasts.empty());
    EXPECT_TRUE(u.growthRates.empty());
    EXPECT_EQ(u.retailPrice, dec("799.99"));
    EXPECT_EQ(u.retiredDate, "2023-12-31");
}

// A result exists only for each current_value_new or current_value_used that is present and not
// null, new first. Other members alone yield none, and currency falls back to USD when the record
// has none.
TEST_F(BrickEconomyAdapterTest, PartialRecordsMapAsDescribed)
{
    struct Case
    {
        const char *name;
        const char *data;
        std::vector<PricingCondition> conditions;
        const char *currency;
    };
    const Case cases[] = {
        { "new and used, no currency",
            R"({"current_value_new":100.5,"current_value_used":80,"current_value_used_low":60})",
            { PricingCondition::new_, PricingCondition::used }, "USD" },
        { "used only", R"({"current_value_used":80})", { PricingCondition::used }, "USD" },
        { "empty object", R"({})", {}, "" },
        { "only other members", R"({"name":"x","retail_price_us":10})", {}, "" },
        { "all null", R"({"current_value_new":null,"currency":null})", {}, "" },
        { "EUR with US retail", R"({"current_value_new":5,"retail_price_us":19.99,"currency":"EUR"})",
            { PricingCondition::new_ }, "EUR" },
        { "more fraction digits than a decimal holds",
            R"({"current_value_new":0.0033333333333333335,"rolling_growth_12_months":0.0033333333333333335})",
            { PricingCondition::new_ }, "USD" },
    };
    // All answers are set before the adapter is made; "s" plus an index needs no encoding, so
    // answerFor can key it.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        answerFor("s" + std::to_string(i), 200, std::string(R"({"data":)") + cases[i].data + "}");
    auto adapter = makeAdapter();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        const auto result = adapter.fetchPrices("s" + std::to_string(i));
        ASSERT_TRUE(result) << c.name << ": " << describe(result.error());
        std::vector<PricingCondition> conditions;
        for (const auto &r : *result) {
            conditions.push_back(r.condition);
            // For cases with no results this check never runs, so the empty expected currency is
            // never compared.
            EXPECT_EQ(r.currency, c.currency) << c.name;
        }
        EXPECT_EQ(conditions, c.conditions) << c.name;
    }

    const auto first = adapter.fetchPrices("s0");
    ASSERT_TRUE(first);
    // With current_value_used_low 60 and no high member, min is 60 and max stays absent.
    EXPECT_EQ((*first)[1].minPrice, dec("60"));
    EXPECT_FALSE((*first)[1].maxPrice.has_value());
    // Without retail_price_us both the retail price and its currency are absent.
    EXPECT_FALSE((*first)[0].retailPrice.has_value());
    EXPECT_FALSE((*first)[0].retailPriceCurrency.has_value());
    const auto eur = adapter.fetchPrices("s5");
    ASSERT_TRUE(eur);
    // The record currency is EUR, but the retail currency stays USD because it belongs to
    // retail_price_us.
    EXPECT_EQ((*eur)[0].retailPrice, dec("19.99"));
    EXPECT_EQ((*eur)[0].retailPriceCurrency, "USD");
    const auto fine = adapter.fetchPrices("s6");
    ASSERT_TRUE(fine);
    // 0.0033333333333333335 has 19 fraction digits; the 19th is 5, so rounding to 18 gives
    // 0.003333333333333334, and growth rates round the same way.
    EXPECT_EQ((*fine)[0].avgPrice, dec("0.003333333333333334")) << "rounded to 18 fraction digits";
    EXPECT_EQ((*fine)[0].growthRates, (std::vector<PriceGrowthRate> { { "12 Months", dec("0.003333333333333334") } }));
}

// Each body either lacks an object under data or has a member of the wrong JSON type. Integers
// must be integral (2017.5 and 1.0 fail), and text fields must be strings. minifigs must be an
// array of strings, and each price event needs a string date and a value. A number too large for
// Decimal and non-JSON text also fail; every case must be decodingError rather than a skipped
// member.
TEST_F(BrickEconomyAdapterTest, MissingDataAndWrongTypesAreDecodingErrors)
{
    const char *bodies[] = {
        R"({})",
        R"({"data":null})",
        R"({"data":[]})",
        R"({"result":{"current_value_new":1}})",
        R"({"data":{"year":2017.5}})",
        R"({"data":{"pieces_count":"7541"}})",
        R"({"data":{"minifigs_count":1.0}})",
        R"({"data":{"retired":"yes"}})",
        R"({"data":{"name":12}})",
        R"({"data":{"current_value_new":"100"}})",
        R"({"data":{"minifigs":["a",1]}})",
        R"({"data":{"minifigs":"a"}})",
        R"({"data":{"price_events_new":[{"date":"2024-01-01"}]}})",
        R"({"data":{"price_events_used":[{"date":5,"value":1}]}})",
        R"({"data":{"current_value_new":1e300}})",
        "not json",
    };
    for (std::size_t i = 0; i < std::size(bodies); ++i)
        answerFor("b" + std::to_string(i), 200, bodies[i]);
    auto adapter = makeAdapter();
    for (std::size_t i = 0; i < std::size(bodies); ++i) {
        const auto result = adapter.fetchPrices("b" + std::to_string(i));
        ASSERT_FALSE(result) << bodies[i];
        const auto *e = std::get_if<HTTPError>(&result.error());
        ASSERT_NE(e, nullptr) << bodies[i];
        EXPECT_EQ(e->code, HTTPError::Code::decodingError) << bodies[i];
    }
}

// Any non-2xx answer, including the 404 for an unknown set and an empty-bodied 429, surfaces as
// httpError with the server's status kept.
TEST_F(BrickEconomyAdapterTest, HTTPFailuresPassUnchanged)
{
    answerFor("e500", 500, R"({"error":"boom"})");
    answerFor("e429", 429, "");
    auto adapter = makeAdapter();
    for (const auto &[setNumber, status] :
        { std::pair<std::string, long> { "e500", 500 }, { "e429", 429 }, { "none", 404 } }) {
        const auto result = adapter.fetchPrices(setNumber);
        ASSERT_FALSE(result) << setNumber;
        const auto &e = std::get<HTTPError>(result.error());
        EXPECT_EQ(e.code, HTTPError::Code::httpError);
        EXPECT_EQ(e.statusCode, status);
    }
}

// This server promises 1000 bytes but ends the stream after 8, so the adapter sees a cut
// connection. That must read as connectionLost, and its description must not name the loopback
// address.
TEST_F(BrickEconomyAdapterTest, DroppedConnectionIsATransportFailure)
{
    TlsServer dropping;
    dropping.server().Get(R"(/.*)", [](const httplib::Request &, httplib::Response &res) {
        res.set_content_provider(1000, "application/json", [](size_t, size_t, httplib::DataSink &sink) {
            sink.write("{\"data\":", 8);
            return false;
        });
    });
    dropping.start();
    host = dropping.host();
    const auto result = makeAdapter().fetchPrices("10179-1");
    ASSERT_FALSE(result);
    const auto *e = std::get_if<TransportError>(&result.error());
    ASSERT_NE(e, nullptr) << describe(result.error());
    EXPECT_EQ(e->code, TransportError::Code::connectionLost);
    EXPECT_EQ(describe(result.error()).find("127.0.0.1"), std::string::npos);
}

// A null token and an empty token both read as missing. A token with CR LF, NUL, SOH or DEL reads
// as invalid, since it cannot travel in a header. In every case configurationError says the token
// is not configured, and nothing is sent or waited for.
TEST_F(BrickEconomyAdapterTest, MissingOrUnsendableTokenFailsBeforeWaitingOrSending)
{
    struct Case
    {
        const char *name;
        std::optional<std::string> token;
        const char *description;
        const char *configuration;
    };
    const Case cases[] = {
        { "no token", std::nullopt, "Missing credentials for BrickEconomy. Please configure them in Settings.",
            "BrickEconomy API token not configured." },
        { "empty token", std::string(), "Missing credentials for BrickEconomy. Please configure them in Settings.",
            "BrickEconomy API token not configured." },
        { "CR LF in token", std::string("abc\r\nX-Other: 1"),
            "Invalid credentials for BrickEconomy. Please check them in Settings.",
            "BrickEconomy API token not configured." },
        { "NUL in token", std::string("ab\0c", 4),
            "Invalid credentials for BrickEconomy. Please check them in Settings.",
            "BrickEconomy API token not configured." },
        { "SOH in token",
            std::string("ab\x01"
                        "c"),
            "Invalid credentials for BrickEconomy. Please check them in Settings.",
            "BrickEconomy API token not configured." },
        { "DEL in token", std::string("abc\x7f"),
            "Invalid credentials for BrickEconomy. Please check them in Settings.",
            "BrickEconomy API token not configured." },
    };
    for (const Case &c : cases) {
        // Captures c by reference; this is valid because the adapter using it is made and used
        // within the same iteration.
        loader = [&](const std::string &) -> KestrovaCore::Expected<std::optional<std::string>, CredentialLoadError> {
            return c.token;
        };
        auto adapter = makeAdapter();
        const auto result = adapter.fetchPrices("10179-1");
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(describe(result.error()), c.description) << c.name;
        EXPECT_EQ(adapter.configurationError(), c.configuration) << c.name;
    }
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(clock->nowCalls(), 0);

    // With a usable token configurationError is nullopt, and asking it sends no request.
    loader = [](const std::string &) { return std::optional<std::string>("ok"); };
    EXPECT_EQ(makeAdapter().configurationError(), std::nullopt);
    EXPECT_TRUE(requests().empty());
}

// A loader failure comes back as the same CredentialLoadError with its own message, and
// configurationError still reports the token missing.
TEST_F(BrickEconomyAdapterTest, LoaderFailurePassesUnchanged)
{
    loader = [](const std::string &) -> KestrovaCore::Expected<std::optional<std::string>, CredentialLoadError> {
        return KestrovaCore::unexpected(CredentialLoadError { "store locked" });
    };
    auto adapter = makeAdapter();
    const auto result = adapter.fetchPrices("10179-1");
    ASSERT_FALSE(result);
    ASSERT_TRUE(std::holds_alternative<CredentialLoadError>(result.error()));
    EXPECT_EQ(describe(result.error()), "store locked");
    EXPECT_EQ(adapter.configurationError(), "BrickEconomy API token not configured.");
}

// Four fetches at time 0 need no sleep; after 10 s the fifth waits 50 s, so it goes 60 s after the
// first.
TEST_F(BrickEconomyAdapterTest, FifthFetchInAMinuteWaitsForTheLimiter)
{
    answerFor("10179-1", 200, R"({"data":{"current_value_new":1}})");
    auto adapter = makeAdapter();
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(adapter.fetchPrices("10179-1"));
    EXPECT_TRUE(clock->sleeps().empty());
    clock->advance(10s);
    ASSERT_TRUE(adapter.fetchPrices("10179-1"));
    EXPECT_EQ(clock->sleeps(), std::vector<LimiterClock::Duration> { 50s });
    EXPECT_EQ(requests().size(), 5u);
}

// onSleep requests stop as soon as the limiter starts waiting, so the fifth fetch ends as a
// cancellation and the server still counts four requests.
TEST_F(BrickEconomyAdapterTest, CancelledWhileWaitingSendsNothing)
{
    answerFor("10179-1", 200, R"({"data":{}})");
    auto adapter = makeAdapter();
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(adapter.fetchPrices("10179-1"));
    std::stop_source stop;
    clock->onSleep = [&] { stop.request_stop(); };
    const auto result = adapter.fetchPrices("10179-1", stop.get_token());
    ASSERT_FALSE(result);
    EXPECT_TRUE(isCancellation(result.error()));
    EXPECT_EQ(requests().size(), 4u);
}

// An empty list succeeds at once with no request and no limiter call. For a, b, c, a the results
// keep input order, b's 500 is skipped, c gives new and used, and the repeated a is fetched again.
TEST_F(BrickEconomyAdapterTest, BulkFetchGoesInOrderAndSkipsFailuresUnlessAllFail)
{
    answerFor("a", 200, R"({"data":{"current_value_new":1}})");
    answerFor("b", 500, "");
    answerFor("c", 200, R"({"data":{"current_value_new":3,"current_value_used":2}})");
    auto adapter = makeAdapter();

    const auto empty = adapter.fetchBulkPrices({});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(clock->nowCalls(), 0);

    const auto bulk = adapter.fetchBulkPrices({ "a", "b", "c", "a" });
    ASSERT_TRUE(bulk);
    std::vector<std::string> sets;
    for (const auto &r : *bulk)
        sets.push_back(r.setNumber);
    EXPECT_EQ(sets, (std::vector<std::string> { "a", "c", "c", "a" }));
    std::vector<std::string> targets;
    for (const auto &s : requests())
        targets.push_back(s.target);
    EXPECT_EQ(
        targets, (std::vector<std::string> { "/api/v1/set/a", "/api/v1/set/b", "/api/v1/set/c", "/api/v1/set/a" }));

    {
        std::lock_guard lock(mutex);
        // With the table cleared every set answers 404.
        answers.clear();
    }
    // Every set failed: the first failure, not an empty answer that would read as "no prices".
    const auto allFail = adapter.fetchBulkPrices({ "x", "y" });
    ASSERT_FALSE(allFail);
    // The error is that of the first set tried, x.
    EXPECT_EQ(describe(allFail.error()), "HTTP error 404");
}
