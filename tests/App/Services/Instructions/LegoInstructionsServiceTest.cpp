/*
 * Tests the instructions service on its own and against a local TLS server. The decoding tests
 * feed JSON built by answer, booklets and entry straight to decodeResponse. The fetch tests use
 * InstructionsServer, which records every request and answers with a status and body the test
 * sets, and await, which waits on the returned future. The fixture builds the server before the
 * service, so the service is given the host of a server that is already running.
 */
#include "Services/Instructions/LegoInstructionsService.h"

#include "Foundation/Settings.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>

using Kestrova::LegoInstructionsService;
using Kestrova::Settings;
using KestrovaTest::TempDir;
using Result = LegoInstructionsService::Result;
using Kind = LegoInstructionsService::Error::Kind;

namespace {

// The query text as it appears inside the JSON string, with each newline written as the two
// characters backslash and n, so requestBody must emit exactly these bytes.
const char *expectedQuery
    = "query getBuildingInstructionsForSet($setNumber: String!) {\\n    customerService {\\n        "
      "getBuildingInstructionsForSet(setNumber: $setNumber) {\\n            status\\n            data {\\n         "
      "       name\\n                setNumber\\n                buildingInstructions {\\n                    "
      "isAdditionalInfoBooklet\\n                    sequence { total element }\\n                    pdf { pdfUrl "
      "fileSize coverImage { src } }\\n                }\\n            }\\n        }\\n    }\\n}";

// Builds the nested response envelope around a status and a raw JSON data value; data is inserted
// verbatim, so "null" or an object both fit.
std::string answer(const std::string &status, const std::string &data)
{
    return R"({"data":{"customerService":{"getBuildingInstructionsForSet":{"status":")" + status + R"(","data":)" + data
        + "}}}}";
}

std::string booklets(const std::string &entries)
{
    return R"({"name":"Set","setNumber":"421","buildingInstructions":[)" + entries + "]}";
}

// Element and total are JSON strings here. extraPdf is spliced into the pdf object right after
// pdfUrl, so it must begin with a comma.
std::string entry(const std::string &element, const std::string &total, const std::string &pdfUrl = "https://x/a.pdf",
    const std::string &extraPdf = "", bool additional = false)
{
    return R"({"isAdditionalInfoBooklet":)" + std::string(additional ? "true" : "false") + R"(,"sequence":{"total":")"
        + total + R"(","element":")" + element + R"("},"pdf":{"pdfUrl":")" + pdfUrl + "\"" + extraPdf + "}}";
}

// Goes straight to the static decoder, so no server or event loop is involved.
Result decode(const std::string &body)
{
    return LegoInstructionsService::decodeResponse(QByteArray::fromStdString(body));
}

class InstructionsServer
{
public:
    InstructionsServer()
    {
        // The handler runs on the server's thread, so every access to the recorded requests,
        // status and body takes m_mutex, both here and in the test thread's methods.
        m_tls.server().Post(
            LegoInstructionsService::endpointPath, [this](const httplib::Request &req, httplib::Response &res) {
                std::lock_guard lock(m_mutex);
                m_requests.push_back(req);
                res.status = m_status;
                res.set_content(m_body, "application/json");
            });
        m_tls.start();
    }
    ~InstructionsServer() { m_tls.stop(); } // before the members its handler uses go
    void answerWith(int status, std::string body)
    {
        std::lock_guard lock(m_mutex);
        m_status = status;
        m_body = std::move(body);
    }
    // Returns a copy taken under the lock, so the caller can inspect it while the handler keeps
    // appending.
    std::vector<httplib::Request> requests()
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    QString host() const { return QString::fromStdString(m_tls.host()); }
    void stop() { m_tls.stop(); }

private:
    KestrovaTest::TlsServer m_tls;
    std::mutex m_mutex;
    std::vector<httplib::Request> m_requests;
    int m_status = 200;
    // By default a fetch gets status "ok" with an empty booklet list, which decodes to success
    // with no instructions.
    std::string m_body = answer("ok", booklets(""));
};

// Polls with a 60-second deadline so that a hung request fails the test instead of blocking it; on
// timeout it records a failure and returns a default Result.
Result await(const QFuture<Result> &future)
{
    const QDeadlineTimer deadline(60000);
    while (!future.isFinished() && !deadline.hasExpired())
        QThread::msleep(2);
    if (!future.isFinished()) {
        ADD_FAILURE() << "the request did not finish";
        return {};
    }
    return future.result();
}

} // namespace

