/*
 * Drives RapidAPIAdapter against a RecordingServer that serves the whole price table at path /,
 * with a scriptable key loader and a ManualLimiterClock. The adapter downloads one JSON array of
 * rows, keeps it for tableLifetime on the limiter clock, and answers both fetchPrices and
 * fetchBulkPrices from it, giving one PriceResult per condition whose price parses. The tests also
 * cover rejected bodies and statuses, missing keys, invalid host settings, limiter spacing after a
 * failure, and concurrent readers.
 */
#include "CredentialCases.h"
#include "ManualLimiterClock.h"
#include "RecordingServer.h"

#include "KestrovaAPI/RapidAPIAdapter.h"

#include <gtest/gtest.h>

#include <thread>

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

// Builds one row in the shape the adapter accepts. Prices are JSON strings, so a non-numeric text
// such as none stays well-formed JSON, while counts and year are integers; name and year are
// fixed.
std::string row(
    const std::string &number, const std::string &priceNew, int soldNew, const std::string &priceUsed, int soldUsed)
{
    return R"({"set_number":")" + number + R"(","set_name":"Some set","set_year":2020,"price_new":")" + priceNew
        + R"(","sold_sets_new":)" + std::to_string(soldNew) + R"(,"price_used":")" + priceUsed
        + R"(","sold_sets_used":)" + std::to_string(soldUsed) + "}";
}

// Puts a comma before every row but the first; no rows gives [].
std::string table(const std::vector<std::string> &rows)
{
    std::string out = "[";
    for (std::size_t i = 0; i < rows.size(); ++i)
        out += (i ? "," : "") + rows[i];
    return out + "]";
}

// What a test expects of one result: condition, average price, quantity sold.
struct Figure
{
    PricingCondition condition;
    std::string average;
    std::int64_t sold;
};

// A missing average becomes - and a missing count -1, so results lacking either still compare and
// print.
std::vector<Figure> figuresOf(const std::vector<PriceResult> &results)
{
    std::vector<Figure> out;
    for (const PriceResult &r : results)
        out.push_back({ r.condition, r.avgPrice ? r.avgPrice->toString() : "-", r.quantitySold.value_or(-1) });
    return out;
}

bool operator==(const Figure &a, const Figure &b)
{
    return a.condition == b.condition && a.average == b.average && a.sold == b.sold;
}

// gtest calls PrintTo to show a Figure in failure messages.
void PrintTo(const Figure &f, std::ostream *os)
{
    *os << (f.condition == PricingCondition::new_ ? "new " : "used ") << f.average << " x" << f.sold;
}

class RapidAPIAdapterTest : public ::testing::Test
{
protected:
    // Loader and host are read through lambdas at call time, so reassigning either in a test
    // affects the next fetch. The shared clock lets tests advance time and read recorded sleeps.
    RapidAPIAdapter makeAdapter()
    {
        return RapidAPIAdapter([this](const std::string &key) { return loader(key); }, [this] { return host; }, clock);
    }

    RecordingServer server;
    // Initialised from server, which must therefore be declared, and so constructed, first.
    std::string host = server.host();
    std::shared_ptr<ManualLimiterClock> clock = std::make_shared<ManualLimiterClock>();
    // Counts key reads; the cache tests use it to show that a fresh table is served without
    // loading the key.
    std::atomic<int> keyLoads = 0;
    std::function<LoadResult(const std::string &)> loader = [this](const std::string &key) -> LoadResult {
        ++keyLoads;
        // The adapter must ask only for api_key, the single field in RapidAPI's descriptor.
        EXPECT_EQ(key, "api_key");
        return std::optional<std::string>("rapid-key");
    };
};

} // namespace

