/*
 * Runs one blocking libcurl transfer. perform makes a fresh easy handle, hands its callbacks one
 * TransferState through setOptions, and turns libcurl's result code into a Response or an Error.
 * onHeader keeps the Last-Modified header of the last response only. onBody writes the body into
 * the caller's open file and records errno when a write comes up short. onProgress polls the stop
 * token so that a stop request aborts the transfer. Global libcurl setup runs once per process,
 * before the first handle is made.
 */
#include "Ostrande/CurlTransfer_p.h"

#include <curl/curl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

namespace Ostrande::CurlTransfer {

namespace {

// Lets std::unique_ptr release the easy handle with curl_easy_cleanup on every return path of
// perform.
struct CurlDeleter
{
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};

// What the callbacks of one transfer share.
struct TransferState
{
    Response response;
    std::FILE *body = nullptr;
    std::stop_token stop;
    // The errno of a failed body write; 0 means a CURLE_WRITE_ERROR came from elsewhere, and
    // perform then reports it as a transfer failure.
    int writeErrno = 0;
};

void ensureGlobalInit()
{
    static std::once_flag once;
    // curl_global_init may not run while other threads use libcurl, so std::call_once runs it
    // exactly once, however many threads call perform.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string_view trimmed(std::string_view text)
{
    // Example: " Mon \r\n" yields "Mon"; a line of whitespace only yields an empty view.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Lowers ASCII letters only: 'A' (65) + 32 is 'a' (97). Every other byte, non-ASCII
        // included, is compared as it is.
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

size_t onHeader(char *data, size_t size, size_t count, void *userData)
{
    auto *state = static_cast<TransferState *>(userData);
    // libcurl passes one header line per call, with its line ending and no terminating NUL, hence
    // the explicit length and the trimming below.
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        // A new response (after a redirect): only the last one's header counts.
        state->response.lastModified.reset();
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        if (equalsIgnoringCase(trimmed(line.substr(0, colon)), "Last-Modified"))
            state->response.lastModified = std::string(trimmed(line.substr(colon + 1)));
    }
    // Returning fewer bytes than were given would make libcurl fail the transfer, so every line is
    // accepted.
    return size * count;
}

size_t onBody(char *data, size_t size, size_t count, void *userData)
{
    auto *state = static_cast<TransferState *>(userData);
    const size_t bytes = size * count;
    if (std::fwrite(data, 1, bytes, state->body) != bytes) {
        // fwrite need not set errno, so EIO is recorded when errno is 0; writeErrno must be
        // nonzero for perform to report a write failure.
        state->writeErrno = errno ? errno : EIO;
        return 0; // makes libcurl end the transfer with CURLE_WRITE_ERROR
    }
    return bytes;
}

// A nonzero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK, which perform turns into
// Error::cancelled.
int onProgress(void *userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // Called at least once a second, also while no data arrives.
    return static_cast<TransferState *>(userData)->stop.stop_requested() ? 1 : 0;
}

void setOptions(CURL *curl, const Request &request, TransferState &state, char *errorBuffer)
{
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    // Both the first request and every redirect target are limited to https, so a redirect cannot
    // drop to plain http.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // An empty SSL_CERT_FILE is ignored, which leaves libcurl's default trust store in use.
    if (const char *caFile = std::getenv("SSL_CERT_FILE"); caFile && *caFile)
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile);
    // Keeps libcurl from using signals, which matters because transfers may run on several threads
    // at once.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
    if (request.body) {
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
    } else {
        // Without a body file the request is a HEAD: no body is fetched, so no write callback is
        // set.
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    }
    if (request.timeout.count() > 0) {
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    }
    if (request.idleTimeout.count() > 0) {
        // idleTimeout bounds both connecting and stalls. With 30 s, a connection not made within
        // 30 s, or a speed below 1 byte per second for 30 s, ends the transfer.
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.idleTimeout.count()));
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.idleTimeout.count()));
    }
}

} // namespace

Result<Response> perform(const Request &request, std::stop_token stop)
{
    ensureGlobalInit();
    // A stop that was already requested returns before any handle is made or any connection is
    // opened.
    if (stop.stop_requested())
        return Error::cancelled();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        return Error::transferFailed(request.table, "cannot start a transfer");
    TransferState state;
    state.body = request.body;
    state.stop = stop;
    // libcurl writes its message here on failure; the buffer starts zeroed, so an empty first byte
    // means libcurl gave no message.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    setOptions(curl.get(), request, state, errorBuffer);

    const CURLcode code = curl_easy_perform(curl.get());
    // Checked before the other codes, so a stop during the transfer counts as a cancellation and
    // not as a failure.
    if (code == CURLE_ABORTED_BY_CALLBACK)
        return Error::cancelled();
    // A write error with no recorded errno did not come from onBody's fwrite, so it falls through
    // to transferFailed.
    if (code == CURLE_WRITE_ERROR && state.writeErrno != 0)
        return Error::writeFailed("the download of " + request.table + ".csv.gz", state.writeErrno);
    if (code != CURLE_OK)
        return Error::transferFailed(request.table, errorBuffer[0] ? errorBuffer : curl_easy_strerror(code));
    // Read only after success; when redirects were followed, this is the final response's code.
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &state.response.status);
    return state.response;
}

} // namespace Ostrande::CurlTransfer
