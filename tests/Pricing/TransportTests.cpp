/*
 * Runs Transport::perform end to end against a loopback TLS server, raw socket listeners and a
 * refused port. Each test checks how an outcome maps to a TransportError code: timeouts,
 * cancellation, dropped or non-HTTP answers, untrusted certificates, oversized bodies, malformed
 * requests, redirects and the https-only switch. A LoopbackGate holds slow handlers until the test
 * releases it, and tests stop the server before the locals its handlers capture go out of scope.
 * Successful calls must return any status with its headers and body, send method, headers and body
 * as given, and add one User-Agent.
 */
#include "LoopbackGate.h"
#include "TestSupport.h"

#include "KestrovaAPI/Transport.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace KestrovaAPI;
using KestrovaTest::LoopbackGate;
using KestrovaTest::TlsServer;
using Code = TransportError::Code;

namespace {

class TransportTest : public ::testing::Test
{
protected:
    // A 20 s limit, long enough that only the behaviour under test ends a request.
    HTTPRequest get(const std::string &path) const
    {
        HTTPRequest request;
        request.url = server.baseUrl() + path;
        request.timeout = std::chrono::seconds(20);
        return request;
    }

    // Declared before the server: its handlers use them until it has stopped.
    LoopbackGate gate;
    // Counts handler calls to prove that a request never reached the server.
    std::atomic<int> hits { 0 };
    TlsServer server;
};

} // namespace

TEST_F(TransportTest, ReturnsStatusHeadersAndBodyOfAnyStatus)
{
    server.server().Get("/missing", [](const httplib::Request &, httplib::Response &res) {
        res.status = 404;
        res.set_header("X-Kestrova-Test", "Value 1");
        res.set_content("not here", "text/plain");
    });
    server.start();

    // A 404 is still a successful transport result; the status is the caller's to judge.
    const auto result = Transport::perform(get("/missing"));
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(result->statusCode, 404);
    EXPECT_EQ(result->body, "not here");
    // Header lookup ignores case, and a header the answer lacks gives nullopt.
    EXPECT_EQ(result->header("x-kestrova-TEST"), "Value 1");
    EXPECT_EQ(result->header("content-type"), "text/plain");
    EXPECT_FALSE(result->header("X-Absent").has_value());
}

TEST_F(TransportTest, SendsMethodHeadersAndBodyAsGiven)
{
    std::mutex mutex;
    httplib::Request seen;
    auto record = [&](const httplib::Request &req, httplib::Response &res) {
        std::lock_guard lock(mutex);
        seen = req;
        res.set_content("{}", "application/json");
    };
    server.server().Post("/echo", record);
    server.server().Put("/echo", record);
    server.start();

    struct Case
    {
        std::string method;
        std::string body;
    };
    // An empty POST body is among the cases, so an empty body must be sent as given.
    for (const Case &c : { Case { "POST", "{\"a\":1}" }, Case { "PUT", "x=1&y=2" }, Case { "POST", "" } }) {
        HTTPRequest request = get("/echo");
        request.method = c.method;
        request.body = c.body;
        request.headers
            = { { "Content-Type", "application/json" }, { "X-Token", "abc" }, { "Accept", "application/json" } };
        const auto result = Transport::perform(request);
        ASSERT_TRUE(result) << result.error().message;
        EXPECT_EQ(result->statusCode, 200);
        std::lock_guard lock(mutex);
        EXPECT_EQ(seen.method, c.method);
        EXPECT_EQ(seen.body, c.body);
        EXPECT_EQ(seen.get_header_value("Content-Type"), "application/json");
        EXPECT_EQ(seen.get_header_value("X-Token"), "abc");
        // An Accept header given once must arrive once, and no Expect header may be added to POST
        // or PUT.
        EXPECT_EQ(seen.get_header_value_count("Accept"), 1u);
        EXPECT_EQ(seen.get_header_value("Accept"), "application/json");
        EXPECT_FALSE(seen.has_header("Expect"));
    }
}

TEST_F(TransportTest, TimeoutEndsASlowAnswer)
{
    server.server().Get("/slow", [this](const httplib::Request &, httplib::Response &res) {
        // The handler blocks until released, so the 300 ms limit expires first.
        gate.wait();
        res.set_content("late", "text/plain");
    });
    server.start();

    HTTPRequest request = get("/slow");
    request.timeout = std::chrono::milliseconds(300);
    const auto result = Transport::perform(request);
    // Released only after perform returns, so the handler cannot answer in time; releasing also
    // frees the server thread for shutdown.
    gate.release();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, Code::timedOut);
}

