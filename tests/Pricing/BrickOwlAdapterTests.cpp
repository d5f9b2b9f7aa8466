#include "CredentialCases.h"
#include "ManualLimiterClock.h"
#include "RecordingServer.h"

#include "KestrovaAPI/BrickOwlAdapter.h"

#include <gtest/gtest.h>

using namespace KestrovaAPI;
using namespace std::chrono_literals;
using KestrovaCore::Decimal;
using KestrovaCore::PricingCondition;
using KestrovaCore::PricingGuideType;
using KestrovaTest::CredentialCase;
using KestrovaTest::LoadResult;
using KestrovaTest::ManualLimiterClock;
using KestrovaTest::RecordingServer;
using KestrovaTest::unusableCredentials;

namespace {

constexpr const char *idLookup = "/v1/catalog/id_lookup";
constexpr const char *itemLookup = "/v1/catalog/lookup";

class BrickOwlAdapterTest : public ::testing::Test
{
protected:
    BrickOwlAdapter makeAdapter()
    {
        return BrickOwlAdapter([this](const std::string &key) { return loader(key); }, [this] { return host; }, clock);
    }

    // The paths of the requests so far, in order.
    std::vector<std::string> paths() const
    {
        std::vector<std::string> out;
        for (const auto &seen : server.requests())
            out.push_back(seen.path);
        return out;
    }

    RecordingServer server;
    std::string host = server.host();
    std::shared_ptr<ManualLimiterClock> clock = std::make_shared<ManualLimiterClock>();
    std::function<LoadResult(const std::string &)> loader = [](const std::string &key) -> LoadResult {
        EXPECT_EQ(key, "api_key");
        return std::optional<std::string>("owl-key");
    };
};

} // namespace

TEST_F(BrickOwlAdapterTest, FirstFetchLooksUpTheItemIdThenTheItem)
{
    server.answer(idLookup, 200, R"({"boids":["737117-39","999"]})");
    server.answer(itemLookup, 200, R"({"boid":"737117-39","name":"Tower","type":"Set","cheapest_gbp":"12.50"})");
    auto adapter = makeAdapter();
    const auto before = std::chrono::system_clock::now();
    const auto result = adapter.fetchPrices("10179-1");
    ASSERT_TRUE(result) << describe(result.error());

    const auto all = server.requests();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].method, "GET");
    EXPECT_EQ(all[0].target, "/v1/catalog/id_lookup?key=owl-key&id=10179-1&type=Set&id_type=set_number");
    EXPECT_EQ(all[1].target, "/v1/catalog/lookup?key=owl-key&boid=737117-39"); // the first id
    EXPECT_EQ(all[1].header("Accept"), std::vector<std::string> { "application/json" });

    ASSERT_EQ(result->size(), 1u);
    const PriceResult &r = result->front();
    EXPECT_EQ(r.setNumber, "10179-1");
    EXPECT_EQ(r.condition, PricingCondition::used);
    EXPECT_EQ(r.guideType, PricingGuideType::stock);
    EXPECT_EQ(r.avgPrice, Decimal::parse("12.5"));
    EXPECT_EQ(r.minPrice, Decimal::parse("12.5"));
    EXPECT_FALSE(r.maxPrice || r.quantitySold || r.retailPrice || r.retailPriceCurrency || r.retiredDate);
    EXPECT_EQ(r.currency, "GBP");
    EXPECT_EQ(r.providerName, "brickowl");
    EXPECT_GE(r.fetchDate, before);
    EXPECT_TRUE(r.forecasts.empty() && r.growthRates.empty());

    // The id is cached per set number exactly as given.
    ASSERT_TRUE(adapter.fetchPrices("10179-1"));
    ASSERT_TRUE(adapter.fetchPrices("10179"));
    EXPECT_EQ(paths(), (std::vector<std::string> { idLookup, itemLookup, itemLookup, idLookup, itemLookup }));
}

