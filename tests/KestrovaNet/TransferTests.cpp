#include "KestrovaNet/Transfer.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <optional>
#include <string>

using KestrovaNet::Transfer;
using Code = Transfer::Error::Code;

namespace {

TEST(TransferHttpsAddress, TakesHttpAsHttpsAndRefusesTheRest)
{
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        { "https://cdn.rebrickable.com/media/sets/10179-1.jpg", "https://cdn.rebrickable.com/media/sets/10179-1.jpg" },
        { "http://cdn.rebrickable.com/media/sets/10179-1.jpg", "https://cdn.rebrickable.com/media/sets/10179-1.jpg" },
        { "HTTP://img.example/a.png?x=1", "https://img.example/a.png?x=1" },
        { "http://img.example:80/a.png", "https://img.example/a.png" },
        { "http://img.example:8080/a.png", "https://img.example:8080/a.png" },
        { "https://img.example:443/a.png", "https://img.example:443/a.png" },
        { "http://[::1]:8443/a.png", "https://[::1]:8443/a.png" },
        { "http://img.example/a@2x.png", "https://img.example/a@2x.png" },
        { "http://user:secret@img.example/a.png", std::nullopt },
        { "https://user@img.example/a.png", std::nullopt },
        { "https://:secret@img.example/a.png", std::nullopt },
        { "ftp://img.example/a.png", std::nullopt },
        { "file:///etc/passwd", std::nullopt },
        { "data:image/png;base64,AAAA", std::nullopt },
        { "javascript:alert(1)", std::nullopt },
        { "//img.example/a.png", std::nullopt },
        { "/media/sets/a.png", std::nullopt },
        { "https://", std::nullopt },
        { "not a url", std::nullopt },
        { "https://img.example/a b.png", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto &[url, expected] : cases)
        EXPECT_EQ(Transfer::httpsAddress(url), expected) << url;
}

// State of the handlers, declared before the server that uses it.
class TransferTest : public ::testing::Test
{
protected:
    std::string body = std::string(300000, 'b');
    KestrovaTest::TlsServer server;
};

TEST_F(TransferTest, BodyGoesToTheSinkAndARefusingSinkEndsTheTransfer)
{
    server.server().Get("/big", [this](const httplib::Request &, httplib::Response &res) {
        res.set_header("X-Part", "one");
        res.set_content(body, "application/octet-stream");
    });
    server.start();

    Transfer::Request request;
    request.url = server.baseUrl() + "/big";
    request.httpsOnly = true;
    request.timeout = std::chrono::seconds(20);

    std::string received;
    const auto whole = Transfer::perform(request, [&](std::string_view chunk) {
        received.append(chunk);
        return true;
    });
    ASSERT_TRUE(whole) << whole.error().detail;
    EXPECT_EQ(whole->statusCode, 200);
    EXPECT_EQ(whole->header("x-PART"), "one");
    EXPECT_EQ(received, body);

    std::size_t chunks = 0;
    const auto refused = Transfer::perform(request, [&](std::string_view) { return ++chunks < 2; });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, Code::sinkFailed);
    EXPECT_EQ(chunks, 2u);

    request.method = "HEAD";
    const auto head = Transfer::perform(request, {});
    ASSERT_TRUE(head) << head.error().detail;
    EXPECT_EQ(head->header("Content-Length"), std::to_string(body.size()));
}

} // namespace