TEST_F(RapidAPIAdapterTest, DownloadsTheTableWithTheHostAndKeyHeaders)
{
    server.answer("/", 200, table({ row("75192-1", "700.5", 3, "none", 0) }));
    auto adapter = makeAdapter();
    const auto result = adapter.fetchPrices("75192-1");
    ASSERT_TRUE(result) << describe(result.error());

    const auto all = server.requests();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].method, "GET");
    EXPECT_EQ(all[0].target, "/");
    // The host header repeats the host setting, and each header must appear exactly once.
    EXPECT_EQ(all[0].header("x-rapidapi-host"), std::vector<std::string> { host });
    EXPECT_EQ(all[0].header("x-rapidapi-key"), std::vector<std::string> { "rapid-key" });
    EXPECT_EQ(all[0].header("Accept"), std::vector<std::string> { "application/json" });

    ASSERT_EQ(result->size(), 1u);
    const PriceResult &r = result->front();
    EXPECT_EQ(r.setNumber, "75192-1");
    EXPECT_EQ(r.condition, PricingCondition::new_);
    EXPECT_EQ(r.guideType, PricingGuideType::sold);
    EXPECT_EQ(r.avgPrice, Decimal::parse("700.5"));
    // The table has only an average and a count per condition, so every other price field stays
    // empty. Currency and provider name match the descriptor's EUR and id.
    EXPECT_FALSE(r.minPrice || r.maxPrice || r.retailPrice || r.retailPriceCurrency || r.retiredDate);
    EXPECT_EQ(r.quantitySold, 3);
    EXPECT_EQ(r.currency, "EUR");
    EXPECT_EQ(r.providerName, "rapidapi");
    EXPECT_TRUE(r.forecasts.empty() && r.growthRates.empty());
}

TEST_F(RapidAPIAdapterTest, EachSetIsAnsweredFromItsRow)
{
    // These rows cover non-numeric prices (none, n/a, empty), a duplicated set number, and keys
    // that differ from an asked number only by a suffix or a leading space.
    server.answer("/", 200,
        table({ row("10179-1", "none", 0, "45.99", 7), row("21309-1", "120", 11, "80.25", 4),
            row("6020-1", "n/a", 1, "", 2), row("dup-1", "1", 1, "1", 1), row("dup-1", "2", 2, "none", 0),
            row("421-1", "9", 9, "none", 0), row(" 7140-1", "5", 5, "none", 0) }));
    struct Case
    {
        const char *setNumber;
        std::vector<Figure> figures;
    };
    const Case cases[] = {
        { "10179-1", { { PricingCondition::used, "45.99", 7 } } },
        { "21309-1", { { PricingCondition::new_, "120", 11 }, { PricingCondition::used, "80.25", 4 } } },
        { "6020-1", {} }, // neither price is a number
        { "dup-1", { { PricingCondition::new_, "2", 2 } } }, // the later row replaces the earlier
        { "421", {} }, // exact key only: no "-1" added
        { "7140-1", {} }, // no trimming either
        { "absent-1", {} },
    };
    auto adapter = makeAdapter();
    // Every lookup comes from the one download. A set with no row is an empty success, not an
    // error.
    for (const Case &c : cases) {
        const auto result = adapter.fetchPrices(c.setNumber);
        ASSERT_TRUE(result) << c.setNumber << ": " << describe(result.error());
        EXPECT_EQ(figuresOf(*result), c.figures) << c.setNumber;
    }
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(RapidAPIAdapterTest, UnusableAnswersFailTheFetch)
{
    const std::string good = row("1-1", "1", 1, "1", 1);
    struct Case
    {
        const char *name;
        int status;
        std::string body;
        HTTPError::Code code;
    };
    // Any malformed row rejects the whole table, even beside a good row. Non-2xx statuses become
    // httpError with the status kept.
    const Case cases[] = {
        { "not JSON", 200, "<html>", HTTPError::Code::decodingError },
        { "empty body", 200, "", HTTPError::Code::decodingError },
        { "object, not an array", 200, R"({"sets":[]})", HTTPError::Code::decodingError },
        { "row lacks a member", 200, R"([{"set_number":"1-1","set_name":"x","set_year":1,"price_new":"1",
            "sold_sets_new":1,"price_used":"1"}])",
            HTTPError::Code::decodingError },
        { "null year", 200, table({ good, R"({"set_number":"2-1","set_name":"x","set_year":null,"price_new":"1",
            "sold_sets_new":1,"price_used":"1","sold_sets_used":1})" }),
            HTTPError::Code::decodingError },
        { "null price", 200, R"([{"set_number":"2-1","set_name":"x","set_year":1,"price_new":null,
            "sold_sets_new":1,"price_used":"1","sold_sets_used":1}])",
            HTTPError::Code::decodingError },
        { "number as price", 200, R"([{"set_number":"2-1","set_name":"x","set_year":1,"price_new":12.5,
            "sold_sets_new":1,"price_used":"1","sold_sets_used":1}])",
            HTTPError::Code::decodingError },
        { "fractional count", 200, R"([{"set_number":"2-1","set_name":"x","set_year":1,"price_new":"1",
            "sold_sets_new":1.5,"price_used":"1","sold_sets_used":1}])",
            HTTPError::Code::decodingError },
        { "refused key", 401, R"({"message":"Invalid API key"})", HTTPError::Code::httpError },
        { "quota", 429, "", HTTPError::Code::httpError },
        { "outage", 503, "", HTTPError::Code::httpError },
    };
    for (const Case &c : cases) {
        server.answer("/", c.status, c.body);
        // The same adapter makes both calls; since a failed download keeps nothing, the bulk call
        // downloads again.
        auto adapter = makeAdapter();
        for (const bool bulk : { false, true }) {
            const auto result = bulk ? adapter.fetchBulkPrices({ "1-1" }) : adapter.fetchPrices("1-1");
            ASSERT_FALSE(result) << c.name;
            const auto *e = std::get_if<HTTPError>(&result.error());
            ASSERT_NE(e, nullptr) << c.name << ": " << describe(result.error());
            EXPECT_EQ(e->code, c.code) << c.name;
            if (c.code == HTTPError::Code::httpError) {
                EXPECT_EQ(e->statusCode, c.status) << c.name;
            }
            // The key must never appear in the error text, whatever failed.
            EXPECT_EQ(describe(result.error()).find("rapid-key"), std::string::npos) << c.name;
        }
    }
}

