#pragma once

#include "Ostrande/RebrickableDatabaseBuilder.h"
#include "Ostrande/Result.h"

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace Ostrande {

// Fetches the twelve catalogue dumps ("https://" + catalogHost +
// "/media/downloads/" + table + ".csv.gz") into a folder and inflates each to
// "<table>.csv", the input of RebrickableDatabaseBuilder; and asks the source
// whether it holds newer data than the last build (the sets dump's
// Last-Modified header).
//
// Transfers go through the project's libcurl layer (KestrovaNet; the program
// makes a KestrovaNet::GlobalSetup at start, or the first transfer sets libcurl
// up): https only, redirects included, TLS always verified (SSL_CERT_FILE names
// the CA bundle when set), with the project's User-Agent. A transfer waits at most 300
// seconds for more data; the update check at most 60 seconds in all.
//
// A dump is received into a temporary file in the folder and renamed into
// place only when the transfer succeeded with HTTP 200; it is inflated into a
// temporary file renamed to "<table>.csv" only when the whole stream inflated
// and was written. A failure never leaves a partial file under a final name.
//
// Blocking calls for a worker thread. The object holds no mutable state: calls
// may run on several threads, though two runs into the same folder would
// replace each other's files. Every call takes a std::stop_token: a stop
// request ends the transfer under way (within about a second) with
// Error::cancelled.
class RebrickableDownloader
{
public:
    struct UpdateCheckResult
    {
        bool hasUpdates = true;
        std::optional<std::string> lastModified; // the source's Last-Modified value, to keep for the next check
        friend bool operator==(const UpdateCheckResult &, const UpdateCheckResult &) = default;
    };

    // (table name, index, total): before each table, and once more at the end
    // with the last table's name and index == total. Called on the calling thread.
    using ProgressCallback = std::function<void(std::string_view table, int index, int total)>;

    // The twelve tables in download order: the builder's import order.
    static constexpr std::array<std::string_view, 12> tables = [] {
        std::array<std::string_view, 12> names {};
        for (std::size_t i = 0; i < names.size(); ++i)
            names[i] = RebrickableDatabaseBuilder::tables[i].name;
        return names;
    }();

    // catalogHost: "host[:port]" (KestrovaCore::HostSetting::isValid); an invalid
    // one makes every call fail with invalidAddress before any request (its text
    // does not repeat the value).
    RebrickableDownloader(std::filesystem::path outputDirectory, std::string catalogHost);

    // One HEAD request for the sets dump. hasUpdates is false only when both the
    // stored value and the header exist and are equal (exact comparison).
    // Errors: httpError("sets", status) for any status but 200; transferFailed;
    // cancelled.
    Result<UpdateCheckResult> checkForUpdates(
        const std::optional<std::string> &storedLastModified, std::stop_token stop = {}) const;

    // Creates the folder, then downloads the tables one after another. The first
    // failure ends the run; the tables done before it stay. The twelve CSV paths
    // in table order.
    Result<std::vector<std::filesystem::path>> downloadAll(
        const ProgressCallback &progress = {}, std::stop_token stop = {}) const;

    // Fetches, stores and inflates one dump (the folder must exist); the path of
    // its "<table>.csv". Errors: invalidAddress for a table name other than
    // [a-z0-9_]; httpError(table, status) for any status but 200; transferFailed;
    // decompressionFailed; fileError (temporary file, rename); cancelled.
    Result<std::filesystem::path> download(std::string_view table, std::stop_token stop = {}) const;

    // Inflates a gzip file (a file that is not gzip data is copied unchanged) into
    // `target`, which is replaced only on success. decompressionFailed naming the
    // compressed file when it cannot be opened or its data is damaged or cut
    // short, naming the target when writing or closing it fails.
    static Result<void> gunzipFile(const std::filesystem::path &compressed, const std::filesystem::path &target);

    const std::filesystem::path &outputDirectory() const { return m_outputDirectory; }
    const std::string &catalogHost() const { return m_catalogHost; }

private:
    Result<void> checkHost() const;

    std::filesystem::path m_outputDirectory;
    std::string m_catalogHost;
};

} // namespace Ostrande
