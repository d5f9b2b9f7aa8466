/*
 * Runs one HTTP or HTTPS request through libcurl's easy interface and returns the status and
 * headers, or a coded error. perform checks the request and its address before any network work.
 * It then sets up a handle whose header, body and progress callbacks share one TransferState:
 * headers are collected per answer, body bytes go to the caller's sink under a size limit, and the
 * stop token is polled so the transfer can be cancelled. Afterwards the callbacks' flags decide
 * the error before libcurl's own code does. httpsAddress rewrites an http or https address into
 * https.
 */
#include "KestrovaNet/Transfer.h"

#include "KestrovaNet/GlobalSetup_p.h"

#include <KestrovaCore/Version.h>

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace KestrovaNet {

namespace {

using Code = Transfer::Error::Code;
using KestrovaCore::unexpected;

struct CurlDeleter
{
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
    void operator()(CURLU *url) const { curl_url_cleanup(url); }
    void operator()(char *text) const { curl_free(text); }
};
template <typename T> using CurlPtr = std::unique_ptr<T, CurlDeleter>;

// What the callbacks of one transfer share.
struct TransferState
{
    Transfer::Response response;
    const Transfer::BodySink *sink = nullptr;
    std::stop_token stop;
    std::uint64_t maxBodyBytes = 0;
    std::uint64_t received = 0;
    long lastStatusLine = 0; // the status of the last "HTTP/" line seen; 0: none came
    bool bodyTooLarge = false;
    bool sinkRefused = false;
};

char lowered(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowered(x) == lowered(y); });
}

bool isTokenChar(char c)
{
    static constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
    // Method names and header names may contain only letters, digits and these characters, so a
    // space, a colon or a control character is refused.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || extra.find(c) != std::string_view::npos;
}

bool isToken(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

bool isSafeHeaderValue(std::string_view value)
{
    // A CR, LF or NUL would end the header line early or cut the C string handed to libcurl; the
    // explicit length 3 keeps the NUL in the set of refused characters.
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool isValidRequestShape(const Transfer::Request &request)
{
    if (!isToken(request.method))
        return false;
    // A GET or HEAD that carries a body is refused, because setMethodAndBody never sends a body
    // for these two methods.
    if ((request.method == "GET" || request.method == "HEAD") && !request.body.empty())
        return false;
    return std::all_of(request.headers.begin(), request.headers.end(),
        [](const auto &h) { return isToken(h.first) && isSafeHeaderValue(h.second); });
}

std::optional<std::string> urlPart(CURLU *url, CURLUPart part)
{
    char *text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK || !text)
        return std::nullopt;
    // The text that libcurl allocated is released through curl_free once it has been copied into
    // the returned string.
    CurlPtr<char> owned(text);
    return std::string(text);
}

// libcurl's own parse of an absolute address (it refuses blanks and control
// characters); no value when it does not parse.
CurlPtr<CURLU> parsedURL(std::string_view text)
{
    CurlPtr<CURLU> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, std::string(text).c_str(), 0) != CURLUE_OK)
        return nullptr;
    return parsed;
}

bool hasAllowedScheme(const std::string &url, bool httpsOnly)
{
    const CurlPtr<CURLU> parsed = parsedURL(url);
    if (!parsed)
        return false;
    const std::optional<std::string> scheme = urlPart(parsed.get(), CURLUPART_SCHEME);
    // With httpsOnly, only "https" passes; otherwise "http" passes too. Any other scheme, such as
    // "ftp", is refused before a handle is made.
    return scheme && (*scheme == "https" || (!httpsOnly && *scheme == "http"));
}