TEST_F(TransportTest, StopTokenCancelsARunningRequest)
{
    std::stop_source stop;
    server.server().Get("/slow", [&](const httplib::Request &, httplib::Response &res) {
        // Stopping from inside the handler ensures the request is already in flight when
        // cancellation arrives.
        stop.request_stop(); // the request is under way now
        gate.wait();
        res.set_content("late", "text/plain");
    });
    server.start();

    const auto started = std::chrono::steady_clock::now();
    const auto result = Transport::perform(get("/slow"), stop.get_token());
    const auto elapsed = std::chrono::steady_clock::now() - started;
    gate.release();
    server.stop(); // the handler uses `stop`
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, Code::cancelled);
    // Cancellation must end the wait promptly, not at the 20 s timeout.
    EXPECT_LT(elapsed, std::chrono::seconds(15)); // well before the handler's limit
}

TEST_F(TransportTest, StoppedTokenSendsNothing)
{
    server.server().Get("/", [this](const httplib::Request &, httplib::Response &) { ++hits; });
    server.start();

    std::stop_source stop;
    stop.request_stop();
    // A token that is already stopped gives cancelled without connecting, so hits stays 0.
    const auto result = Transport::perform(get("/"), stop.get_token());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, Code::cancelled);
    EXPECT_EQ(hits, 0);
}

TEST_F(TransportTest, ConnectionDroppedMidBodyIsConnectionLost)
{
    server.server().Get("/cut", [](const httplib::Request &, httplib::Response &res) {
        // Promises 1000 bytes, sends 11, then fails the provider, so the body ends short.
        res.set_content_provider(1000, "text/plain", [](size_t, size_t, httplib::DataSink &sink) {
            sink.write("only a part", 11);
            return false; // closes the connection before the promised 1000 bytes
        });
    });
    server.start();

    const auto result = Transport::perform(get("/cut"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, Code::connectionLost);
}

TEST(TransportConnection, ClosedWithoutAnswerIsConnectionLost)
{
    // With an empty reply, the connection closes without any answer bytes.
    KestrovaTest::RawServer listener("");
    HTTPRequest request;
    request.url = listener.baseUrl() + "/";
    request.timeout = std::chrono::seconds(20);
    const auto result = Transport::perform(request);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, Code::connectionLost);
}

TEST(TransportConnection, RefusedPortCannotConnect)
{
    HTTPRequest request;
    const KestrovaTest::RefusingPort refusing;
    request.url = "https://127.0.0.1:" + std::to_string(refusing.port()) + "/secret?token=abc";
    request.timeout = std::chrono::seconds(20);
    const auto result = Transport::perform(request);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, Code::cannotConnect);
    // Neither the host nor the query string may appear in the message.
    EXPECT_EQ(result.error().message.find("127.0.0.1"), std::string::npos);
    EXPECT_EQ(result.error().message.find("token"), std::string::npos);
}

TEST_F(TransportTest, UntrustedCertificateIsTlsFailure)
{
    server.server().Get("/", [this](const httplib::Request &, httplib::Response &) { ++hits; });
    server.start();
    // A second server points SSL_CERT_FILE at its own certificate: the first one is
    // no longer trusted, and verification is never switched off.
    TlsServer other;
    const auto result = Transport::perform(get("/"));
    ASSERT_FALSE(result);
    // Verification fails before the request is sent, so the handler never runs.
    EXPECT_EQ(result.error().code, Code::tlsFailure);
    EXPECT_EQ(hits, 0);
}

TEST(TransportRequestShape, RefusedBeforeAnythingIsSent)
{
    struct Case
    {
        const char *name;
        HTTPRequest request;
        Code code;
    };
    auto request = [](std::string method, std::string url, std::vector<std::pair<std::string, std::string>> headers,
                       std::string body = {}) {
        HTTPRequest r;
        r.method = std::move(method);
        r.url = std::move(url);
        r.headers = std::move(headers);
        r.body = std::move(body);
        return r;
    };
    // A well-formed address, so header and method cases are refused for those parts alone; each is
    // refused before connecting.
    const std::string ok = "https://127.0.0.1:1/";
    // URL problems give invalidURL; header, method or body problems give invalidRequest. A CR, LF
    // or NUL in a URL or header value would break the request's line structure, so it must be
    // refused before anything is written.
    const Case cases[] = {
        { "ftp scheme", request("GET", "ftp://127.0.0.1/file", {}), Code::invalidURL },
        { "file scheme", request("GET", "file:///etc/passwd", {}), Code::invalidURL },
        { "no scheme", request("GET", "127.0.0.1/x", {}), Code::invalidURL },
        { "empty url", request("GET", "", {}), Code::invalidURL },
        { "space in url", request("GET", "https://127.0.0.1/a b", {}), Code::invalidURL },
        { "newline in url", request("GET", "https://127.0.0.1/a\r\nX: y", {}), Code::invalidURL },
        { "CR LF in header value", request("GET", ok, { { "X-Key", "a\r\nHost: evil" } }), Code::invalidRequest },
        { "LF in header value", request("GET", ok, { { "X-Key", "a\nb" } }), Code::invalidRequest },
        { "NUL in header value", request("GET", ok, { { "X-Key", std::string("a\0b", 3) } }), Code::invalidRequest },
        { "colon in header name", request("GET", ok, { { "X:Key", "a" } }), Code::invalidRequest },
        { "empty header name", request("GET", ok, { { "", "a" } }), Code::invalidRequest },
        { "space in method", request("GE T", ok, {}), Code::invalidRequest },
        { "body on GET", request("GET", ok, {}, "x"), Code::invalidRequest },
    };
    for (const Case &c : cases) {
        const auto result = Transport::perform(c.request);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error().code, c.code) << c.name;
    }
}

