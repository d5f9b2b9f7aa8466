#pragma once

#include <KestrovaCore/AsyncSemaphore.h>
#include <KestrovaCore/LruCache.h>

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

namespace Kestrova {

class Settings;

// Turns the text of an image address into a decoded image, for every remote
// picture the application shows (set and part pictures, booklet covers, table
// thumbnails).
//
// Tiers, in this order: memory, the disk folder "ImageCache", the failure
// records ("ImageCache404" on disk for failures that cannot heal), a download
// of the same address already in flight, then the network. A set picture of
// the catalogue's image server ("/media/sets/") that yields nothing is tried
// once more on the BrickLink image host and stored under the key of the
// address first asked for.
//
// Only http and https addresses without user information are taken, and they
// are fetched over https only: an http address as https on the same host and
// path, and no redirect leads to http. Anything else is an invalid address and
// gives no image. Every request carries the project's User-Agent.
//
// Failures: 404, 410 and answers that are not an image are remembered for 30
// days, across restarts; every other failure for 5 minutes in this process; a
// cancelled load leaves no record. No operation reports an error: a failure is
// a null image and a log line (Logger::cache()).
//
// Threads: every member is safe from any thread. Asynchronous results are
// QFutures finished on a worker thread; a view takes them on the GUI thread
// with `handBack(future, this, [](const QImage &image) { ... })`. Disk lookups run
// on a small pool of their own, downloads on a pool of at least 8 threads and
// at most 8 at once (fetchSemaphore()); a download waiting for its turn holds
// no thread, and no worker ever waits for another's result. The state mutex is
// held only for map lookups, never across disk or network waits.
class ImageCacheService
{
public:
    using ImageCache = KestrovaCore::LruCache<QString, QImage>;
    // Seconds since 1970-01-01 00:00 UTC.
    using Clock = std::function<double()>;

    static constexpr std::int64_t memoryCountLimit = 150;
    static constexpr std::int64_t memoryCostLimit = 100 * 1048576;
    static constexpr std::int64_t thumbnailCountLimit = 500;
    static constexpr std::int64_t thumbnailCostLimit = 20 * 1048576;
    static constexpr std::int64_t scaledThumbnailCost = 80 * 60 * 4;
    static constexpr int thumbnailWidth = 80;
    static constexpr int thumbnailHeight = 60;
    static constexpr int downloadLimit = 8;
    static constexpr double transientFailureSeconds = 300;
    static constexpr double permanentFailureSeconds = 2592000; // 30 days

    struct Configuration
    {
        // The folder that holds "ImageCache", "ImageCache404" and "ImageCacheThumbs".
        QString applicationFolder;
        Clock clock; // the system clock when empty
        // "host[:port]" of the catalogue's image server and of the BrickLink
        // image server; when empty, the settings "catalogHost" and
        // "images.bricklinkHost" of `settings` are read at each use (their
        // defaults without settings).
        QString catalogHost;
        QString brickLinkImageHost;
        const Settings *settings = nullptr; // must outlive the service
    };

    // The application object makes the service over its folder and settings,
    // and calls shutdown() at quit.
    explicit ImageCacheService(Configuration configuration);
    // Cancels what runs and waits for the workers to finish.
    ~ImageCacheService();
    ImageCacheService(const ImageCacheService &) = delete;
    ImageCacheService &operator=(const ImageCacheService &) = delete;

    // 64-bit FNV-1a of the UTF-8 bytes, lower-case hexadecimal without leading
    // zeros: the key of both memory caches and the file name in all three folders.
    static QString cacheKey(const QString &urlText);
    // The BrickLink set picture for a catalogue set picture: "https://" +
    // brickLinkHost + "/ItemImage/SN/0/" + file name without extension + ".png",
    // when urlText contains catalogHost + "/media/sets/" and brickLinkHost is
    // "host[:port]" (KestrovaCore::HostSetting); otherwise none.
    static std::optional<QString> brickLinkFallbackURL(
        const QString &urlText, const QString &catalogHost, const QString &brickLinkHost);
    std::optional<QString> brickLinkFallbackURL(const QString &urlText) const;
    // Scaled by min(80 / width, 60 / height), enlarging small images too; an
    // image without area is returned as it is.
    static QImage scaledThumbnail(const QImage &image);