std::string_view trimmed(std::string_view text)
{
    // Only ASCII space, tab, CR and LF are trimmed; this removes the CRLF that ends every header
    // line libcurl passes in.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The status of an "HTTP/<version> <status> ..." line; 0 when it holds none.
long statusOf(std::string_view line)
{
    const auto space = line.find(' ');
    // Three characters must follow the first space: "HTTP/1.1 200 OK" has its space at 8 and reads
    // "200", and "HTTP/2 404" reads "404".
    if (space == std::string_view::npos || line.size() < space + 4)
        return 0;
    long status = 0;
    for (const char c : line.substr(space + 1, 3)) {
        if (c < '0' || c > '9')
            return 0;
        status = status * 10 + (c - '0');
    }
    return status;
}

size_t onHeader(char *data, size_t size, size_t count, void *userData)
{
    auto *state = static_cast<TransferState *>(userData);
    const std::string_view line(data, size * count);
    if (line.substr(0, 5) == "HTTP/") {
        // A new answer (after a redirect or a 100 Continue): keep only the last one's fields.
        state->response.headers.clear();
        state->lastStatusLine = statusOf(line);
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
        state->response.headers.emplace_back(
            std::string(trimmed(line.substr(0, colon))), std::string(trimmed(line.substr(colon + 1))));
    }
    // Returning the full length tells libcurl the line was taken; any other value would end the
    // transfer.
    return size * count;
}

size_t onBody(char *data, size_t size, size_t count, void *userData)
{
    auto *state = static_cast<TransferState *>(userData);
    const size_t bytes = size * count;
    // A limit of 0 means no limit. With a limit of 1000 and 900 bytes already received, a 200-byte
    // chunk is refused whole and none of it reaches the sink.
    if (state->maxBodyBytes > 0 && state->received + bytes > state->maxBodyBytes) {
        state->bodyTooLarge = true;
        return 0; // makes libcurl end the transfer with CURLE_WRITE_ERROR
    }
    state->received += bytes;
    // A sink that tests false is never called, but its bytes are still counted against the limit.
    // A false return from the sink ends the transfer the same way the size limit does.
    if (state->sink && *state->sink && !(*state->sink)(std::string_view(data, bytes))) {
        state->sinkRefused = true;
        return 0;
    }
    return bytes;
}

int onProgress(void *userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto *state = static_cast<TransferState *>(userData);
    // A nonzero return makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, which codeFor maps to
    // cancelled.
    return state->stop.stop_requested() ? 1 : 0;
}

Code codeFor(CURLcode rc, const TransferState &state)
{
    switch (rc) {
    case CURLE_ABORTED_BY_CALLBACK:
        return Code::cancelled;
    case CURLE_OPERATION_TIMEDOUT:
        return Code::timedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        return Code::cannotConnect;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
        return Code::tlsFailure;
    case CURLE_UNSUPPORTED_PROTOCOL:
        // The scheme was checked before sending: this is either a redirect to a
        // scheme that is not allowed, or an answer without an HTTP status line
        // (libcurl refuses HTTP/0.9).
        return state.lastStatusLine >= 300 && state.lastStatusLine <= 399 ? Code::invalidURL : Code::invalidResponse;
    case CURLE_WEIRD_SERVER_REPLY:
        return Code::invalidResponse;
    case CURLE_URL_MALFORMAT:
        return Code::invalidURL;
    case CURLE_FILESIZE_EXCEEDED:
        return Code::tooLarge;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return Code::connectionLost;
    default:
        return Code::other;
    }
}

void setMethodAndBody(CURL *curl, const Transfer::Request &request)
{
    // GET and HEAD return before any body option is set; NOBODY makes HEAD read no body.
    if (request.method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        return;
    }
    if (request.method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        return;
    }
    // The size is set before COPYPOSTFIELDS so that libcurl copies exactly body.size() bytes, zero
    // bytes included, instead of stopping at the first NUL.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
    // COPYPOSTFIELDS makes the request a POST; other methods, such as PUT, keep the body and
    // change only the method name.
    if (request.method != "POST")
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
}

// Null only when memory runs out.
curl_slist *headerList(const Transfer::Request &request)
{
    curl_slist *list = nullptr;
    for (const auto &[name, value] : request.headers) {
        // "Name;" is libcurl's form for a header with an empty value.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        curl_slist *next = curl_slist_append(list, line.c_str());
        if (!next) {
            curl_slist_free_all(list);
            return nullptr;
        }
        list = next;
    }
    // No "Expect: 100-continue" round trip for larger bodies.
    curl_slist *next = curl_slist_append(list, "Expect:");
    if (!next)
        curl_slist_free_all(list);
    // When this last append fails, the list is freed and next is null, so the caller sees the same
    // null as on an earlier failure.
    return next;
}

void setSecurityOptions(CURL *curl, const Transfer::Request &request)
{
    const char *schemes = request.httpsOnly ? "https" : "http,https";
    // The same set of schemes covers the first request and every redirect, so under httpsOnly a
    // redirect to http ends with CURLE_UNSUPPORTED_PROTOCOL.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, schemes);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, schemes);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, request.maxRedirects);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // A non-empty SSL_CERT_FILE replaces libcurl's default set of CA certificates.
    if (const char *caFile = std::getenv("SSL_CERT_FILE"); caFile && *caFile)
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile);
}