TEST_F(TransportTest, RedirectsFollowedOnlyWhenAskedAndOnlyToHttp)
{
    server.server().Get(
        "/moved", [](const httplib::Request &, httplib::Response &res) { res.set_redirect("/target"); });
    server.server().Get("/target", [](const httplib::Request &, httplib::Response &res) {
        res.set_header("X-Final", "yes");
        res.set_content("arrived", "text/plain");
    });
    server.server().Get(
        "/to-ftp", [](const httplib::Request &, httplib::Response &res) { res.set_redirect("ftp://127.0.0.1/file"); });
    server.server().Get(
        "/to-file", [](const httplib::Request &, httplib::Response &res) { res.set_redirect("file:///etc/passwd"); });
    server.server().Get("/loop", [this](const httplib::Request &, httplib::Response &res) {
        ++hits;
        res.set_redirect("/loop");
    });
    server.start();

    // Redirects are not followed by default; the 302 and its Location come back as the answer.
    const auto notFollowed = Transport::perform(get("/moved"));
    ASSERT_TRUE(notFollowed);
    EXPECT_EQ(notFollowed->statusCode, 302);
    EXPECT_EQ(notFollowed->header("Location"), "/target");

    HTTPRequest follow = get("/moved");
    follow.followRedirects = true;
    const auto followed = Transport::perform(follow);
    ASSERT_TRUE(followed) << followed.error().message;
    EXPECT_EQ(followed->statusCode, 200);
    EXPECT_EQ(followed->body, "arrived");
    EXPECT_EQ(followed->header("X-Final"), "yes");
    EXPECT_FALSE(followed->header("Location").has_value()); // only the final answer's fields

    // A redirect to a non-HTTP scheme gives invalidURL even when following.
    for (const char *path : { "/to-ftp", "/to-file" }) {
        HTTPRequest request = get(path);
        request.followRedirects = true;
        const auto result = Transport::perform(request);
        ASSERT_FALSE(result) << path;
        EXPECT_EQ(result.error().code, Code::invalidURL) << path;
    }

    HTTPRequest loop = get("/loop");
    loop.followRedirects = true;
    const auto looped = Transport::perform(loop);
    ASSERT_FALSE(looped);
    EXPECT_EQ(looped.error().code, Code::other);
    // Following stops after Transport::maxRedirects hops, so the loop handler runs at most that
    // many times plus once, and the error is other.
    EXPECT_LE(hits, Transport::maxRedirects + 1);
}

TEST_F(TransportTest, BodyOverTheLimitIsTooLarge)
{
    const std::string big(4096, 'x');
    server.server().Get(
        "/sized", [&](const httplib::Request &, httplib::Response &res) { res.set_content(big, "text/plain"); });
    server.server().Get("/chunked", [&](const httplib::Request &, httplib::Response &res) {
        res.set_chunked_content_provider("text/plain", [&](size_t offset, httplib::DataSink &sink) {
            if (offset < big.size())
                sink.write(big.data() + offset, 512);
            else
                sink.done();
            // Sends 4096 bytes in 512-byte chunks with no declared length, so the limit has to be
            // enforced while reading.
            return true;
        });
    });
    server.start();

    for (const char *path : { "/sized", "/chunked" }) {
        // The third argument is the body byte limit. 1000 is below 4096 and gives tooLarge for
        // both the sized and the chunked answer, while a limit equal to the body size succeeds.
        const auto limited = Transport::perform(get(path), {}, 1000);
        ASSERT_FALSE(limited) << path;
        EXPECT_EQ(limited.error().code, Code::tooLarge) << path;

        const auto exact = Transport::perform(get(path), {}, big.size());
        ASSERT_TRUE(exact) << path << ": " << exact.error().message;
        EXPECT_EQ(exact->body, big) << path;
    }
    server.stop(); // the handlers use `big`
}

