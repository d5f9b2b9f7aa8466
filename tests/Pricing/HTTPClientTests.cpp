/*
 * Drives HTTPClient::send<Sample> against local TLS servers and checks how each kind of answer
 * maps to a result. 2xx bodies are decoded through Sample::fromJSON. Other statuses become an
 * httpError carrying the body, unreadable bodies become a decodingError, and a non-HTTP reply
 * becomes invalidResponse. A cancelled request surfaces as a TransportError. Most tests register
 * handlers on the fixture's server and call start() before sending; the tests that loop over
 * statuses build a fresh TlsServer each time, so each handler is bound to that iteration's status.
 */
#include "LoopbackGate.h"
#include "TestSupport.h"

#include "KestrovaAPI/HTTPClient.h"
#include "KestrovaAPI/JSONReader.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>

using namespace KestrovaAPI;
using KestrovaTest::TlsServer;

namespace {

// A small record: "name" required text, "count" optional integer.
struct Sample
{
    std::string name;
    std::optional<std::int64_t> count;

    // The decoding cases exercise these two reader calls: a missing, null or mistyped "name", or a
    // non-integer "count", is expected to end as a decodingError from the client.
    static Sample fromJSON(const nlohmann::json &json)
    {
        const JSONReader r(json, {});
        return { r.requiredString("name"), r.optionalInt64("count") };
    }
};

// A text that holds one member "extra" nested `levels` deep in arrays or objects.
std::string nestedAnswer(int levels, bool objects)
{
    // For levels 2 with objects, text becomes {"a":{"a":1}} and the answer
    // {"name":"x","extra":{"a":{"a":1}}}, so the whole answer nests levels + 1 deep; with arrays
    // the innermost array stays empty.
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += objects ? R"({"a":)" : "[";
    text += objects ? "1" : "";
    for (int i = 0; i < levels; ++i)
        text += objects ? "}" : "]";
    return R"({"name":"x","extra":)" + text + "}";
}

// Fixture holding one TLS server; answer() and send() together cover the common single GET /r
// route.
class HTTPClientTest : public ::testing::Test
{
protected:
    // Registers /r and then starts the server, so it belongs once per test and before send().
    void answer(int status, std::string body)
    {
        server.server().Get("/r", [status, body](const httplib::Request &, httplib::Response &res) {
            res.status = status;
            res.set_content(body, "application/json");
        });
        server.start();
    }

    // Uses a fresh HTTPClient and a request whose only non-default field is the URL.
    KestrovaCore::Expected<Sample, HTTPClient::Error> send()
    {
        HTTPRequest request;
        request.url = server.baseUrl() + "/r";
        return HTTPClient().send<Sample>(request);
    }

    TlsServer server;
};

} // namespace

// Both edges of the 2xx range are checked; "extra" is an unknown member that decoding must ignore.
TEST_F(HTTPClientTest, SuccessStatusesAreRead)
{
    for (int status : { 200, 299 }) {
        TlsServer local;
        local.server().Get("/r", [status](const httplib::Request &, httplib::Response &res) {
            res.status = status;
            res.set_content(R"({"name":"x","count":3,"extra":[1,2]})", "application/json");
        });
        local.start();
        HTTPRequest request;
        request.url = local.baseUrl() + "/r";
        const auto result = HTTPClient().send<Sample>(request);
        ASSERT_TRUE(result) << status;
        EXPECT_EQ(result->name, "x");
        EXPECT_EQ(result->count, 3);
    }
}

TEST_F(HTTPClientTest, StatusOutsideSuccessIsHTTPErrorWithBody)
{
    // 300 lies just past the success range. Only 503 sends a body, which must come back verbatim
    // in data even though it would decode as a valid Sample; the others must leave data empty.
    for (int status : { 300, 404, 429, 503 }) {
        TlsServer local;
        local.server().Get("/r", [status](const httplib::Request &, httplib::Response &res) {
            res.status = status;
            if (status == 503)
                res.set_content(R"({"name":"ignored"})", "application/json");
        });
        local.start();
        HTTPRequest request;
        request.url = local.baseUrl() + "/r";
        const auto result = HTTPClient().send<Sample>(request);
        ASSERT_FALSE(result) << status;
        const auto &e = std::get<HTTPError>(result.error());
        EXPECT_EQ(e.code, HTTPError::Code::httpError);
        EXPECT_EQ(e.statusCode, status);
        EXPECT_EQ(e.description(), "HTTP error " + std::to_string(status));
        EXPECT_EQ(e.data, status == 503 ? R"({"name":"ignored"})" : "");
    }
}