// isAdditional takes precedence over the counts, and a totalBooks of 1 gives the generic title
// instead of "Book 1 of 1".
TEST(LegoInstructionsTitle, FollowsTheBookletKind)
{
    LegoInstructionsService::Instruction i;
    i.bookNumber = 2;
    i.totalBooks = 3;
    EXPECT_EQ(i.title(), "Book 2 of 3");
    i.totalBooks = 1;
    EXPECT_EQ(i.title(), "Building Instructions");
    i.totalBooks = 3;
    i.isAdditional = true;
    EXPECT_EQ(i.title(), "Additional Info");
}

TEST(LegoInstructionsDecoding, MapsEntriesAndTheirNumbers)
{
    const Result result = decode(answer("ok",
        booklets(entry("3", "3", "https://x/3.pdf") + "," + entry("", "3", "https://x/1.pdf", R"(,"fileSize":"12.5")")
            + ","
            + entry("2", "+3", "https://x/2.pdf", R"(,"fileSize":"123456","coverImage":{"src":"https://x/c.png"})")
            + "," + entry("x", "1", "javascript:alert(1)") + "," + entry("4", "4", "not a url") + ","
            + entry("0", "99999999999999999999", "http://x/extra.pdf", R"(,"fileSize":null)", true))));
    ASSERT_TRUE(result.ok());
    // Four of the six entries are kept. The "x" entry with the javascript link and the "not a url"
    // entry are dropped without failing the decode. The rest are sorted by bookNumber, so the
    // additional booklet numbered 0 comes first, then the entries numbered 1, 2 and 3.
    ASSERT_EQ(result.instructions.size(), 4);
    const auto &extra = result.instructions[0];
    EXPECT_EQ(extra.pdfURL.toString(), "https://x/extra.pdf") << "an http link is taken as https";
    EXPECT_EQ(extra.bookNumber, 0);
    // The total "99999999999999999999" does not fit and reads as 1, while "+3" for the second
    // booklet parses as 3.
    EXPECT_EQ(extra.totalBooks, 1) << "out of range reads as 1";
    EXPECT_TRUE(extra.isAdditional);
    EXPECT_FALSE(extra.fileSize.has_value());

    const auto &first = result.instructions[1];
    EXPECT_EQ(first.pdfURL.toString(), "https://x/1.pdf");
    EXPECT_EQ(first.bookNumber, 1) << "an empty element is book 1";
    EXPECT_FALSE(first.fileSize.has_value()) << "12.5 is no whole number";
    EXPECT_FALSE(first.coverImageURL.has_value());

    const auto &second = result.instructions[2];
    EXPECT_EQ(second.bookNumber, 2);
    EXPECT_EQ(second.totalBooks, 3);
    EXPECT_EQ(second.fileSize, 123456);
    EXPECT_EQ(second.coverImageURL, QString("https://x/c.png"));
    EXPECT_EQ(second.title(), "Book 2 of 3");

    EXPECT_EQ(result.instructions[3].pdfURL.toString(), "https://x/3.pdf");
}

// The two entries share book number 1, and the response order b then a is kept, so the sort is
// stable.
TEST(LegoInstructionsDecoding, EqualBookNumbersKeepTheirOrder)
{
    const Result result
        = decode(answer("ok", booklets(entry("1", "2", "https://x/b.pdf") + "," + entry("1", "2", "https://x/a.pdf"))));
    ASSERT_EQ(result.instructions.size(), 2);
    EXPECT_EQ(result.instructions[0].pdfURL.toString(), "https://x/b.pdf");
}

TEST(LegoInstructionsDecoding, AnswersWithoutBookletsAndMalformedAnswers)
{
    struct Case
    {
        const char *name;
        std::string body;
        bool decodes;
    };
    // Decoding with no error but no instructions covers "OK" in capitals, where the entry is not
    // taken even though it is valid, and a data value that is null or missing. Any wrong type or
    // missing required field, including a top-level null, is a decoding error.
    const Case cases[] = {
        { "status OK in capitals", answer("OK", booklets(entry("1", "1"))), true },
        { "data null", answer("ok", "null"), true },
        { "data missing", R"({"data":{"customerService":{"getBuildingInstructionsForSet":{"status":"ok"}}}})", true },
        { "no entries", answer("ok", booklets("")), true },
        { "numbers instead of strings",
            answer("ok",
                booklets(
                    R"({"isAdditionalInfoBooklet":false,"sequence":{"total":1,"element":1},"pdf":{"pdfUrl":"https://x/a.pdf"}})")),
            false },
        { "not JSON", "<html>", false },
        { "top-level data null", R"({"data":null})", false },
        { "status missing", R"({"data":{"customerService":{"getBuildingInstructionsForSet":{}}}})", false },
        { "booklet flag missing",
            answer("ok", booklets(R"({"sequence":{"total":"1","element":"1"},"pdf":{"pdfUrl":"https://x/a.pdf"}})")),
            false },
        { "cover without src", answer("ok", booklets(entry("1", "1", "https://x/a.pdf", R"(,"coverImage":{})"))),
            false },
        { "entries not a list", answer("ok", R"({"buildingInstructions":{}})"), false },
    };
    for (const Case &c : cases) {
        const Result result = decode(c.body);
        EXPECT_EQ(result.ok(), c.decodes) << c.name;
        // Every case must yield an empty list, whether or not it decodes.
        EXPECT_TRUE(result.instructions.isEmpty()) << c.name;
        if (!c.decodes) {
            ASSERT_TRUE(result.error.has_value()) << c.name;
            EXPECT_EQ(result.error->kind, Kind::decoding) << c.name;
        }
    }
}

// Compared byte for byte, so key order and the escaping of the query both matter.
TEST(LegoInstructionsRequest, BodyIsByteExact)
{
    const QByteArray body = LegoInstructionsService::requestBody("421");
    EXPECT_EQ(body.toStdString(),
        std::string(R"({"operationName":"getBuildingInstructionsForSet","query":")") + expectedQuery
            + R"(","variables":{"setNumber":"421"}})");
}

// The server is declared first, so it is constructed before the service and destroyed after it.
class LegoInstructions : public ::testing::Test
{
protected:
    InstructionsServer server;
    LegoInstructionsService service { server.host() };
};

TEST_F(LegoInstructions, SendsTheBaseNumberWithItsHeaders)
{
    const std::pair<QString, std::string> cases[]
        = { { "421-1", "421" }, { " 10179 ", "10179" }, { "6020-12-3", "6020" } };
    for (const auto &[setNumber, sent] : cases) {
        const Result result = await(service.fetchInstructions(setNumber));
        EXPECT_TRUE(result.ok());
        // Each fetch is awaited before the next one, so back() is the request this iteration made.
        const httplib::Request request = server.requests().back();
        EXPECT_EQ(request.body, LegoInstructionsService::requestBody(QString::fromStdString(sent)).toStdString());
        EXPECT_EQ(request.get_header_value("Content-Type"), "application/json");
        EXPECT_EQ(request.get_header_value("Accept"), "application/json");
        EXPECT_EQ(request.get_header_value("User-Agent"), "Kestrova/1.0");
        EXPECT_EQ(request.get_header_value("x-locale"), "en-AU");
    }
}

TEST_F(LegoInstructions, ReturnsSortedBookletsOnTheCallersThread)
{
    server.answerWith(
        200, answer("ok", booklets(entry("2", "2", "https://x/2.pdf") + "," + entry("1", "2", "https://x/1.pdf"))));
    QObject context;
    std::optional<Result> delivered;
    QThread *thread = nullptr;
    // The continuation attached with then(&context, …) is queued to the context's thread, here the
    // main thread. That is why the loop below pumps events until it runs.
    service.fetchInstructions("42056-1").then(&context, [&](const Result &result) {
        delivered = result;
        thread = QThread::currentThread();
    });
    const QDeadlineTimer deadline(60000);
    while (!delivered && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    ASSERT_TRUE(delivered.has_value());
    EXPECT_EQ(thread, QCoreApplication::instance()->thread());
    ASSERT_EQ(delivered->instructions.size(), 2);
    // The response lists book 2 before book 1, and the delivered list is sorted.
    EXPECT_EQ(delivered->instructions[0].title(), "Book 1 of 2");
}

TEST_F(LegoInstructions, FailedRequestsAreErrorsNotEmptyLists)
{
    // A non-200 status becomes an httpStatus error carrying the code. An empty 204 is a decoding
    // error, and a stopped server gives a transport error.
    server.answerWith(500, "{}");
    Result result = await(service.fetchInstructions("421"));
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->kind, Kind::httpStatus);
    EXPECT_EQ(result.error->statusCode, 500);
    EXPECT_EQ(result.error->message, "LEGO instructions API returned non-200 status");

    server.answerWith(204, "");
    result = await(service.fetchInstructions("421"));
    ASSERT_TRUE(result.error.has_value()) << "a 2xx without a body is no answer of the expected shape";
    EXPECT_EQ(result.error->kind, Kind::decoding);

    server.stop();
    result = await(service.fetchInstructions("421"));
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->kind, Kind::transport);
}

TEST(LegoInstructionsDecoding, LinksAreHttpsWithoutUserInformation)
{
    // Plain http links are upgraded to https for both the PDF and the cover. A PDF link with user
    // information drops its whole entry, so two of three remain. A cover with user information is
    // dropped while its booklet is kept.
    const Result result = decode(answer("ok",
        booklets(entry("1", "3", "http://x/1.pdf", R"(,"coverImage":{"src":"http://x/1.png"})") + ","
            + entry("2", "3", "https://user:secret@x/2.pdf") + ","
            + entry("3", "3", "https://x/3.pdf", R"(,"coverImage":{"src":"https://user:secret@x/3.png"})"))));
    ASSERT_TRUE(result.ok());
    ASSERT_EQ(result.instructions.size(), 2);
    EXPECT_EQ(result.instructions[0].pdfURL.toString(), "https://x/1.pdf");
    EXPECT_EQ(result.instructions[0].coverImageURL, QString("https://x/1.png"));
    EXPECT_EQ(result.instructions[1].bookNumber, 3);
    EXPECT_FALSE(result.instructions[1].coverImageURL.has_value());
}

// A service over settings reads "instructions.legoHost" of its own settings at each call.
TEST_F(LegoInstructions, ItsOwnHostSettingIsReadAtEachCall)
{
    TempDir folder;
    Settings settings(QString::fromStdString(folder.file("Kestrova.conf").string()));
    LegoInstructionsService fromSettings(settings);
    // With no host setting, the default host is used.
    EXPECT_EQ(
        fromSettings.endpointURL(), QStringLiteral("https://www.lego.com") + LegoInstructionsService::endpointPath);

    settings.setValue(QStringLiteral("instructions.legoHost"), server.host());
    EXPECT_EQ(
        fromSettings.endpointURL(), QStringLiteral("https://") + server.host() + LegoInstructionsService::endpointPath);
    // Counting from before shows that exactly one request reached the local server named by the
    // setting.
    const auto before = server.requests().size();
    EXPECT_TRUE(await(fromSettings.fetchInstructions("421-1")).ok());
    EXPECT_EQ(server.requests().size(), before + 1);
}

TEST_F(LegoInstructions, HostSettingThatIsNotHostAndPortSendsNothing)
{
    // Hosts with user information, a path and query, or a bracketed literal are all refused. No
    // URL is built, the fetch fails with a transport error whose message does not include the
    // credentials, and nothing reaches the server.
    for (const QString &host : { "user:secret@" + server.host(), server.host() + "/x?", QString("[1.2.3.4]") }) {
        LegoInstructionsService refused(host);
        EXPECT_FALSE(refused.endpointURL().has_value()) << host.toStdString();
        const Result result = await(refused.fetchInstructions("421"));
        ASSERT_TRUE(result.error.has_value()) << host.toStdString();
        EXPECT_EQ(result.error->kind, Kind::transport);
        EXPECT_FALSE(result.error->message.contains("secret"));
    }
    EXPECT_TRUE(server.requests().empty());
    // The fixture's own service is unaffected by the refused ones.
    EXPECT_EQ(service.endpointURL(), "https://" + server.host() + LegoInstructionsService::endpointPath);
}

TEST_F(LegoInstructions, CancelledRequestsSaySo)
{
    std::stop_source stop;
    // Stop is requested before the call, and the result is reported as cancelled rather than as a
    // transport error.
    stop.request_stop();
    const Result result = await(service.fetchInstructions("421", stop.get_token()));
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->kind, Kind::cancelled);
}
