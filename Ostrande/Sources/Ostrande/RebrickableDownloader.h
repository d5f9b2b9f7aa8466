#pragma once

#include "Ostrande/RebrickableDatabaseBuilder.h"
#include "Ostrande/Result.h"

#include <array>
#include <chrono>
#include <cstdint>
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
// place only when the transfer succeeded with HTTP 200 and the body is gzip
// data; it is inflated into a temporary file renamed over "<table>.csv" only
// when the whole stream inflated and was written. A failure never leaves a
// partial file under a final name, and never removes the previous table.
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

    // A dump may inflate to at most inflationRatio times its compressed size, but
    // never less than inflationFloor nor more than inflationCeiling bytes (the
    // largest table inflates to about 8 times its size and 120 MB): a "gzip
    // bomb" ends with invalidDump once it passes the bound.
    static constexpr std::uint64_t inflationRatio = 20;
    static constexpr std::uint64_t inflationFloor = std::uint64_t(1) << 20; // 1 MiB
    static constexpr std::uint64_t inflationCeiling = std::uint64_t(1) << 30; // 1 GiB
    static std::uint64_t inflationBound(std::uint64_t compressedSize);

    // The longest a downloadAll() (or one download()) may take in all, so that a
    // server that keeps sending a byte now and then cannot hold a run forever.
    static constexpr std::chrono::seconds defaultDeadline { 3600 };

    // catalogHost: "host[:port]" (KestrovaCore::HostSetting::isValid); an invalid
    // one makes every call fail with invalidAddress before any request (its text
    // does not repeat the value).
    RebrickableDownloader(std::filesystem::path outputDirectory, std::string catalogHost,
        std::chrono::seconds deadline = defaultDeadline);

    // One HEAD request for the sets dump. hasUpdates is false only when both the
    // stored value and the header exist and are equal (exact comparison).
    // Errors: httpError("sets", status) for any status but 200; transferFailed;
    // cancelled.
    Result<UpdateCheckResult> checkForUpdates(
        const std::optional<std::string> &storedLastModified, std::stop_token stop = {}) const;

    // Creates the folder, removes the temporary files ("*.part-*") that a killed
    // run left there, then downloads the tables one after another. The first
    // failure ends the run; the tables done before it stay, and every other
    // table keeps its previous "<table>.csv". The twelve CSV paths in table
    // order. Past the deadline the transfer under way ends with transferFailed
    // ("... did not finish within N seconds"). The caller holds the folder's
    // UpdateLock, so that no other run's temporary files are removed.
    Result<std::vector<std::filesystem::path>> downloadAll(
        const ProgressCallback &progress = {}, std::stop_token stop = {}) const;

    // Fetches, stores and inflates one dump (the folder must exist); the path of
    // its "<table>.csv". Errors: invalidAddress for a table name other than
    // [a-z0-9_]; httpError(table, status) for any status but 200; invalidDump
    // when the body is not gzip data (an HTML page, an empty body), inflates past
    // inflationBound(), fails a check the build applies to its table
    // (DumpTableCheck: its header, no rows, an open quote, more than half of its
    // rows dropped), or keeps less than half of the rows of the previous
    // "<table>.csv";
    // transferFailed (also past the deadline); decompressionFailed; fileError
    // (temporary file, rename, a write: "the disk is full"); cancelled. On any
    // failure the previous "<table>.csv" is left as it was.
    Result<std::filesystem::path> download(std::string_view table, std::stop_token stop = {}) const;

    // Inflates a gzip file (a file on disk that is not gzip data is copied
    // unchanged; downloads are checked for gzip data before) into `target`, which
    // is replaced only on success and otherwise left as it was.
    // decompressionFailed naming the compressed file when it cannot be opened or
    // its data is damaged or cut short; invalidDump naming it when it inflates
    // past inflationBound() of its size; fileError naming the target when a
    // temporary file cannot be made or writing it fails ("the disk is full").
    static Result<void> gunzipFile(const std::filesystem::path &compressed, const std::filesystem::path &target);

    const std::filesystem::path &outputDirectory() const { return m_outputDirectory; }
    const std::string &catalogHost() const { return m_catalogHost; }

private:
    Result<void> checkHost() const;
    static Result<void> gunzipChecked(const std::filesystem::path &compressed, const std::filesystem::path &target,
        const std::function<Result<void>(const std::filesystem::path &)> &check);
    Result<std::filesystem::path> downloadBefore(
        std::string_view table, std::chrono::steady_clock::time_point deadline, std::stop_token stop) const;

    std::filesystem::path m_outputDirectory;
    std::string m_catalogHost;
    std::chrono::seconds m_deadline;
};

} // namespace Ostrande