TEST_F(RapidAPIAdapterTest, AnEmptyTableIsAnEmptyAnswerAndIsKept)
{
    // An empty array is a valid table and is kept like any other, so the bulk call makes no second
    // request.
    server.answer("/", 200, "[]");
    auto adapter = makeAdapter();
    const auto single = adapter.fetchPrices("10179-1");
    ASSERT_TRUE(single) << describe(single.error());
    EXPECT_TRUE(single->empty());
    const auto bulk = adapter.fetchBulkPrices({ "10179-1", "21309-1" });
    ASSERT_TRUE(bulk) << describe(bulk.error());
    EXPECT_TRUE(bulk->empty());
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(RapidAPIAdapterTest, MissingOrUnusableKeysSendNothing)
{
    server.answer("/", 200, table({ row("1-1", "1", 1, "1", 1) }));
    // Each case is a way loading can fail or return an unusable value, paired with the expected
    // error text.
    for (const CredentialCase &c : unusableCredentials("RapidAPI")) {
        loader = [&c](const std::string &) { return c.loaded; };
        auto adapter = makeAdapter();
        const auto single = adapter.fetchPrices("1-1");
        ASSERT_FALSE(single) << c.name;
        EXPECT_EQ(describe(single.error()), c.description) << c.name;
        const auto bulk = adapter.fetchBulkPrices({ "1-1" });
        ASSERT_FALSE(bulk) << c.name;
        EXPECT_EQ(describe(bulk.error()), c.description) << c.name;
        // A failed load is reported differently from a key that loaded but is unusable.
        EXPECT_EQ(adapter.configurationError(),
            c.loaded ? "RapidAPI key not configured." : "Failed to load RapidAPI credentials.")
            << c.name;
    }
    // Bad credentials stop the fetch before the limiter is asked for a slot and before any
    // request.
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(clock->sleeps().empty());

    loader = [](const std::string &) -> LoadResult { return std::optional<std::string>("k"); };
    // configurationError only inspects the key and never downloads.
    EXPECT_EQ(makeAdapter().configurationError(), std::nullopt);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(RapidAPIAdapterTest, TheTableIsKeptForOneDayOnTheSteadyClock)
{
    // Two different tables in turn show whether a call was served from the cache (price 10) or
    // from a new download (price 20).
    server.answerInTurn("/",
        { { 200, table({ row("1-1", "10", 1, "none", 0) }) }, { 200, table({ row("1-1", "20", 2, "none", 0) }) } });
    auto adapter = makeAdapter();
    ASSERT_EQ(figuresOf(*adapter.fetchPrices("1-1")), (std::vector<Figure> { { PricingCondition::new_, "10", 1 } }));
    EXPECT_EQ(keyLoads, 1);

    // 86399 s is one second short of a day, so the table is still fresh.
    clock->advance(86399s);
    ASSERT_EQ(
        figuresOf(*adapter.fetchBulkPrices({ "1-1" })), (std::vector<Figure> { { PricingCondition::new_, "10", 1 } }));
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(keyLoads, 1); // a fresh table is used without reading the key

    clock->advance(1s); // exactly one day after the download: stale
    ASSERT_EQ(figuresOf(*adapter.fetchPrices("1-1")), (std::vector<Figure> { { PricingCondition::new_, "20", 2 } }));
    EXPECT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(keyLoads, 2);
}

TEST_F(RapidAPIAdapterTest, AFailedDownloadKeepsNothingAndTheLimiterSpacesTheRetry)
{
    // The first download fails and stores nothing, so the next call must download again.
    server.answerInTurn("/", { { 503, "" }, { 200, table({ row("1-1", "10", 1, "none", 0) }) } });
    auto adapter = makeAdapter();
    ASSERT_FALSE(adapter.fetchPrices("1-1"));
    const auto retried = adapter.fetchPrices("1-1");
    ASSERT_TRUE(retried) << describe(retried.error());
    EXPECT_EQ(retried->size(), 1u);
    EXPECT_EQ(server.requestCount(), 2u);
    // 1 request per 1.5 s: the retry right after the failure waited the whole window.
    EXPECT_EQ(clock->sleeps(), std::vector<LimiterClock::Duration> { 1500ms });
}

TEST_F(RapidAPIAdapterTest, AStaleTableIsNeverUsedWhenTheDownloadFails)
{
    server.answerInTurn("/", { { 200, table({ row("1-1", "10", 1, "none", 0) }) }, { 500, "" } });
    auto adapter = makeAdapter();
    ASSERT_TRUE(adapter.fetchPrices("1-1"));
    // Advancing by exactly tableLifetime makes the table stale.
    clock->advance(RapidAPIAdapter::tableLifetime);
    const auto result = adapter.fetchPrices("1-1");
    ASSERT_FALSE(result);
    // The 500 is reported even though an older table exists.
    EXPECT_EQ(std::get<HTTPError>(result.error()).statusCode, 500);
}

TEST_F(RapidAPIAdapterTest, BulkFetchAsksOnceAndDatesEveryResultAlike)
{
    server.answer("/", 200, table({ row("a-1", "1", 1, "2", 2), row("b-1", "none", 0, "3", 3) }));
    auto adapter = makeAdapter();
    // Results follow the request order, with duplicates repeated and unknown sets skipped. a-1
    // gives new and used, missing-1 nothing, and b-1 only used because its new price is none. Then
    // a-1 gives new and used again.
    const auto bulk = adapter.fetchBulkPrices({ "a-1", "missing-1", "b-1", "a-1" });
    ASSERT_TRUE(bulk) << describe(bulk.error());
    std::vector<std::string> numbers;
    for (const PriceResult &r : *bulk) {
        numbers.push_back(r.setNumber);
        EXPECT_EQ(r.fetchDate, bulk->front().fetchDate);
    }
    EXPECT_EQ(numbers, (std::vector<std::string> { "a-1", "a-1", "b-1", "a-1", "a-1" }));
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(RapidAPIAdapterTest, ConcurrentCallersShareOneLockedTable)
{
    std::vector<std::string> rows;
    // Row i has new price i, sold i times, and no used price, so each lookup should return exactly
    // one result priced i.
    for (int i = 0; i < 200; ++i)
        rows.push_back(row(std::to_string(i) + "-1", std::to_string(i), i, "none", 0));
    server.answer("/", 200, table(rows));
    auto adapter = makeAdapter();
    // Loads the table first, so the threads only read what is kept.
    ASSERT_TRUE(adapter.fetchPrices("0-1"));
    std::vector<std::thread> threads;
    std::atomic<int> wrong = 0;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Odd i use the single call and even i the bulk call, mixing both paths over the
                // same table.
                const auto r = i % 2 ? adapter.fetchPrices(std::to_string(i) + "-1")
                                     : adapter.fetchBulkPrices({ std::to_string(i) + "-1" });
                if (!r || r->size() != 1 || r->front().avgPrice != Decimal(i))
                    ++wrong;
            }
            (void)t;
        });
    }
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(RapidAPIAdapterTest, AnInvalidHostSettingSendsNothing)
{
    // Rejected forms: empty, with a path and query, with user information, port 0, and with a
    // scheme.
    for (const std::string bad : { "", "evil.example/x?", "user@host", "host:0", "https://host" }) {
        host = bad;
        const auto result = makeAdapter().fetchPrices("1-1");
        ASSERT_FALSE(result) << bad;
        // The adapter reports invalidURL itself, so no request reaches the server.
        EXPECT_EQ(std::get<PricingProviderError>(result.error()), PricingProviderError::invalidURL()) << bad;
    }
    EXPECT_EQ(server.requestCount(), 0u);
}
