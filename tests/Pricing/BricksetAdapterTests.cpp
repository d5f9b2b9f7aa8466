#include "CredentialCases.h"
#include "ManualLimiterClock.h"
#include "RecordingServer.h"

#include "KestrovaAPI/BricksetAdapter.h"

#include <gtest/gtest.h>

using namespace KestrovaAPI;
using namespace std::chrono_literals;
using KestrovaCore::Decimal;
using KestrovaTest::CredentialCase;
using KestrovaTest::LoadResult;
using KestrovaTest::ManualLimiterClock;
using KestrovaTest::RecordingServer;
using KestrovaTest::unusableCredentials;

namespace {

constexpr const char *getSets = "/api/v3.asmx/getSets";
constexpr const char *getInstructions = "/api/v3.asmx/getInstructions2";

// The fields of a form body, each value decoded, in their order.
std::vector<std::pair<std::string, std::string>> formFields(const std::string &body)
{
    const auto decode = [](const std::string &text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '%' && i + 2 < text.size()) {
                out.push_back(char(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
                i += 2;
            } else {
                out.push_back(text[i] == '+' ? ' ' : text[i]);
            }
        }
        return out;
    };
    std::vector<std::pair<std::string, std::string>> fields;
    std::size_t start = 0;
    while (start <= body.size()) {
        const std::size_t end = std::min(body.find('&', start), body.size());
        const std::string field = body.substr(start, end - start);
        const std::size_t eq = field.find('=');
        fields.emplace_back(decode(field.substr(0, eq)), eq == std::string::npos ? "" : decode(field.substr(eq + 1)));
        start = end + 1;
    }
    return fields;
}

std::string setsAnswer(const std::string &sets, const char *status = "success")
{
    return std::string(R"({"status":")") + status + R"(","matches":1,"sets":)" + sets + "}";
}

class BricksetAdapterTest : public ::testing::Test
{
protected:
    BricksetAdapter makeAdapter()
    {
        return BricksetAdapter([this](const std::string &key) { return loader(key); }, [this] { return host; }, clock);
    }

    RecordingServer server;
    std::string host = server.host();
    std::shared_ptr<ManualLimiterClock> clock = std::make_shared<ManualLimiterClock>();
    std::function<LoadResult(const std::string &)> loader = [](const std::string &key) -> LoadResult {
        EXPECT_EQ(key, "api_key");
        return std::optional<std::string>("set-key");
    };
};

} // namespace

TEST_F(BricksetAdapterTest, RequestsAreFormPostsWithEachValueWhole)
{
    loader = [](const std::string &) -> LoadResult { return std::optional<std::string>("k&params=x=y +%"); };
    server.answer(getSets, 200, setsAnswer("[]"));
    server.answer(getInstructions, 200, R"({"status":"success","matches":0,"instructions":[]})");
    auto adapter = makeAdapter();
    const std::string setNumber = R"(10179-1","x":"&y=1 é)";
    ASSERT_TRUE(adapter.retailInfo(setNumber));
    ASSERT_TRUE(adapter.instructions(setNumber));

    const auto all = server.requests();
    ASSERT_EQ(all.size(), 2u);
    for (const auto &seen : all) {
        EXPECT_EQ(seen.method, "POST");
        EXPECT_EQ(seen.header("Content-Type"), std::vector<std::string> { "application/x-www-form-urlencoded" });
        EXPECT_EQ(seen.header("Accept"), std::vector<std::string> { "application/json" });
    }
    EXPECT_EQ(all[0].path, getSets);
    EXPECT_EQ(formFields(all[0].body),
        (std::vector<std::pair<std::string, std::string>> {
            { "apiKey", "k&params=x=y +%" }, { "params", R"({"setNumber":"10179-1\",\"x\":\"&y=1 é"})" } }));
    EXPECT_EQ(all[1].path, getInstructions);
    EXPECT_EQ(formFields(all[1].body),
        (std::vector<std::pair<std::string, std::string>> {
            { "apiKey", "k&params=x=y +%" }, { "setNumber", setNumber } }));

    // The plain case: the params object has the single member "setNumber".
    server.forget();
    loader = [](const std::string &) -> LoadResult { return std::optional<std::string>("set-key"); };
    ASSERT_TRUE(adapter.retailInfo("10179-1"));
    EXPECT_EQ(server.requests().front().body, "apiKey=set-key&params=%7B%22setNumber%22%3A%2210179-1%22%7D");
}

TEST_F(BricksetAdapterTest, TextsThatCannotBeEncodedSendNothing)
{
    auto adapter = makeAdapter();
    for (const bool sets : { true, false }) {
        const auto error = sets ? adapter.retailInfo("10179\xc3").error() : adapter.instructions("\xff").error();
        EXPECT_EQ(std::get<PricingProviderError>(error), PricingProviderError::invalidURL());
    }
    for (const std::string bad : { "", "brickset.com/api?", "u@h", "h:99999" }) {
        host = bad;
        const auto result = makeAdapter().retailInfo("10179-1");
        ASSERT_FALSE(result) << bad;
        EXPECT_EQ(std::get<PricingProviderError>(result.error()), PricingProviderError::invalidURL()) << bad;
    }
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(clock->sleeps().empty());
}

TEST_F(BricksetAdapterTest, RetailInfoComesFromTheFirstSetsUSEntry)
{
    const std::string full = R"({"setID":1,"number":"10179","name":"UCS Falcon","year":2007,"theme":"Star Wars",
        "themeGroup":"Licensed","subtheme":"UCS","pieces":5197,
        "image":{"thumbnailURL":"https://img/t.jpg","imageURL":"https://img/i.jpg"},
        "LEGOCom":{"US":{"retailPrice":499.99,"dateFirstAvailable":"2007-10-01T00:00:00Z",
            "dateLastAvailable":"2010-01-01T00:00:00Z"},"UK":{"retailPrice":342.99},"CA":{},"DE":null}})";
    struct Case
    {
        const char *name;
        std::string sets;
        std::optional<BricksetRetailInfo> expected;
    };
    BricksetRetailInfo fullInfo { Decimal::parse("499.99"), "USD", "2007-10-01T00:00:00Z", "2010-01-01T00:00:00Z",
        "Star Wars", "Licensed", "https://img/i.jpg", "https://img/t.jpg" };
    BricksetRetailInfo noLEGOCom;
    noLEGOCom.themeName = "Town";
    noLEGOCom.imageURL = "https://img/x.jpg";
    BricksetRetailInfo datesOnly;
    datesOnly.dateFirstAvailable = "2001-01-01";
    const Case cases[] = {
        { "full record", "[" + full + "]", fullInfo },
        { "two sets: the first", "[" + full + R"(,{"setID":2,"number":"2","name":"b","year":1,"theme":"Other"}])",
            fullInfo },
        { "no LEGOCom",
            R"([{"setID":3,"number":"3","name":"c","year":1,"theme":"Town","image":{"imageURL":"https://img/x.jpg"}}])",
            noLEGOCom },
        { "US dates without price",
            R"([{"setID":4,"number":"4","name":"d","year":1,"LEGOCom":{"US":{"dateFirstAvailable":"2001-01-01"},"UK":{"retailPrice":5}}}])",
            datesOnly },
        { "no sets", "[]", std::nullopt },
    };
    for (const Case &c : cases) {
        server.answer(getSets, 200, setsAnswer(c.sets));
        const auto result = makeAdapter().retailInfo("10179-1");
        ASSERT_TRUE(result) << c.name << ": " << describe(result.error());
        EXPECT_EQ(*result, c.expected) << c.name;
    }
}

TEST_F(BricksetAdapterTest, InstructionsAreListedAsTheyCame)
{
    server.answer(getInstructions, 200, R"({"status":"success","matches":2,"instructions":[
        {"URL":"https://b/1.pdf","description":"Book 1"},{"URL":"https://b/2.pdf","description":null}]})");
    const auto result = makeAdapter().instructions("10179-1");
    ASSERT_TRUE(result) << describe(result.error());
    EXPECT_EQ(
        *result, (std::vector<BricksetInstruction> { { "https://b/1.pdf", "Book 1" }, { "https://b/2.pdf", {} } }));

    server.answer(getInstructions, 200, R"({"status":"success","matches":0,"instructions":[]})");
    const auto none = makeAdapter().instructions("10179-1");
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST_F(BricksetAdapterTest, UnusableAnswersFail)
{
    struct Case
    {
        const char *name;
        int status;
        std::string sets;
        std::string instructions;
        const char *description; // prefix of the failure's text
    };
    const Case cases[] = {
        { "status error", 200, setsAnswer("[]", "error"), R"({"status":"error","matches":0,"instructions":[]})",
            "Brickset reported that the request failed." },
        { "not JSON", 200, "<xml/>", "<xml/>", "Failed to decode response: " },
        { "no list", 200, R"({"status":"success","matches":0})", R"({"status":"success","matches":0})",
            "Failed to decode response: " },
        { "no status", 200, R"({"matches":0,"sets":[]})", R"({"matches":0,"instructions":[]})",
            "Failed to decode response: " },
        { "set without setID / instruction without URL", 200, setsAnswer(R"([{"number":"1","name":"a","year":1}])"),
            R"({"status":"success","matches":1,"instructions":[{"description":"x"}]})", "Failed to decode response: " },
        { "wrong types", 200, setsAnswer(R"([{"setID":"1","number":"1","name":"a","year":1}])"),
            R"({"status":"success","matches":"1","instructions":[]})", "Failed to decode response: " },
        { "refused key", 401, "", "", "HTTP error 401" },
        { "outage", 500, R"({"status":"error"})", R"({"status":"error"})", "HTTP error 500" },
    };
    for (const Case &c : cases) {
        server.answer(getSets, c.status, c.sets);
        server.answer(getInstructions, c.status, c.instructions);
        auto adapter = makeAdapter();
        const auto info = adapter.retailInfo("10179-1");
        ASSERT_FALSE(info) << c.name;
        EXPECT_EQ(describe(info.error()).rfind(c.description, 0), 0u) << c.name << ": " << describe(info.error());
        const auto books = adapter.instructions("10179-1");
        ASSERT_FALSE(books) << c.name;
        EXPECT_EQ(describe(books.error()).rfind(c.description, 0), 0u) << c.name << ": " << describe(books.error());
        EXPECT_EQ(describe(books.error()).find("set-key"), std::string::npos) << c.name;
    }
}