    // Full images (cost: width * height * 4) and thumbnails (cost: 19,200 when
    // scaled here, the file's byte count when read back from its folder).
    // Views probe them synchronously before they start a load.
    ImageCache &memoryCache() { return m_memoryCache; }
    ImageCache &thumbnailCache() { return m_thumbnailCache; }
    QString diskCacheFolder() const { return m_diskFolder; }
    QString negativeCacheFolder() const { return m_negativeFolder; }
    QString thumbnailFolder() const { return m_thumbnailFolder; }
    const KestrovaCore::AsyncSemaphore &fetchSemaphore() const { return m_fetchSemaphore; }

    // The image for one address, or a null image. A memory hit gives a
    // finished future at once. Concurrent callers of one address share one
    // download, which their going away does not cancel.
    QFuture<QImage> image(const QString &urlText);
    // The first image any of the addresses yields, all cached under the first
    // address's key; no coalescing and no BrickLink fallback. When no entry
    // gives an image, the first address counts as failed for 5 minutes, unless
    // `stop` was triggered: a cancelled call leaves no record.
    QFuture<QImage> firstAvailableImage(const QStringList &urlTexts, std::stop_token stop = {});
    // A thumbnail that fits 80 x 60, made from the full image (all its tiers)
    // when neither the thumbnail cache nor its folder has it; written to the
    // thumbnail folder as PNG.
    QFuture<QImage> thumbnail(const QString &urlText);

    // Deletes and recreates the three folders (only those), empties both
    // memory caches and every failure record. Running downloads go on and
    // write into the new folders.
    QFuture<void> clearAll();
    // Total bytes of the files below the full-image folder; 0 when it cannot be read.
    QFuture<qint64> diskCacheSize();

    // The failure records; thread-safe, blocking on a small file read.
    bool isFailed(const QString &urlText);
    void markFailed(const QString &urlText, bool permanent);
    void storeInMemory(const QImage &image, const QString &key);

    // Cancels every running and queued load (they end without a record) and
    // makes later calls give null images at once. Does not wait.
    void shutdown();

private:
    struct FetchOutcome
    {
        QImage image;
        bool cancelled = false;
    };
    using ImageHandler = std::function<void(const QImage &)>;
    using FetchHandler = std::function<void(const FetchOutcome &)>;

    QString diskFile(const QString &key) const;
    QString thumbnailFile(const QString &key) const;
    QString markerFile(const QString &key) const;
    double now() const;
    QString catalogHost() const;
    QString brickLinkImageHost() const;
    void createFolders() const;

    // Runs `lookup` on the disk pool; the future takes the image it hands over.
    QFuture<QImage> startLookup(std::function<void(ImageHandler)> lookup);
    void lookupImage(const QString &urlText, const QString &key, ImageHandler done);
    void joinOrStartDownload(const QString &urlText, const QString &key, ImageHandler done);
    void finishDownload(const QString &urlText, const QImage &image);
    void tryCandidates(
        const QStringList &urlTexts, qsizetype index, const QString &key, std::stop_token stop, ImageHandler done);
    void lookupThumbnail(const QString &urlText, const QString &key, ImageHandler done);

    // Downloads urlText under the download limit; on success the image goes
    // into memory under `key` and the body into `file`. `done` runs on a
    // download thread (or at once for an invalid address).
    void fetchFromNetwork(
        const QString &urlText, const QString &key, const QString &file, std::stop_token stop, FetchHandler done);
    // `address` is what is fetched: urlText as https (WebAddress::httpsFetchAddress).
    FetchOutcome download(
        const QString &urlText, const QString &address, const QString &key, const QString &file, std::stop_token stop);
    std::optional<QImage> readDiskImage(const QString &key) const;
    std::optional<double> readMarker(const QString &key) const;

    const Configuration m_configuration;
    const QString m_diskFolder;
    const QString m_negativeFolder;
    const QString m_thumbnailFolder;

    ImageCache m_memoryCache;
    ImageCache m_thumbnailCache;
    KestrovaCore::AsyncSemaphore m_fetchSemaphore;

    std::mutex m_stateMutex; // guards the three members below
    QSet<QString> m_failedURLs;
    QHash<QString, double> m_transientFailures; // address -> end of its failure, seconds since 1970
    QHash<QString, std::vector<ImageHandler>> m_inFlight; // address -> callers waiting for its download

    std::stop_source m_quit;
    QThreadPool m_ioPool;
    QThreadPool m_downloadPool;
};

} // namespace Kestrova