TEST_F(HTTPClientTest, RedirectIsAnErrorAndIsNotFollowed)
{
    // Atomic because the handler increments it on a server thread while the test reads it.
    std::atomic<int> targetHits { 0 };
    // set_redirect answers with its default status, which the test expects to be 302.
    server.server().Get("/r", [](const httplib::Request &, httplib::Response &res) { res.set_redirect("/elsewhere"); });
    server.server().Get("/elsewhere", [&](const httplib::Request &, httplib::Response &res) {
        ++targetHits;
        res.set_content(R"({"name":"x"})", "application/json");
    });
    server.start();
    HTTPRequest request;
    request.url = server.baseUrl() + "/r";
    request.followRedirects = true; // the client overrides it
    const auto result = HTTPClient().send<Sample>(request);
    ASSERT_FALSE(result);
    EXPECT_EQ(std::get<HTTPError>(result.error()).statusCode, 302);
    // Zero hits on /elsewhere shows the redirect was not followed despite followRedirects being
    // set.
    EXPECT_EQ(targetHits, 0);
}

TEST_F(HTTPClientTest, UnreadableBodiesAreDecodingErrors)
{
    struct Case
    {
        std::string body;
        const char *messagePart;
    };
    // Deep nesting is refused as soon as the parser reaches the level past the limit.
    const char *tooDeep = "the JSON text nests deeper than 64 levels";
    // Each case pairs a body with a fragment the error description must contain.
    const Case cases[] = {
        { "", "parse error" },
        { "<html>oops</html>", "parse error" },
        { R"({"name":"s3cr3t-token)", "parse error at byte " }, // the text never quotes the body
        { "[1,2]", "expected an object" },
        { nestedAnswer(5000, false), tooDeep },
        { nestedAnswer(5000, true), tooDeep },
        { std::string(5000, '['), tooDeep },
        { R"({"count":1})", "\"name\"" },
        { R"({"name":null})", "\"name\"" },
        { R"({"name":5})", "expected a string" },
        { R"({"name":"x","count":1.5})", "expected an integer" },
        { R"({"name":"x","count":"1"})", "expected an integer" },
        { R"({"name":"x","count":18446744073709551615})", "64-bit integer" },
    };
    // The numeric route serves cases[i].body for request /i, so one server covers every case.
    server.server().Get(R"(/(\d+))", [&](const httplib::Request &req, httplib::Response &res) {
        res.set_content(cases[std::stoi(req.matches[1])].body, "application/json");
    });
    server.start();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        HTTPRequest request;
        request.url = server.baseUrl() + "/" + std::to_string(i);
        const auto result = HTTPClient().send<Sample>(request);
        ASSERT_FALSE(result) << cases[i].body;
        const auto &e = std::get<HTTPError>(result.error());
        EXPECT_EQ(e.code, HTTPError::Code::decodingError) << cases[i].body;
        // rfind from position 0 checks that the description starts with this prefix.
        EXPECT_EQ(e.description().rfind("Failed to decode response: ", 0), 0u) << e.description();
        EXPECT_NE(e.description().find(cases[i].messagePart), std::string::npos) << e.description();
        // The last two checks require that no body text, such as the unterminated token value or
        // the HTML content, is echoed in the description.
        EXPECT_EQ(e.description().find("s3cr3t"), std::string::npos) << e.description();
        EXPECT_EQ(e.description().find("oops"), std::string::npos) << e.description();
    }
}

// The nesting limit itself is read; one level past it is refused.
TEST(JSONNesting, AnswersUpToTheLimitAreRead)
{
    // nestedAnswer(n) nests n + 1 levels counting the outer object, so n = maxJSONDepth - 1
    // reaches exactly the limit and n = maxJSONDepth goes one level past it.
    for (const bool objects : { false, true }) {
        EXPECT_NO_THROW((void)parseJSON(nestedAnswer(maxJSONDepth - 1, objects))) << objects;
        EXPECT_THROW((void)parseJSON(nestedAnswer(maxJSONDepth, objects)), JSONDecodeError) << objects;
    }
}

