#include "Ostrande/RebrickableDownloader.h"

#include "Ostrande/CatalogHost.h"
#include "Ostrande/CurlTransfer_p.h"
#include "Ostrande/DumpTableCheck.h"

#include <KestrovaCore/HostSetting.h>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <utility>

namespace Ostrande {

namespace {

constexpr std::size_t chunkSize = 262144;
constexpr std::chrono::seconds checkTimeout { 60 };
constexpr std::chrono::seconds transferIdleTimeout { 300 };

struct FileCloser
{
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// A new file beside `finalPath` ("<name>.part-<random>"), removed when the
// object goes unless it was renamed into place with commit().
class TemporaryFile
{
public:
    static Result<TemporaryFile> create(const std::filesystem::path &finalPath)
    {
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::filesystem::path path = finalPath;
            path += ".part-" + std::to_string(random());
            // "x": fail rather than reuse a file that already exists.
            if (std::FILE *file = std::fopen(path.c_str(), "wbx"))
                return TemporaryFile(std::move(path), file);
            if (errno != EEXIST)
                break;
        }
        return Error::fileError(
            "Cannot create a file in " + finalPath.parent_path().string() + ": " + std::strerror(errno));
    }

    TemporaryFile(TemporaryFile &&other) noexcept
        : m_path(std::move(other.m_path))
        , m_file(std::move(other.m_file))
        , m_committed(std::exchange(other.m_committed, true))
    {
    }
    ~TemporaryFile()
    {
        m_file.reset();
        if (!m_committed) {
            std::error_code ignored;
            std::filesystem::remove(m_path, ignored);
        }
    }

    std::FILE *file() const { return m_file.get(); }
    const std::filesystem::path &path() const { return m_path; }

    // Flushes and closes the file; false when that fails (for example a full
    // disk), with errno telling why.
    bool close() { return m_file && std::fclose(m_file.release()) == 0; }

    // Renames the closed file to `finalPath`, replacing what is there.
    Result<void> commit(const std::filesystem::path &finalPath)
    {
        std::error_code error;
        std::filesystem::rename(m_path, finalPath, error);
        if (error)
            return Error::fileError("Cannot move the download to " + finalPath.string() + ": " + error.message());
        m_committed = true;
        return {};
    }

private:
    TemporaryFile(std::filesystem::path path, std::FILE *file)
        : m_path(std::move(path))
        , m_file(file)
    {
    }