TEST_F(BricksetAdapterTest, MissingOrUnusableKeysSendNothing)
{
    server.answer(getSets, 200, setsAnswer("[]"));
    for (const CredentialCase &c : unusableCredentials("Brickset")) {
        loader = [&c](const std::string &) { return c.loaded; };
        auto adapter = makeAdapter();
        const auto info = adapter.retailInfo("10179-1");
        ASSERT_FALSE(info) << c.name;
        EXPECT_EQ(describe(info.error()), c.description) << c.name;
        const auto books = adapter.instructions("10179-1");
        ASSERT_FALSE(books) << c.name;
        EXPECT_EQ(describe(books.error()), c.description) << c.name;
        EXPECT_EQ(adapter.configurationError(), "Brickset API key not configured.") << c.name;
    }
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(clock->sleeps().empty());

    loader = [](const std::string &) -> LoadResult { return std::optional<std::string>("k"); };
    EXPECT_EQ(makeAdapter().configurationError(), std::nullopt);
}

TEST_F(BricksetAdapterTest, OneRequestPer1100MillisecondsAcrossBothOperations)
{
    server.answer(getSets, 200, setsAnswer("[]"));
    server.answer(getInstructions, 200, R"({"status":"success","matches":0,"instructions":[]})");
    auto adapter = makeAdapter();
    ASSERT_TRUE(adapter.retailInfo("1"));
    EXPECT_TRUE(clock->sleeps().empty());
    ASSERT_TRUE(adapter.instructions("1"));
    ASSERT_EQ(clock->sleeps().size(), 1u);
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(clock->sleeps()[0]), 1100ms);
    EXPECT_EQ(server.requestCount(), 2u);
}