void setLimits(CURL *curl, const Transfer::Request &request)
{
    // When a duration is zero or negative, its option is left unset.
    if (request.timeout.count() > 0)
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    if (request.connectTimeout.count() > 0)
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeout.count()));
    if (request.idleTimeout.count() > 0) {
        // A transfer that moves less than one byte per second for idleTimeout's count in seconds
        // is ended by libcurl as timed out, which gives timedOut.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.idleTimeout.count()));
    }
    if (request.maxBodyBytes > 0)
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
}

Transfer::Error errorOf(Code code, std::string detail = {}, std::string summary = {})
{
    return Transfer::Error { code, std::move(detail), std::move(summary) };
}

} // namespace

std::optional<std::string> Transfer::Response::header(std::string_view name) const
{
    // The first field whose name matches wins; only the last answer's fields are held, because
    // onHeader clears them at each status line.
    for (const auto &[field, value] : headers) {
        if (equalsIgnoringCase(field, name))
            return value;
    }
    return std::nullopt;
}

KestrovaCore::Expected<Transfer::Response, Transfer::Error> Transfer::perform(
    const Request &request, const BodySink &sink, std::stop_token stop)
{
    // A stop that was already requested returns cancelled before any check or network work.
    if (stop.stop_requested())
        return unexpected(errorOf(Code::cancelled));
    if (!isValidRequestShape(request))
        return unexpected(errorOf(Code::invalidRequest));
    ensureGlobalInit();
    if (!hasAllowedScheme(request.url, request.httpsOnly))
        return unexpected(errorOf(Code::invalidURL));

    CurlPtr<CURL> curl(curl_easy_init());
    CurlPtr<curl_slist> headers(headerList(request));
    if (!curl || !headers)
        return unexpected(errorOf(Code::other, "cannot start a transfer"));

    TransferState state;
    state.sink = &sink;
    state.stop = stop;
    state.maxBodyBytes = request.maxBodyBytes;
    // libcurl fills this with a message more specific than curl_easy_strerror; it stays empty when
    // libcurl writes nothing.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    CURL *c = curl.get();
    // NOSIGNAL keeps libcurl from using signals for its timeouts, which matters when transfers run
    // on several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    setSecurityOptions(c, request);
    setMethodAndBody(c, request);
    curl_easy_setopt(c, CURLOPT_USERAGENT, KestrovaCore::userAgent);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    setLimits(c, request);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &state);
    // Without this, the progress callback is never called and the stop token is never checked.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

    const CURLcode rc = curl_easy_perform(c);
    // These flags are checked before rc, because both cases reach libcurl as a refused write,
    // which codeFor would report only as other.
    if (state.bodyTooLarge)
        return unexpected(errorOf(Code::tooLarge));
    if (state.sinkRefused)
        return unexpected(errorOf(Code::sinkFailed));
    if (rc != CURLE_OK) {
        std::string summary = curl_easy_strerror(rc);
        std::string detail = errorBuffer[0] ? std::string(errorBuffer) : summary;
        return unexpected(errorOf(codeFor(rc, state), std::move(detail), std::move(summary)));
    }
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &state.response.statusCode);
    // A status of 0 or less means no HTTP answer code was recorded.
    if (state.response.statusCode <= 0)
        return unexpected(errorOf(Code::invalidResponse));
    return std::move(state.response);
}

std::optional<std::string> Transfer::httpsAddress(std::string_view url)
{
    ensureGlobalInit();
    const CurlPtr<CURLU> parsed = parsedURL(url);
    if (!parsed)
        return std::nullopt;
    const std::optional<std::string> scheme = urlPart(parsed.get(), CURLUPART_SCHEME);
    if (!scheme || (*scheme != "http" && *scheme != "https"))
        return std::nullopt;
    if (urlPart(parsed.get(), CURLUPART_USER) || urlPart(parsed.get(), CURLUPART_PASSWORD)
        || urlPart(parsed.get(), CURLUPART_OPTIONS))
        return std::nullopt;
    const std::optional<std::string> host = urlPart(parsed.get(), CURLUPART_HOST);
    if (!host || host->empty())
        return std::nullopt;
    // An explicit port 80 on http is removed first; after the switch to https it would no longer
    // be the default port and would stay in the address.
    if (*scheme == "http" && urlPart(parsed.get(), CURLUPART_PORT) == "80"
        && curl_url_set(parsed.get(), CURLUPART_PORT, nullptr, 0) != CURLUE_OK)
        return std::nullopt;
    if (curl_url_set(parsed.get(), CURLUPART_SCHEME, "https", 0) != CURLUE_OK)
        return std::nullopt;
    // Reads the whole address back from the changed parse.
    return urlPart(parsed.get(), CURLUPART_URL);
}

} // namespace KestrovaNet