TEST_F(BrickOwlAdapterTest, EveryQueryValueIsEncodedAsOneValue)
{
    const std::string setNumber = "1&type=Minifig#x y/é+";
    const std::string key = "k&id=2 +%";
    const std::string boid = "7&key=stolen";
    loader = [&key](const std::string &) -> LoadResult { return std::optional<std::string>(key); };
    server.answer(idLookup, 200, R"({"boids":["7&key=stolen"]})");
    server.answer(itemLookup, 200, R"({"cheapest_gbp":"1"})");
    ASSERT_TRUE(makeAdapter().fetchPrices(setNumber));

    const auto all = server.requests();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].query.size(), 4u);
    EXPECT_EQ(all[0].param("key"), key);
    EXPECT_EQ(all[0].param("id"), setNumber);
    EXPECT_EQ(all[0].param("type"), "Set");
    EXPECT_EQ(all[1].query.size(), 2u);
    EXPECT_EQ(all[1].param("key"), key);
    EXPECT_EQ(all[1].param("boid"), boid);

    // A set number that is not UTF-8 cannot be encoded: nothing is sent.
    server.forget();
    const auto bad = makeAdapter().fetchPrices("10179\xff");
    ASSERT_FALSE(bad);
    EXPECT_EQ(std::get<PricingProviderError>(bad.error()), PricingProviderError::invalidURL());
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(BrickOwlAdapterTest, AnswersMapToOneOfferOrNone)
{
    struct Case
    {
        const char *name;
        std::string ids;
        std::string item;
        std::optional<std::string> price; // no value: an empty answer
        std::vector<std::string> paths;
    };
    const std::vector<std::string> both { idLookup, itemLookup };
    const Case cases[] = {
        { "offer", R"({"boids":["1"]})", R"({"cheapest_gbp":"12.50"})", "12.5", both },
        { "whole pounds", R"({"boids":["1"]})", R"({"cheapest_gbp":"300"})", "300", both },
        { "no offer", R"({"boids":["1"]})", R"({"boid":"1","name":"x"})", std::nullopt, both },
        { "null offer", R"({"boids":["1"]})", R"({"cheapest_gbp":null})", std::nullopt, both },
        { "offer not a number", R"({"boids":["1"]})", R"({"cheapest_gbp":"N/A"})", std::nullopt, both },
        { "offer with a comma", R"({"boids":["1"]})", R"({"cheapest_gbp":"12,50"})", std::nullopt, both },
        { "unknown set", R"({"boids":[]})", R"({"cheapest_gbp":"1"})", std::nullopt, { idLookup } },
    };
    for (const Case &c : cases) {
        server.answer(idLookup, 200, c.ids);
        server.answer(itemLookup, 200, c.item);
        server.forget();
        const auto result = makeAdapter().fetchPrices("10179-1");
        ASSERT_TRUE(result) << c.name << ": " << describe(result.error());
        if (c.price) {
            ASSERT_EQ(result->size(), 1u) << c.name;
            EXPECT_EQ(result->front().avgPrice, Decimal::parse(*c.price)) << c.name;
        } else {
            EXPECT_TRUE(result->empty()) << c.name;
        }
        EXPECT_EQ(paths(), c.paths) << c.name;
    }
}

TEST_F(BrickOwlAdapterTest, AnUnknownSetIsAskedAgainNextTime)
{
    server.answerInTurn(idLookup, { { 200, R"({"boids":[]})" }, { 200, R"({"boids":["5"]})" } });
    server.answer(itemLookup, 200, R"({"cheapest_gbp":"2"})");
    auto adapter = makeAdapter();
    ASSERT_TRUE(adapter.fetchPrices("1-1"));
    const auto second = adapter.fetchPrices("1-1");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->size(), 1u);
    EXPECT_EQ(paths(), (std::vector<std::string> { idLookup, idLookup, itemLookup }));
}

TEST_F(BrickOwlAdapterTest, UnusableAnswersFailAndCacheNothing)
{
    struct Case
    {
        const char *name;
        RecordingServer::Answer ids;
        RecordingServer::Answer item;
        HTTPError::Code code;
        long status;
    };
    const RecordingServer::Answer goodIds { 200, R"({"boids":["1"]})" };
    const RecordingServer::Answer goodItem { 200, R"({"cheapest_gbp":"1"})" };
    const Case cases[] = {
        { "ids not JSON", { 200, "<html>" }, goodItem, HTTPError::Code::decodingError, 0 },
        { "ids without boids", { 200, R"({"error":"x"})" }, goodItem, HTTPError::Code::decodingError, 0 },
        { "boids not texts", { 200, R"({"boids":[1]})" }, goodItem, HTTPError::Code::decodingError, 0 },
        { "offer as number", goodIds, { 200, R"({"cheapest_gbp":12.5})" }, HTTPError::Code::decodingError, 0 },
        { "item not an object", goodIds, { 200, "[]" }, HTTPError::Code::decodingError, 0 },
        { "refused key", { 401, R"({"error":"Invalid Key owl-key"})" }, goodItem, HTTPError::Code::httpError, 401 },
        { "catalog approval", { 403, "" }, goodItem, HTTPError::Code::httpError, 403 },
        { "item outage", goodIds, { 503, "" }, HTTPError::Code::httpError, 503 },
    };
    for (const Case &c : cases) {
        server.answer(idLookup, c.ids.status, c.ids.body);
        server.answer(itemLookup, c.item.status, c.item.body);
        auto adapter = makeAdapter();
        const auto result = adapter.fetchPrices("10179-1");
        ASSERT_FALSE(result) << c.name;
        const auto *e = std::get_if<HTTPError>(&result.error());
        ASSERT_NE(e, nullptr) << c.name << ": " << describe(result.error());
        EXPECT_EQ(e->code, c.code) << c.name;
        if (c.status) {
            EXPECT_EQ(e->statusCode, c.status) << c.name;
        }
        EXPECT_EQ(describe(result.error()).find("owl-key"), std::string::npos) << c.name;
        EXPECT_EQ(describe(result.error()).find("127.0.0.1"), std::string::npos) << c.name;

        // Nothing was cached by a failed id look-up: the next fetch asks for the id again.
        server.forget();
        (void)adapter.fetchPrices("10179-1");
        const bool idFailed = c.ids.status != 200 || c.ids.body != goodIds.body;
        EXPECT_EQ(paths().front(), idFailed ? idLookup : itemLookup) << c.name;
    }
}