    std::filesystem::path m_path;
    FilePtr m_file;
    bool m_committed = false;
};

struct GzCloser
{
    void operator()(gzFile file) const { gzclose(file); }
};

bool isValidTableName(std::string_view table)
{
    return !table.empty() && std::all_of(table.begin(), table.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// A downloaded dump must be gzip data: an HTML page, an error text or an empty
// body served with status 200 is not a dump.
bool startsWithGzipMagic(const std::filesystem::path &path)
{
    FilePtr file(std::fopen(path.c_str(), "rb"));
    unsigned char magic[2] = {};
    return file && std::fread(magic, 1, 2, file.get()) == 2 && magic[0] == 0x1f && magic[1] == 0x8b;
}

// Removes the temporary files ("*.part-*") that a killed run left in `folder`.
void removeStaleTemporaryFiles(const std::filesystem::path &folder)
{
    std::error_code error;
    std::vector<std::filesystem::path> stale;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().find(".part-") != std::string::npos)
            stale.push_back(it->path());
    }
    for (const auto &path : stale)
        std::filesystem::remove(path, error);
}

// The seconds of a deadline's remaining time, for error texts.
std::string secondsText(std::chrono::seconds seconds)
{
    return std::to_string(seconds.count()) + (seconds.count() == 1 ? " second" : " seconds");
}

// Copies the inflated stream into `out`, at most `bound` bytes; the error names
// the file at fault.
Result<void> inflateInto(
    gzFile in, std::FILE *out, std::uint64_t bound, const std::string &compressedName, const std::string &targetName)
{
    std::vector<char> buffer(chunkSize);
    std::uint64_t written = 0;
    for (;;) {
        const int count = gzread(in, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (count < 0)
            return Error::decompressionFailed(compressedName);
        if (count == 0)
            break;
        written += static_cast<std::uint64_t>(count);
        if (written > bound)
            return Error::invalidDump(compressedName, "it inflates to more than " + std::to_string(bound) + " bytes");
        if (std::fwrite(buffer.data(), 1, static_cast<std::size_t>(count), out) != static_cast<std::size_t>(count))
            return Error::writeFailed(targetName, errno ? errno : EIO);
    }
    // gzread reports a stream cut short as the end of the data; gzerror tells.
    int status = Z_OK;
    gzerror(in, &status);
    if (status != Z_OK)
        return Error::decompressionFailed(compressedName);
    return {};
}

// Whether an inflated dump may replace the table's previous CSV file: it passes
// every check the build applies to a table (DumpTableCheck), and keeps at least
// half of the rows the previous file kept. A previous file that does not pass
// the checks itself is not compared with.
Result<void> checkNewTable(
    const std::string &table, const std::filesystem::path &inflated, const std::filesystem::path &previous)
{
    const auto entry = std::find_if(RebrickableDatabaseBuilder::tables.begin(),
        RebrickableDatabaseBuilder::tables.end(), [&](const auto &t) { return t.name == table; });
    if (entry == RebrickableDatabaseBuilder::tables.end())
        return {}; // not a table of the catalog: nothing to check it against
    const std::string csvFile = table + ".csv";
    const auto counts = DumpTableCheck::checkFile(*entry, inflated, csvFile);
    if (!counts)
        return counts.error();
    std::error_code ignored;
    if (!std::filesystem::exists(previous, ignored))
        return {};
    const auto previousCounts = DumpTableCheck::checkFile(*entry, previous, csvFile);
    if (!previousCounts)
        return {};
    return DumpTableCheck::checkNotShrunk(csvFile, DumpTableCheck::keptRows(*counts),
        DumpTableCheck::keptRows(*previousCounts), "the previous " + csvFile);
}

} // namespace

std::uint64_t RebrickableDownloader::inflationBound(std::uint64_t compressedSize)
{
    return std::clamp(compressedSize * inflationRatio, inflationFloor, inflationCeiling);
}

RebrickableDownloader::RebrickableDownloader(
    std::filesystem::path outputDirectory, std::string catalogHost, std::chrono::seconds deadline)
    : m_outputDirectory(std::move(outputDirectory))
    , m_catalogHost(std::move(catalogHost))
    , m_deadline(deadline)
{
}

Result<void> RebrickableDownloader::checkHost() const
{
    // The value is not repeated: a refused setting may hold a user name or password.
    if (!KestrovaCore::HostSetting::isValid(m_catalogHost))
        return Error::invalidAddress("the host is not \"host[:port]\"");
    return {};
}

Result<RebrickableDownloader::UpdateCheckResult> RebrickableDownloader::checkForUpdates(
    const std::optional<std::string> &storedLastModified, std::stop_token stop) const
{
    if (auto host = checkHost(); !host)
        return host.error();
    CurlTransfer::Request request;
    request.url = CatalogHost::dumpBaseAddress(m_catalogHost) + "sets.csv.gz";
    request.timeout = checkTimeout;
    request.table = "sets";
    const auto response = CurlTransfer::perform(request, stop);
    if (!response)
        return response.error();
    if (response->status != 200)
        return Error::httpError("sets", static_cast<int>(response->status));
    UpdateCheckResult result;
    result.lastModified = response->lastModified;
    result.hasUpdates = !storedLastModified || !result.lastModified || *storedLastModified != *result.lastModified;
    return result;
}

Result<std::vector<std::filesystem::path>> RebrickableDownloader::downloadAll(
    const ProgressCallback &progress, std::stop_token stop) const
{
    if (auto host = checkHost(); !host)
        return host.error();
    std::error_code error;
    std::filesystem::create_directories(m_outputDirectory, error);
    if (error)
        return Error::fileError("Cannot create the folder " + m_outputDirectory.string() + ": " + error.message());
    removeStaleTemporaryFiles(m_outputDirectory);
    const auto deadline = std::chrono::steady_clock::now() + m_deadline;
    const int total = static_cast<int>(tables.size());
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < total; ++i) {
        if (progress)
            progress(tables[i], i, total);
        auto file = downloadBefore(tables[i], deadline, stop);
        if (!file)
            return file.error();
        files.push_back(std::move(*file));
    }
    if (progress)
        progress(tables.back(), total, total);
    return files;
}

Result<std::filesystem::path> RebrickableDownloader::download(std::string_view table, std::stop_token stop) const
{
    return downloadBefore(table, std::chrono::steady_clock::now() + m_deadline, stop);
}

Result<std::filesystem::path> RebrickableDownloader::downloadBefore(
    std::string_view table, std::chrono::steady_clock::time_point deadline, std::stop_token stop) const
{
    if (auto host = checkHost(); !host)
        return host.error();
    if (!isValidTableName(table))
        return Error::invalidAddress("table \"" + std::string(table) + "\"");
    const std::string name(table);
    const auto compressedPath = m_outputDirectory / (name + ".csv.gz");
    const auto csvPath = m_outputDirectory / (name + ".csv");

    auto received = TemporaryFile::create(compressedPath);
    if (!received)
        return received.error();
    CurlTransfer::Request request;
    request.url = CatalogHost::dumpBaseAddress(m_catalogHost) + name + ".csv.gz";
    request.body = received->file();
    request.idleTimeout = transferIdleTimeout;
    request.table = name;
    const auto remaining
        = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const auto overDeadline
        = [&] { return Error::transferFailed(name, "the downloads did not finish within " + secondsText(m_deadline)); };
    if (remaining.count() <= 0)
        return overDeadline();
    request.timeout = remaining;
    const auto response = CurlTransfer::perform(request, stop);
    if (!response) {
        // libcurl's timer may end the transfer a few milliseconds before our clock says so.
        const auto nearDeadline = deadline - std::chrono::milliseconds(100);
        if (response.error().code() == Error::Code::transferFailed && std::chrono::steady_clock::now() >= nearDeadline)
            return overDeadline();
        return response.error();
    }
    if (response->status != 200)
        return Error::httpError(name, static_cast<int>(response->status));
    if (!received->close())
        return Error::writeFailed(compressedPath.filename().string(), errno);
    if (!startsWithGzipMagic(received->path()))
        return Error::invalidDump(name + ".csv.gz", "the download is not gzip data");
    if (auto moved = received->commit(compressedPath); !moved)
        return moved.error();

    const auto checkTable
        = [&](const std::filesystem::path &inflated) { return checkNewTable(name, inflated, csvPath); };
    if (auto inflated = gunzipChecked(compressedPath, csvPath, checkTable); !inflated)
        return inflated.error(); // the compressed file stays
    std::error_code ignored;
    std::filesystem::remove(compressedPath, ignored);
    if (!std::filesystem::exists(csvPath, ignored))
        return Error::decompressionFailed(name);
    return csvPath;
}

Result<void> RebrickableDownloader::gunzipFile(
    const std::filesystem::path &compressed, const std::filesystem::path &target)
{
    return gunzipChecked(compressed, target, {});
}

Result<void> RebrickableDownloader::gunzipChecked(const std::filesystem::path &compressed,
    const std::filesystem::path &target, const std::function<Result<void>(const std::filesystem::path &)> &check)
{
    const std::string compressedName = compressed.filename().string();
    const std::string targetName = target.filename().string();
    std::unique_ptr<gzFile_s, GzCloser> in(gzopen(compressed.c_str(), "rb"));
    if (!in)
        return Error::decompressionFailed(compressedName);
    gzbuffer(in.get(), chunkSize);
    std::error_code sizeError;
    const std::uintmax_t compressedSize = std::filesystem::file_size(compressed, sizeError);
    const std::uint64_t bound = inflationBound(sizeError ? 0 : static_cast<std::uint64_t>(compressedSize));
    // The old target stays until the new one is whole: the temporary file is
    // renamed over it only on success.
    auto out = TemporaryFile::create(target);
    if (!out)
        return out.error();
    if (auto copied = inflateInto(in.get(), out->file(), bound, compressedName, targetName); !copied)
        return copied;
    if (!out->close())
        return Error::writeFailed(targetName, errno);
    if (gzclose(in.release()) != Z_OK)
        return Error::decompressionFailed(compressedName);
    if (check) {
        if (auto checked = check(out->path()); !checked)
            return checked;
    }
    return out->commit(target);
}

} // namespace Ostrande
