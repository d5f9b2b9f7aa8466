#include "KestrovaAPI/Transport.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>

namespace KestrovaAPI {

namespace {

using Code = TransportError::Code;
using KestrovaCore::unexpected;

constexpr const char *allowedProtocols = "http,https";

struct CurlDeleter
{
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
    void operator()(CURLU *url) const { curl_url_cleanup(url); }
};
template <typename T> using CurlPtr = std::unique_ptr<T, CurlDeleter>;

// What the callbacks of one transfer share.
struct TransferState
{
    HTTPResponse response;
    std::stop_token stop;
    std::size_t maxBodyBytes = 0;
    bool bodyTooLarge = false;
};

void ensureGlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isTokenChar(char c)
{
    static constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || extra.find(c) != std::string_view::npos;
}

bool isToken(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

bool isSafeHeaderValue(std::string_view value)
{
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool isValidRequestShape(const HTTPRequest &request)
{
    if (!isToken(request.method))
        return false;
    if ((request.method == "GET" || request.method == "HEAD") && !request.body.empty())
        return false;
    return std::all_of(request.headers.begin(), request.headers.end(),
        [](const auto &h) { return isToken(h.first) && isSafeHeaderValue(h.second); });
}

// An absolute http or https address that libcurl's own parser accepts (it refuses
// spaces and control characters).
bool isHttpURL(const std::string &url)
{
    CurlPtr<CURLU> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return false;
    char *scheme = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK)
        return false;
    const std::string_view s(scheme);
    const bool ok = s == "http" || s == "https";
    curl_free(scheme);
    return ok;
}

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

size_t onHeader(char *data, size_t size, size_t count, void *userData)
{
    auto *state = static_cast<TransferState *>(userData);
    const std::string_view line(data, size * count);
    if (line.substr(0, 5) == "HTTP/") {
        // A new response (after a redirect or a 100 Continue): keep only the last one's fields.
        state->response.headers.clear();
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
        state->response.headers.emplace_back(
            std::string(trimmed(line.substr(0, colon))), std::string(trimmed(line.substr(colon + 1))));
    }
    return size * count;
}

size_t onBody(char *data, size_t size, size_t count, void *userData)
{
    auto *state = static_cast<TransferState *>(userData);
    const size_t bytes = size * count;
    if (state->response.body.size() + bytes > state->maxBodyBytes) {
        state->bodyTooLarge = true;
        return 0; // makes libcurl end the transfer with CURLE_WRITE_ERROR
    }
    state->response.body.append(data, bytes);
    return bytes;
}

int onProgress(void *userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto *state = static_cast<TransferState *>(userData);
    return state->stop.stop_requested() ? 1 : 0;
}

Code codeFor(CURLcode rc)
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

TransportError errorFor(CURLcode rc)
{
    const Code code = codeFor(rc);
    if (code != Code::other)
        return TransportError::make(code);
    // libcurl's text for a code is generic and never holds the URL.
    return TransportError { Code::other, std::string("The request failed: ") + curl_easy_strerror(rc) };
}

void setMethodAndBody(CURL *curl, const HTTPRequest &request)
{
    if (request.method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        return;
    }
    if (request.method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        return;
    }
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
    if (request.method != "POST")
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
}

curl_slist *headerList(const HTTPRequest &request)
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
    if (curl_slist *next = curl_slist_append(list, "Expect:"))
        list = next;
    return list;
}

void setSecurityOptions(CURL *curl, bool followRedirects)
{
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, allowedProtocols);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, allowedProtocols);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, followRedirects ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, Transport::maxRedirects);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (const char *caFile = std::getenv("SSL_CERT_FILE"); caFile && *caFile)
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile);
}

} // namespace

KestrovaCore::Expected<HTTPResponse, TransportError> Transport::perform(
    const HTTPRequest &request, std::stop_token stop, std::size_t maxBodyBytes)
{
    if (stop.stop_requested())
        return unexpected(TransportError::make(Code::cancelled));
    if (!isValidRequestShape(request))
        return unexpected(TransportError::make(Code::invalidRequest));
    ensureGlobalInit();
    if (!isHttpURL(request.url))
        return unexpected(TransportError::make(Code::invalidURL));

    CurlPtr<CURL> curl(curl_easy_init());
    CurlPtr<curl_slist> headers(headerList(request));
    if (!curl || !headers)
        return unexpected(TransportError::make(Code::other));

    TransferState state;
    state.stop = stop;
    state.maxBodyBytes = maxBodyBytes;

    CURL *c = curl.get();
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    setSecurityOptions(c, request.followRedirects);
    setMethodAndBody(c, request);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(1, request.timeout.count())));
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBodyBytes));
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &state);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

    const CURLcode rc = curl_easy_perform(c);
    if (state.bodyTooLarge)
        return unexpected(TransportError::make(Code::tooLarge));
    if (rc != CURLE_OK)
        return unexpected(errorFor(rc));
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &state.response.statusCode);
    return std::move(state.response);
}

} // namespace KestrovaAPI