TEST_F(BrickOwlAdapterTest, MissingOrUnusableKeysSendNothing)
{
    server.answer(idLookup, 200, R"({"boids":["1"]})");
    for (const CredentialCase &c : unusableCredentials("BrickOwl")) {
        loader = [&c](const std::string &) { return c.loaded; };
        auto adapter = makeAdapter();
        const auto result = adapter.fetchPrices("10179-1");
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(describe(result.error()), c.description) << c.name;
        EXPECT_EQ(
            adapter.configurationError(), "BrickOwl API key not configured. Catalog approval may also be required.")
            << c.name;
    }
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(clock->sleeps().empty());

    loader = [](const std::string &) -> LoadResult { return std::optional<std::string>("k"); };
    EXPECT_EQ(makeAdapter().configurationError(), std::nullopt);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(BrickOwlAdapterTest, FiveRequestsPerSecondAtMost)
{
    server.answer(idLookup, 200, R"({"boids":["1"]})");
    server.answer(itemLookup, 200, R"({"cheapest_gbp":"1"})");
    auto adapter = makeAdapter();
    ASSERT_TRUE(adapter.fetchPrices("a"));
    ASSERT_TRUE(adapter.fetchPrices("b"));
    EXPECT_TRUE(clock->sleeps().empty());
    ASSERT_TRUE(adapter.fetchPrices("c")); // requests 5 and 6: the sixth waits for the window
    EXPECT_EQ(clock->sleeps(), std::vector<LimiterClock::Duration> { 1s });
    EXPECT_EQ(server.requestCount(), 6u);
}

TEST_F(BrickOwlAdapterTest, BulkFetchFailsOnlyWhenEverySetFailed)
{
    server.answer(idLookup, 200, R"({"boids":["1"]})");
    server.answer(itemLookup, 200, R"({"cheapest_gbp":"4"})");
    auto adapter = makeAdapter();
    const auto empty = adapter.fetchBulkPrices({});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    EXPECT_EQ(server.requestCount(), 0u);

    // One set answers: the others' failures are dropped.
    server.answerInTurn(idLookup, { { 500, "" }, { 200, R"({"boids":["1"]})" }, { 500, "" } });
    const auto some = adapter.fetchBulkPrices({ "x", "y", "z" });
    ASSERT_TRUE(some) << describe(some.error());
    ASSERT_EQ(some->size(), 1u);
    EXPECT_EQ(some->front().setNumber, "y");

    // Known, but without offers: an empty success.
    server.answer(itemLookup, 200, R"({})");
    const auto noOffers = adapter.fetchBulkPrices({ "y" });
    ASSERT_TRUE(noOffers);
    EXPECT_TRUE(noOffers->empty());

    // Stopped before the first set: cancelled, nothing sent.
    std::stop_source stopped;
    stopped.request_stop();
    server.forget();
    const auto cancelled = adapter.fetchBulkPrices({ "y" }, stopped.get_token());
    ASSERT_FALSE(cancelled);
    EXPECT_TRUE(isCancellation(cancelled.error()));
    EXPECT_EQ(server.requestCount(), 0u);

    // Every request refused: the failure, not an empty answer.
    server.answer(idLookup, 401, "");
    const auto refused = adapter.fetchBulkPrices({ "p", "q" });
    ASSERT_FALSE(refused);
    EXPECT_EQ(describe(refused.error()), "HTTP error 401");
}
