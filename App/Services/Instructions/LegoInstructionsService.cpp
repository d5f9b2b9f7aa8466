/*
 * Looks up which instruction booklets exist for a set by sending one GraphQL POST and reading the
 * answer strictly. fetchInstructions picks the path: a caller whose stop token can be stopped gets
 * a private run of fetch, and every other caller joins or starts the shared look-up of the set's
 * base number, kept in m_running under m_runningMutex until it ends. fetch builds the request,
 * runs it on m_pool with a token stopped by either the caller or shutdown(), and turns transport
 * and status failures into an Error. decodeResponse walks the JSON through the small readers
 * below, which throw on any wrong shape so that the whole answer counts as undecodable.
 */
#include "LegoInstructionsService.h"

#include "Foundation/Logging.h"
#include "Foundation/Settings.h"
#include "Services/Network/WebAddress.h"
#include <KestrovaCore/LinkedStopSource.h>

#include <KestrovaAPI/JSONReader.h>
#include <KestrovaAPI/Transport.h>
#include <KestrovaCore/SetNumberNormalizer.h>
#include <KestrovaCore/Version.h>

#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>

namespace Kestrova {

namespace {

using nlohmann::json;

constexpr std::chrono::seconds requestTimeout { 60 };
// Passed to Transport::perform as the byte limit of the answer body it takes.
constexpr std::size_t maxAnswerBytes = 8 * 1024 * 1024;
// At most four look-ups run at once; further ones queue on m_pool.
constexpr int poolThreads = 4;

constexpr const char *operationName = "getBuildingInstructionsForSet";
// decodeResponse reads the fields selected here, and the names match operationName so that the
// server runs this operation.
constexpr const char *query = "query getBuildingInstructionsForSet($setNumber: String!) {\n"
                              "    customerService {\n"
                              "        getBuildingInstructionsForSet(setNumber: $setNumber) {\n"
                              "            status\n"
                              "            data {\n"
                              "                name\n"
                              "                setNumber\n"
                              "                buildingInstructions {\n"
                              "                    isAdditionalInfoBooklet\n"
                              "                    sequence { total element }\n"
                              "                    pdf { pdfUrl fileSize coverImage { src } }\n"
                              "                }\n"
                              "            }\n"
                              "        }\n"
                              "    }\n"
                              "}";

// Both are fixed texts, so an Error message never holds the address, a header or the answer body.
const QString nonSuccessStatusText = QStringLiteral("LEGO instructions API returned non-200 status");
const QString undecodableText = QStringLiteral("The building instructions answer could not be read.");

// A member of a JSON object read strictly: present with the right type, or
// (for the optional ones) missing or null. Anything else throws, which fails
// the whole answer.
struct ShapeError
{
};

const json &object(const json &parent, const char *name)
{
    // at() throws a json::exception when the member is missing, and decodeResponse catches that as
    // a decoding failure just like ShapeError.
    const json &value = parent.at(name);
    if (!value.is_object())
        throw ShapeError {};
    return value;
}

const json *optionalObject(const json &parent, const char *name)
{
    // The pointer returned below points into `parent`, so it stays valid only while `parent`
    // lives.
    const auto found = parent.find(name);
    if (found == parent.end() || found->is_null())
        return nullptr;
    if (!found->is_object())
        throw ShapeError {};
    return &*found;
}

std::string string(const json &parent, const char *name)
{
    const json &value = parent.at(name);
    if (!value.is_string())
        throw ShapeError {};
    return value.get<std::string>();
}

std::optional<std::string> optionalString(const json &parent, const char *name)
{
    const auto found = parent.find(name);
    if (found == parent.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        throw ShapeError {};
    return found->get<std::string>();
}

bool boolean(const json &parent, const char *name)
{
    const json &value = parent.at(name);
    if (!value.is_boolean())
        throw ShapeError {};
    return value.get<bool>();
}

// A decimal whole number in full: an optional "+" or "-", then ASCII digits
// only, within the signed 64-bit range.
std::optional<qint64> wholeNumber(const std::string &text)
{
    std::string_view digits(text);
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
        digits.remove_prefix(1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // std::from_chars takes no leading "+", so only a "-" is put back: "+12" parses as "12" and
    // "-7" as "-7", while "", "-", " 3" and "1.5" have already given none.
    const std::string signedDigits = (negative ? "-" : "") + std::string(digits);
    qint64 value = 0;
    const char *end = signedDigits.data() + signedDigits.size();
    const auto [stop, error] = std::from_chars(signedDigits.data(), end, value);
    // A value beyond the 64-bit range, such as twenty nines, gives result_out_of_range and so
    // none.
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// One booklet of the answer, every member checked; nothing when its PDF link
// is not an http(s) address. Both links are kept as https (the same host and
// path); a cover link that cannot be is dropped.
std::optional<LegoInstructionsService::Instruction> booklet(const json &entry)
{
    if (!entry.is_object())
        throw ShapeError {};
    // Every member is checked before the link test at 345, so a badly shaped booklet fails the
    // whole answer even when its link would only have dropped it.
    const bool isAdditional = boolean(entry, "isAdditionalInfoBooklet");
    const json &sequence = object(entry, "sequence");
    const std::string total = string(sequence, "total");
    const std::string element = string(sequence, "element");
    const json &pdf = object(entry, "pdf");
    const std::string pdfUrl = string(pdf, "pdfUrl");
    const std::optional<std::string> fileSize = optionalString(pdf, "fileSize");
    std::optional<QString> cover;
    if (const json *coverImage = optionalObject(pdf, "coverImage"))
        cover = WebAddress::httpsFetchAddress(QString::fromStdString(string(*coverImage, "src")));

    const std::optional<QString> pdfText = WebAddress::httpsFetchAddress(QString::fromStdString(pdfUrl));
    if (!pdfText)
        return std::nullopt;
    LegoInstructionsService::Instruction instruction;
    // A link that httpsFetchAddress accepted but that strict QUrl parsing rejects still drops the
    // booklet.
    instruction.pdfURL = QUrl(*pdfText, QUrl::StrictMode);
    if (!instruction.pdfURL.isValid())
        return std::nullopt;
    // Counts that are not whole numbers fall back to 1: element "2" gives 2, element "" gives 1.
    instruction.bookNumber = wholeNumber(element).value_or(1);
    instruction.totalBooks = wholeNumber(total).value_or(1);
    // A fileSize that is present but not a whole number becomes none rather than failing the
    // booklet.
    instruction.fileSize = fileSize ? wholeNumber(*fileSize) : std::nullopt;
    instruction.isAdditional = isAdditional;
    instruction.coverImageURL = cover;
    return instruction;
}

QString baseNumberOf(const QString &setNumber)
{
    // The result is both the request's setNumber variable and the key of m_running, so set numbers
    // with the same base share one look-up.
    return QString::fromStdString(KestrovaCore::SetNumberNormalizer::baseNumber(setNumber.toStdString()));
}

LegoInstructionsService::Result failure(LegoInstructionsService::Error::Kind kind, QString message, long status = 0)
{
    // The result holds no booklets, and statusCode stays 0 except for httpStatus.
    LegoInstructionsService::Result result;
    result.error = LegoInstructionsService::Error { kind, std::move(message), status };
    return result;
}

} // namespace

QString LegoInstructionsService::Instruction::title() const
{
    // isAdditional wins over the counts; otherwise bookNumber 2 with totalBooks 3 gives "Book 2 of
    // 3", and totalBooks 1 or less gives the generic title.
    if (isAdditional)
        return QStringLiteral("Additional Info");
    if (totalBooks < 2)
        return QStringLiteral("Building Instructions");
    return QStringLiteral("Book %1 of %2").arg(bookNumber).arg(totalBooks);
}

LegoInstructionsService::LegoInstructionsService(QString host)
    : m_host(std::move(host))
{
    m_pool.setObjectName(QStringLiteral("LegoInstructions"));
    m_pool.setMaxThreadCount(poolThreads);
}

LegoInstructionsService::LegoInstructionsService(const Settings &settings)
    : LegoInstructionsService(QString())
{
    m_settings = &settings;
}

LegoInstructionsService::~LegoInstructionsService()
{
    // Stopping first lets running requests end as cancelled through their linked token, so
    // waitForDone does not have to wait up to the 60-second time-out.
    shutdown();
    m_pool.waitForDone();
}

void LegoInstructionsService::shutdown()
{
    // Does not wait: later fetches link an already stopped token.
    m_quit.request_stop();
}

QString LegoInstructionsService::host() const
{
    return m_settings ? m_settings->value(SettingKeys::legoInstructionsHost) : m_host;
}

std::optional<QString> LegoInstructionsService::endpointURL() const
{
    // WebAddress::https gives none for a host that is not "host[:port]", and fetch then fails
    // without sending anything.
    return WebAddress::https(host(), QLatin1String(endpointPath));
}

std::optional<QString> LegoInstructionsService::instructionsPageURL(const QString &setNumber) const
{
    return WebAddress::https(host(), QLatin1String(instructionsPagePath) + baseNumberOf(setNumber));
}

QByteArray LegoInstructionsService::requestBody(const QString &baseNumber)
{
    const json body = {
        { "operationName", operationName },
        { "variables", { { "setNumber", baseNumber.toStdString() } } },
        { "query", query },
    };
    // dump() with no indent gives compact text; nlohmann's default object keeps its keys in sorted
    // order.
    return QByteArray::fromStdString(body.dump());
}

QFuture<LegoInstructionsService::Result> LegoInstructionsService::fetchInstructions(
    const QString &setNumber, std::stop_token stop)
{
    // A default-constructed token has no stop state, so stop_possible() is false and the call
    // takes the shared path; the private run reduces setNumber itself inside fetch.
    if (stop.stop_possible())
        return QtConcurrent::run(&m_pool, [this, setNumber, stop] { return fetch(setNumber, stop); });
    const QString base = baseNumberOf(setNumber);
    // The lock is held through the find and the insert at 455, so two callers of one base number
    // cannot both start a look-up.
    std::lock_guard lock(m_runningMutex);
    if (const auto running = m_running.constFind(base); running != m_running.cend())
        return *running;
    return startSharedLookUp(base);
}

QFuture<LegoInstructionsService::Result> LegoInstructionsService::startSharedLookUp(const QString &baseNumber)
{
    QFuture<Result> lookUp = QtConcurrent::run(&m_pool, [this, baseNumber] {
        // Also when the request throws. The entry is this look-up's: it was made under the lock before this
        // runs, and no other look-up of the number starts while it stands.
        const auto forget = qScopeGuard([this, &baseNumber] {
            // This blocks until the starting caller has released the lock, so the entry is never
            // removed before it is inserted, even when fetch ends at once.
            std::lock_guard lock(m_runningMutex);
            m_running.remove(baseNumber);
        });
        // An empty token: a shared look-up is stopped only by shutdown(), never by one of its
        // callers.
        return fetch(baseNumber, {});
    });
    m_running.insert(baseNumber, lookUp);
    return lookUp;
}

LegoInstructionsService::Result LegoInstructionsService::fetch(const QString &setNumber, std::stop_token stop) const
{
    const QString base = baseNumberOf(setNumber);
    const std::optional<QString> endpoint = endpointURL();
    if (!endpoint) {
        // The value is not logged: a refused setting may hold a user name or password.
        qCCritical(Logger::instructions(), "instructions.legoHost is not host[:port]");
        return failure(Error::Kind::transport,
            QString::fromStdString(
                KestrovaAPI::TransportError::make(KestrovaAPI::TransportError::Code::invalidURL).message));
    }
    KestrovaAPI::HTTPRequest request;
    request.method = "POST";
    request.url = endpoint->toStdString();
    request.headers = {
        { "Content-Type", "application/json" },
        { "Accept", "application/json" },
        { "User-Agent", KestrovaCore::userAgent },
        { "x-locale", "en-AU" },
    };
    request.body = requestBody(base).toStdString();
    request.timeout = requestTimeout;
    request.httpsOnly = true;
    request.followRedirects = true;

    // Either the caller's stop or shutdown() stops the transfer.
    const KestrovaCore::LinkedStopSource linked(std::move(stop), m_quit.get_token());
    const auto response = KestrovaAPI::Transport::perform(request, linked.token(), maxAnswerBytes);
    if (!response) {
        const bool cancelled = response.error().code == KestrovaAPI::TransportError::Code::cancelled;
        return failure(cancelled ? Error::Kind::cancelled : Error::Kind::transport,
            QString::fromStdString(response.error().message));
    }
    // Any 2xx status counts as success, although the log text says 200.
    if (response->statusCode < 200 || response->statusCode > 299) {
        qCCritical(Logger::instructions(), "LEGO instructions API returned non-200 status");
        return failure(Error::Kind::httpStatus, nonSuccessStatusText, response->statusCode);
    }
    return decodeResponse(QByteArray::fromStdString(response->body));
}

LegoInstructionsService::Result LegoInstructionsService::decodeResponse(const QByteArray &body)
{
    Result result;
    try {
        // parseJSON throws JSONDecodeError on text that is not JSON, which is caught at 530.
        const json answer = KestrovaAPI::parseJSON(body.toStdString());
        if (!answer.is_object())
            throw ShapeError {};
        const json &outcome
            = object(object(object(answer, "data"), "customerService"), "getBuildingInstructionsForSet");
        const std::string status = string(outcome, "status");
        // A null or missing data is allowed here; it gives an empty list below rather than an
        // error.
        const json *data = optionalObject(outcome, "data");
        std::vector<Instruction> booklets;
        if (data) {
            (void)optionalString(*data, "name");
            (void)optionalString(*data, "setNumber");
            const json &entries = data->at("buildingInstructions");
            if (!entries.is_array())
                throw ShapeError {};
            // The booklets are read even when status is not "ok", so a badly shaped answer fails
            // as decoding either way.
            for (const json &entry : entries) {
                if (auto instruction = booklet(entry))
                    booklets.push_back(std::move(*instruction));
            }
        }
        // A well-shaped answer whose status is not "ok", such as status "error" with null data,
        // gives ok() with no booklets.
        if (status != "ok" || !data)
            return result;
        // stable_sort keeps the answer's order among equal book numbers, so an additional booklet
        // also numbered 1 stays where the answer put it.
        std::stable_sort(booklets.begin(), booklets.end(),
            [](const Instruction &a, const Instruction &b) { return a.bookNumber < b.bookNumber; });
        result.instructions = QList<Instruction>(booklets.begin(), booklets.end());
    } catch (const ShapeError &) {
        return failure(Error::Kind::decoding, undecodableText);
    } catch (const json::exception &) {
        return failure(Error::Kind::decoding, undecodableText);
    } catch (const KestrovaAPI::JSONDecodeError &) {
        return failure(Error::Kind::decoding, undecodableText);
    }
    return result;
}

} // namespace Kestrova
