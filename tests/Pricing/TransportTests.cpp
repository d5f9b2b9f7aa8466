#include "LoopbackGate.h"
#include "TestSupport.h"

#include "KestrovaAPI/Transport.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace KestrovaAPI;
using KestrovaTest::LoopbackGate;
using KestrovaTest::TlsServer;
using Code = TransportError::Code;

namespace {

// A port on 127.0.0.1 that nothing listens on (bound, then closed again).
int unusedLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// A plain TCP listener on 127.0.0.1 that accepts one connection, reads what the
// client sends first and closes without an answer.
class DroppingListener
{
public:
    DroppingListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        ::listen(m_fd, 1);
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] {
            const int client = ::accept(m_fd, nullptr, nullptr);
            if (client >= 0) {
                char buffer[4096];
                [[maybe_unused]] auto n = ::recv(client, buffer, sizeof buffer, 0);
                ::close(client);
            }
        });
    }
    ~DroppingListener()
    {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_thread.join();
    }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
    std::thread m_thread;
};

class TransportTest : public ::testing::Test
{
protected:
    HTTPRequest get(const std::string &path) const
    {
        HTTPRequest request;
        request.url = server.baseUrl() + path;
        request.timeout = std::chrono::seconds(20);
        return request;
    }

    TlsServer server;
    LoopbackGate gate;
    std::atomic<int> hits { 0 };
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

    const auto result = Transport::perform(get("/missing"));
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(result->statusCode, 404);
    EXPECT_EQ(result->body, "not here");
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
        EXPECT_EQ(seen.get_header_value_count("Accept"), 1u);
        EXPECT_EQ(seen.get_header_value("Accept"), "application/json");
        EXPECT_FALSE(seen.has_header("Expect"));
    }
}

TEST_F(TransportTest, TimeoutEndsASlowAnswer)
{
    server.server().Get("/slow", [this](const httplib::Request &, httplib::Response &res) {
        gate.wait();
        res.set_content("late", "text/plain");
    });
    server.start();

    HTTPRequest request = get("/slow");
    request.timeout = std::chrono::milliseconds(300);
    const auto result = Transport::perform(request);
    gate.release();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, Code::timedOut);
}

TEST_F(TransportTest, StopTokenCancelsARunningRequest)
{
    std::stop_source stop;
    server.server().Get("/slow", [&](const httplib::Request &, httplib::Response &res) {
        stop.request_stop(); // the request is under way now
        gate.wait();
        res.set_content("late", "text/plain");
    });
    server.start();

    const auto started = std::chrono::steady_clock::now();
    const auto result = Transport::perform(get("/slow"), stop.get_token());
    const auto elapsed = std::chrono::steady_clock::now() - started;
    gate.release();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, Code::cancelled);
    EXPECT_LT(elapsed, std::chrono::seconds(15)); // well before the handler's limit
}

TEST_F(TransportTest, StoppedTokenSendsNothing)
{
    server.server().Get("/", [this](const httplib::Request &, httplib::Response &) { ++hits; });
    server.start();

    std::stop_source stop;
    stop.request_stop();
    const auto result = Transport::perform(get("/"), stop.get_token());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, Code::cancelled);
    EXPECT_EQ(hits, 0);
}

TEST_F(TransportTest, ConnectionDroppedMidBodyIsConnectionLost)
{
    server.server().Get("/cut", [](const httplib::Request &, httplib::Response &res) {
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
    DroppingListener listener;
    HTTPRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(listener.port()) + "/";
    request.timeout = std::chrono::seconds(20);
    const auto result = Transport::perform(request);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, Code::connectionLost);
}

TEST(TransportConnection, RefusedPortCannotConnect)
{
    HTTPRequest request;
    request.url = "https://127.0.0.1:" + std::to_string(unusedLoopbackPort()) + "/secret?token=abc";
    request.timeout = std::chrono::seconds(20);
    const auto result = Transport::perform(request);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, Code::cannotConnect);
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
    const std::string ok = "https://127.0.0.1:1/";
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
            return true;
        });
    });
    server.start();

    for (const char *path : { "/sized", "/chunked" }) {
        const auto limited = Transport::perform(get(path), {}, 1000);
        ASSERT_FALSE(limited) << path;
        EXPECT_EQ(limited.error().code, Code::tooLarge) << path;

        const auto exact = Transport::perform(get(path), {}, big.size());
        ASSERT_TRUE(exact) << path << ": " << exact.error().message;
        EXPECT_EQ(exact->body, big) << path;
    }
}