TEST(TransportConnection, AnswerThatIsNotHTTPIsInvalidResponse)
{
    // Non-HTTP replies: another protocol's greeting, a line with no status, and a status line with
    // a non-numeric code. Each must give invalidResponse with a fixed message.
    for (const char *reply : { "220 smtp.example ESMTP ready\r\n", "garbage\r\n\r\n", "HTTP/1.1 abc\r\n\r\n" }) {
        KestrovaTest::RawServer listener(reply);
        HTTPRequest request;
        request.url = listener.baseUrl() + "/";
        request.timeout = std::chrono::seconds(20);
        const auto result = Transport::perform(request);
        ASSERT_FALSE(result) << reply;
        EXPECT_EQ(result.error().code, Code::invalidResponse) << reply;
        EXPECT_EQ(result.error().message, "Invalid server response");
    }
}

TEST_F(TransportTest, IdleLimitEndsAStalledAnswerBeforeTheWholeLimit)
{
    server.server().Get("/stall", [this](const httplib::Request &, httplib::Response &res) {
        // The answer's head goes out, then no data until the test ends.
        res.set_content_provider(100000, "text/plain", [this](size_t, size_t, httplib::DataSink &) {
            gate.wait();
            return false;
        });
    });
    server.start();

    HTTPRequest request = get("/stall");
    request.timeout = std::chrono::seconds(30);
    // idleTimeout limits the gap between received data, so the stalled answer ends after about 1
    // s, far inside the 30 s overall limit.
    request.idleTimeout = std::chrono::seconds(1);
    const auto started = std::chrono::steady_clock::now();
    const auto result = Transport::perform(request);
    const auto elapsed = std::chrono::steady_clock::now() - started;
    gate.release();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, Code::timedOut);
    EXPECT_LT(elapsed, std::chrono::seconds(15)) << "ended by the idle limit, not the whole request's";
}

TEST_F(TransportTest, HttpsOnlyRefusesHttpAddressesAndRedirects)
{
    // A plain-HTTP listener that answers with a fixed five-byte body and counts connections.
    KestrovaTest::RawServer plain("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nplain");
    server.server().Get("/to-http",
        [&plain](const httplib::Request &, httplib::Response &res) { res.set_redirect(plain.baseUrl() + "/x"); });
    server.start();

    HTTPRequest direct;
    direct.url = plain.baseUrl() + "/x";
    // httpsOnly refuses an http URL before connecting.
    direct.httpsOnly = true;
    const auto refused = Transport::perform(direct);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, Code::invalidURL);

    HTTPRequest redirected = get("/to-http");
    redirected.followRedirects = true;
    redirected.httpsOnly = true;
    const auto downgraded = Transport::perform(redirected);
    ASSERT_FALSE(downgraded);
    EXPECT_EQ(downgraded.error().code, Code::invalidURL);
    // The redirect target is checked before it is contacted, so the plain listener saw no
    // connection.
    EXPECT_EQ(plain.connections(), 0) << "nothing was sent over http";

    // Without httpsOnly, the same redirect to http is followed.
    redirected.httpsOnly = false;
    const auto followed = Transport::perform(redirected);
    ASSERT_TRUE(followed) << followed.error().message;
    EXPECT_EQ(followed->body, "plain");
    server.stop(); // the handler uses `plain`
}

TEST_F(TransportTest, EveryRequestCarriesTheUserAgent)
{
    std::mutex mutex;
    std::vector<std::string> agents;
    const auto record = [&](const httplib::Request &req, httplib::Response &res) {
        std::lock_guard lock(mutex);
        agents.push_back(
            req.get_header_value("User-Agent") + " x" + std::to_string(req.get_header_value_count("User-Agent")));
        res.set_content("{}", "application/json");
    };
    server.server().Get("/ua", record);
    server.server().Post("/ua", record);
    server.start();

    // HEAD, POST, the default GET and a request naming its own agent all reach the same recording
    // handler.
    HTTPRequest head = get("/ua");
    head.method = "HEAD";
    HTTPRequest post = get("/ua");
    post.method = "POST";
    post.body = "{}";
    HTTPRequest named = get("/ua");
    // A caller's user-agent, given in lower case, must replace the default rather than add a
    // second header.
    named.headers = { { "user-agent", "Kestrova/1.0 (test)" } };
    for (const HTTPRequest &request : { get("/ua"), head, post, named }) {
        const auto result = Transport::perform(request);
        ASSERT_TRUE(result) << request.method << ": " << result.error().message;
    }
    server.stop(); // the handlers use `agents`
    // Each request carries exactly one User-Agent, the default Kestrova/1.0 unless the caller gave
    // one.
    EXPECT_EQ(agents,
        (std::vector<std::string> {
            "Kestrova/1.0 x1", "Kestrova/1.0 x1", "Kestrova/1.0 x1", "Kestrova/1.0 (test) x1" }));
}