TEST_F(HTTPClientTest, NullOptionalMemberReadsAsAbsent)
{
    // A null optional "count" must decode as absent rather than fail, unlike a null "name" in the
    // decoding cases.
    answer(200, R"({"name":"x","count":null})");
    const auto result = send();
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->count.has_value());
}

TEST_F(HTTPClientTest, AcceptJSONIsAddedOnlyWhenAbsent)
{
    // The server answers with the Accept value it got and how many Accept fields came.
    server.server().Get("/echo", [](const httplib::Request &req, httplib::Response &res) {
        // Echoing through "name" and "count" lets the Sample decoder carry the Accept value and
        // its field count back to the test.
        const nlohmann::json echo { { "name", req.get_header_value("Accept") },
            { "count", req.get_header_value_count("Accept") } };
        res.set_content(echo.dump(), "application/json");
    });
    server.start();
    for (const auto &[given, expected] : { std::pair<std::string, std::string> { "", "application/json" },
             std::pair<std::string, std::string> { "text/plain", "text/plain" } }) {
        HTTPRequest request;
        request.url = server.baseUrl() + "/echo";
        // The lowercase field name checks that an existing Accept header is recognised regardless
        // of case and not joined by a second one: the count must stay 1.
        if (!given.empty())
            request.headers = { { "accept", given } };
        const auto result = HTTPClient().send<Sample>(request);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->name, expected);
        EXPECT_EQ(result->count, 1);
    }
}

TEST_F(HTTPClientTest, TransportFailuresPassUnwrapped)
{
    KestrovaTest::LoopbackGate gate;
    std::stop_source stop;
    server.server().Get("/slow", [&](const httplib::Request &, httplib::Response &res) {
        // The stop is requested only once the request has reached the server, and the handler then
        // blocks, so cancellation hits while the client waits for the answer.
        stop.request_stop();
        gate.wait();
        res.set_content(R"({"name":"x"})", "application/json");
    });
    server.start();
    HTTPRequest request;
    request.url = server.baseUrl() + "/slow";
    const auto result = HTTPClient().send<Sample>(request, stop.get_token());
    // Releasing before stop() lets the blocked handler return at once instead of waiting out the
    // gate's limit.
    gate.release();
    // The handler may still be inside gate.wait(): the server's threads end
    // before `gate` and `stop` go.
    server.stop();
    ASSERT_FALSE(result);
    ASSERT_TRUE(std::holds_alternative<TransportError>(result.error()));
    // The cancellation must arrive as the TransportError itself, not wrapped in an HTTPError.
    EXPECT_EQ(std::get<TransportError>(result.error()).code, TransportError::Code::cancelled);
}

TEST(HTTPClient, AnswerThatIsNotHTTPIsInvalidResponse)
{
    // The listener sends this banner line in place of an HTTP status line, so the client receives
    // bytes it cannot parse as a response.
    KestrovaTest::RawServer listener("SSH-2.0-OpenSSH_9.2\r\n");
    HTTPRequest request;
    request.url = listener.baseUrl() + "/r";
    const auto result = HTTPClient().send<Sample>(request);
    ASSERT_FALSE(result);
    ASSERT_TRUE(std::holds_alternative<HTTPError>(result.error()));
    const auto &e = std::get<HTTPError>(result.error());
    EXPECT_EQ(e.code, HTTPError::Code::invalidResponse);
    EXPECT_EQ(e.description(), "Invalid server response");
}

TEST_F(HTTPClientTest, RequestsCarryTheUserAgent)
{
    server.server().Get("/agent", [](const httplib::Request &req, httplib::Response &res) {
        // The received User-Agent goes back through "name" so the test can compare it with the
        // client's fixed value.
        res.set_content(nlohmann::json { { "name", req.get_header_value("User-Agent") } }.dump(), "application/json");
    });
    server.start();
    HTTPRequest request;
    request.url = server.baseUrl() + "/agent";
    const auto result = HTTPClient().send<Sample>(request);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->name, "Kestrova/1.0");
}
