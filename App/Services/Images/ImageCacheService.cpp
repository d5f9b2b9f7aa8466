/*
 * Serves images by address through a chain of caches: an in-memory cache keyed by a hash of the
 * address, image files on disk, then an HTTPS download, with a fallback address for catalog set
 * images; thumbnails have their own memory cache and folder, built from the full images. Lookups
 * run on an I/O pool and complete a QPromise whose future the caller holds. Downloads wait for a
 * semaphore permit and run on a download pool; a request for an address already downloading joins
 * its waiting list in m_inFlight. Failed addresses are remembered, transient ones in memory until
 * an expiry time, permanent ones also as a marker file holding the failure time. m_stateMutex
 * guards the in-flight map and the failure records; shutdown() stops new lookups and cancels
 * queued downloads, and the destructor waits for both pools.
 */
#include "ImageCacheService.h"

#include "Foundation/AppPaths.h"
#include "Foundation/Logging.h"
#include "Foundation/Settings.h"
#include "Services/Network/WebAddress.h"
#include <KestrovaCore/LinkedStopSource.h>

#include <KestrovaAPI/Transport.h>
#include <KestrovaCore/HostSetting.h>

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QtConcurrent/QtConcurrentRun>

#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>

namespace Kestrova {

namespace {

// Passed to the transport as the most body bytes one download may return.
constexpr std::size_t maxImageBytes = 32 * 1024 * 1024;
// Applies to each request separately, so a failed first address plus its fallback can take twice
// this.
constexpr std::chrono::seconds downloadTimeout { 60 };
// Lookups read disk files and decode images; they never block on a download, which runs on its own
// pool.
constexpr int ioThreads = 4;
// More threads than permits: a thread that has given its permit back may still
// be scaling a thumbnail while the next download starts.
constexpr int downloadThreads = 2 * ImageCacheService::downloadLimit;

// The address in log lines: its last `length` characters.
QByteArray tail(const QString &text, qsizetype length)
{
    // Only the end of the address is logged, which is where the image name sits; the text is
    // encoded as UTF-8 for the log format.
    return text.right(length).toUtf8();
}

// Seconds since the epoch as a double, so failure markers and expiry times carry fractions of a
// second.
double systemNow()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Writes bytes to a file, replacing it atomically (a temporary file beside it,
// then a rename); false when any step fails. No sync to disk: a cache file
// torn by a crash does not decode and counts as a miss.
bool writeAtomically(const QString &path, const QByteArray &bytes)
{
    // The XXXXXX part is replaced by unique characters, so the temporary lands in the target's
    // folder and the rename below stays on one file system; a short write or failed flush returns
    // false and the temporary is removed on destruction.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
        return false;
    std::error_code error;
    // The std::filesystem rename replaces an existing target, which lets a new download or marker
    // overwrite an old file.
    std::filesystem::rename(file.fileName().toStdString(), path.toStdString(), error);
    if (error)
        return false;
    // After the rename the temporary's old name no longer exists; auto-removal is turned off so
    // the object does not try to delete it, while every earlier failure path still removes the
    // temporary.
    file.setAutoRemove(false);
    return true;
}

// The shortest decimal text that reads back to the same double.
QByteArray formatSeconds(double seconds)
{
    char buffer[64];
    // With no precision given, to_chars writes the shortest round-trip text in fixed notation:
    // 1000.25 becomes "1000.25". A value too long for 64 characters fails and yields an empty
    // array, which markFailed then does not write.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    if (error != std::errc())
        return {};
    return QByteArray(buffer, end - buffer);
}

// The whole text as a finite decimal number; anything else (blanks, a line
// end, "nan", "inf", bytes that are not UTF-8) is no number.
std::optional<double> parseSeconds(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoded text itself is unused; the decode only checks that the bytes are valid UTF-8.
    [[maybe_unused]] const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    double value = 0;
    const char *first = bytes.constData();
    const char *last = first + bytes.size();
    // from_chars accepts no leading blanks or plus sign, and the end check rejects trailing text
    // such as a line feed; "nan" and "inf" parse but are refused by the finiteness test.
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (error != std::errc() || end != last || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

// All three folders sit under the application folder; cache files in them are named by cacheKey,
// so an image, its thumbnail and its failure marker share one name in different folders.
ImageCacheService::ImageCacheService(Configuration configuration)
    : m_configuration(std::move(configuration))
    , m_diskFolder(QDir(m_configuration.applicationFolder).filePath(QStringLiteral("ImageCache")))
    , m_negativeFolder(QDir(m_configuration.applicationFolder).filePath(QStringLiteral("ImageCache404")))
    , m_thumbnailFolder(QDir(m_configuration.applicationFolder).filePath(QStringLiteral("ImageCacheThumbs")))
    , m_memoryCache(memoryCountLimit, memoryCostLimit)
    , m_thumbnailCache(thumbnailCountLimit, thumbnailCostLimit)
    , m_fetchSemaphore(downloadLimit)
{
    // Fixed thread counts bound how many disk reads and downloads run at once; the semaphore
    // limits downloads further.
    m_ioPool.setObjectName(QStringLiteral("ImageCacheIO"));
    m_ioPool.setMaxThreadCount(ioThreads);
    m_downloadPool.setObjectName(QStringLiteral("ImageCacheDownloads"));
    m_downloadPool.setMaxThreadCount(downloadThreads);
    // Made at construction so the first write finds its folder; clearAll makes them again after
    // deleting them.
    createFolders();
}

ImageCacheService::~ImageCacheService()
{
    // Stops first, so nothing new starts while the pools drain.
    shutdown();
    // Disk lookups may still start downloads, so they finish first; every
    // queued download then ends at once and hands its permit on.
    m_ioPool.waitForDone();
    // Waiting for the I/O pool first matters: a lookup still running could otherwise start a
    // download after the download pool was drained, and that job would outlive this object.
    m_downloadPool.waitForDone();
}

void ImageCacheService::shutdown()
{
    // Only a request: lookups already running finish, downloads not yet past their stop check
    // return cancelled, and running transfers are asked to stop through the same token.
    m_quit.request_stop();
}

// --- names, folders, hosts ---

QString ImageCacheService::cacheKey(const QString &urlText)
{
    // Each UTF-8 byte is XORed in and the hash multiplied, wrapping at 64 bits; equal address text
    // always gives the same key, and the key is lower-case hexadecimal without leading zeros, at
    // most 16 characters.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char byte : urlText.toUtf8()) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 0x100000001b3ULL;
    }
    return QString::number(hash, 16);
}

std::optional<QString> ImageCacheService::brickLinkFallbackURL(
    const QString &urlText, const QString &catalogHost, const QString &brickLinkHost)
{
    // Only addresses under the catalog host's set media path get a fallback; any other address
    // returns no value.
    if (!urlText.contains(catalogHost + QStringLiteral("/media/sets/")))
        return std::nullopt;
    // The name is the text after the last slash with its last extension removed:
    // ".../media/sets/75192-1.jpg" gives "75192-1", and the fallback path is
    // "/ItemImage/SN/0/75192-1.png". An address ending in "/" or a name that is only an extension
    // gives no fallback.
    QString name = urlText.mid(urlText.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    if (name.isEmpty())
        return std::nullopt;
    return WebAddress::https(brickLinkHost, QStringLiteral("/ItemImage/SN/0/") + name + QStringLiteral(".png"));
}

std::optional<QString> ImageCacheService::brickLinkFallbackURL(const QString &urlText) const
{
    const QString catalog = catalogHost();
    const QString brickLink = brickLinkImageHost();
    std::optional<QString> fallback = brickLinkFallbackURL(urlText, catalog, brickLink);
    // The warning is logged only for the case the static function cannot explain itself: a set
    // image address whose fallback failed because the configured BrickLink host is not a valid
    // host setting.
    if (!fallback && urlText.contains(catalog + QStringLiteral("/media/sets/"))
        && !KestrovaCore::HostSetting::isValid(brickLink.toStdString())) {
        // The value is not logged: a refused setting may hold a user name or password.
        qCWarning(Logger::cache(), "image(for:) no BrickLink fallback: images.bricklinkHost is not host[:port]");
    }
    return fallback;
}

QImage ImageCacheService::scaledThumbnail(const QImage &image)
{
    const int width = image.width();
    const int height = image.height();
    if (width <= 0 || height <= 0)
        return image;
    // The smaller of the two ratios makes the result fit the thumbnail box and touch one of its
    // sides; with a 100-by-100 box a 400×200 image gets scale 0.25 and becomes 100×50. Images
    // smaller than the box are enlarged.
    const double scale = std::min(double(thumbnailWidth) / width, double(thumbnailHeight) / height);
    // Each side is rounded and kept at least 1, so a very thin image never scales to zero pixels.
    const QSize size(std::max(1, int(std::lround(width * scale))), std::max(1, int(std::lround(height * scale))));
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QString ImageCacheService::diskFile(const QString &key) const
{
    return m_diskFolder + QLatin1Char('/') + key;
}

QString ImageCacheService::thumbnailFile(const QString &key) const
{
    return m_thumbnailFolder + QLatin1Char('/') + key;
}

QString ImageCacheService::markerFile(const QString &key) const
{
    return m_negativeFolder + QLatin1Char('/') + key;
}

double ImageCacheService::now() const
{
    // A configured clock replaces the system clock, so failure expiry can be driven by a supplied
    // time.
    return m_configuration.clock ? m_configuration.clock() : systemNow();
}

QString ImageCacheService::catalogHost() const
{
    // A non-empty configured host wins over the settings; without settings object the setting's
    // default is used.
    if (!m_configuration.catalogHost.isEmpty())
        return m_configuration.catalogHost;
    return m_configuration.settings ? m_configuration.settings->catalogHost() : SettingKeys::catalogHost.defaultValue;
}

QString ImageCacheService::brickLinkImageHost() const
{
    if (!m_configuration.brickLinkImageHost.isEmpty())
        return m_configuration.brickLinkImageHost;
    return m_configuration.settings ? m_configuration.settings->value(SettingKeys::brickLinkImageHost)
                                    : SettingKeys::brickLinkImageHost.defaultValue;
}

void ImageCacheService::createFolders() const
{
    for (const QString &folder : { m_diskFolder, m_negativeFolder, m_thumbnailFolder })
        AppPaths::makePrivateFolder(folder);
}

// --- memory and disk ---

void ImageCacheService::storeInMemory(const QImage &image, const QString &key)
{
    // Cost is four bytes per pixel; computed in double so a large image cannot overflow int before
    // the cast.
    const double cost = double(image.width()) * double(image.height()) * 4.0;
    m_memoryCache.insert(key, image, static_cast<std::int64_t>(cost));
}

std::optional<QImage> ImageCacheService::readDiskImage(const QString &key) const
{
    QFile file(diskFile(key));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A file that cannot be opened or decoded counts as a miss, so lookup goes on to the failure
    // records and the network.
    QImage image = QImage::fromData(file.readAll());
    if (image.isNull())
        return std::nullopt; // left in place: a later download replaces it
    return image;
}

// --- the failure records ---

std::optional<double> ImageCacheService::readMarker(const QString &key) const
{
    QFile file(markerFile(key));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // At most 256 bytes are read; a marker that does not parse as a finite number counts as no
    // marker.
    return parseSeconds(file.read(256));
}

bool ImageCacheService::isFailed(const QString &urlText)
{
    // Checks run from cheapest to dearest: the permanent set, the transient map, then the marker
    // file on disk.
    const double current = now();
    {
        std::lock_guard lock(m_stateMutex);
        if (m_failedURLs.contains(urlText))
            return true;
        const auto transient = m_transientFailures.find(urlText);
        if (transient != m_transientFailures.end()) {
            // A transient entry holds its expiry time; once that time has passed the entry is
            // erased and the address may be tried again.
            if (current < transient.value())
                return true;
            m_transientFailures.erase(transient);
        }
    }
    const QString key = cacheKey(urlText);
    const std::optional<double> stamp = readMarker(key);
    if (!stamp)
        return false;
    // A marker younger than permanentFailureSeconds is copied into the memory set so later calls
    // skip the disk read.
    if (current - *stamp <= permanentFailureSeconds) {
        std::lock_guard lock(m_stateMutex);
        m_failedURLs.insert(urlText);
        return true;
    }
    QFile::remove(markerFile(key)); // stale: the address is asked for again
    return false;
}

void ImageCacheService::markFailed(const QString &urlText, bool permanent)
{
    const double current = now();
    // A transient failure lives only in memory with an expiry time, so it is forgotten on restart;
    // a permanent one also writes a marker file with the current time.
    if (!permanent) {
        qCInfo(Logger::cache(), "markFailed: transiently caching (5m): %s", tail(urlText, 80).constData());
        std::lock_guard lock(m_stateMutex);
        m_transientFailures.insert(urlText, current + transientFailureSeconds);
        return;
    }
    qCInfo(Logger::cache(), "markFailed: permanently caching (30d): %s", tail(urlText, 80).constData());
    {
        std::lock_guard lock(m_stateMutex);
        m_failedURLs.insert(urlText);
    }
    const QByteArray stamp = formatSeconds(current);
    if (!stamp.isEmpty())
        writeAtomically(markerFile(cacheKey(urlText)), stamp);
}

// --- the network ---

void ImageCacheService::fetchFromNetwork(
    const QString &urlText, const QString &key, const QString &file, std::stop_token stop, FetchHandler done)
{
    // An address that is not an acceptable HTTPS fetch address ends at once with an empty, not
    // cancelled outcome, without taking a permit; the handler runs on the calling thread.
    const std::optional<QString> address = WebAddress::httpsFetchAddress(urlText);
    if (!address) {
        qCCritical(
            Logger::cache(), "fetchFromNetwork: invalid URL: %s", WebAddress::forLog(urlText).toUtf8().constData());
        done(FetchOutcome {});
        return;
    }
    qCDebug(Logger::cache(), "fetchFromNetwork: waiting for semaphore: %s [available: %ld, waiting: %ld]",
        tail(urlText, 60).constData(), long(m_fetchSemaphore.count()), long(m_fetchSemaphore.waiting()));
    // The callback runs when a permit is free; it only queues the work on the download pool, so
    // the semaphore's caller never runs a transfer itself.
    m_fetchSemaphore.wait([this, urlText, address = *address, key, file, stop, done = std::move(done)] {
        m_downloadPool.start([this, urlText, address, key, file, stop, done] {
            // The handler runs on a download pool thread after the permit is given back, so a
            // handler that starts another fetch does not hold a permit while waiting for one.
            const FetchOutcome outcome = download(urlText, address, key, file, stop);
            m_fetchSemaphore.signal(); // exactly once per permit, on every path
            done(outcome);
        });
    });
}

ImageCacheService::FetchOutcome ImageCacheService::download(
    const QString &urlText, const QString &address, const QString &key, const QString &file, std::stop_token stop)
{
    const QByteArray shown = tail(urlText, 60);
    qCDebug(Logger::cache(), "fetchFromNetwork: acquired semaphore: %s [available: %ld]", shown.constData(),
        long(m_fetchSemaphore.count()));
    // A download queued before shutdown or before the caller's stop returns cancelled without
    // touching the network; cancelled outcomes never mark the address failed.
    if (stop.stop_requested()) {
        qCDebug(Logger::cache(), "fetchFromNetwork: cancelled: %s", shown.constData());
        return FetchOutcome { {}, true };
    }

    KestrovaAPI::HTTPRequest request;
    request.url = address.toStdString();
    request.timeout = downloadTimeout;
    request.httpsOnly = true;
    request.followRedirects = true;
    const auto response = KestrovaAPI::Transport::perform(request, stop, maxImageBytes);
    if (!response) {
        if (response.error().code == KestrovaAPI::TransportError::Code::cancelled) {
            qCDebug(Logger::cache(), "fetchFromNetwork: URL cancelled: %s", shown.constData());
            return FetchOutcome { {}, true };
        }
        // Responses that are not HTTP and network errors are marked transient, as the server may
        // answer later.
        if (response.error().code == KestrovaAPI::TransportError::Code::invalidResponse) {
            qCCritical(Logger::cache(), "fetchFromNetwork: non-HTTP response: %s", shown.constData());
            markFailed(urlText, false);
            return {};
        }
        qCCritical(Logger::cache(), "fetchFromNetwork: network error: %s \u2014 %s", response.error().message.c_str(),
            shown.constData());
        markFailed(urlText, false);
        return {};
    }
    if (response->statusCode != 200) {
        qCCritical(Logger::cache(), "fetchFromNetwork: HTTP %ld: %s", response->statusCode, shown.constData());
        // Only 404 and 410 are permanent; every other non-200 status, redirects already followed,
        // is transient.
        markFailed(urlText, response->statusCode == 404 || response->statusCode == 410);
        return {};
    }
    const QByteArray body(response->body.data(), qsizetype(response->body.size()));
    const QImage image = QImage::fromData(body);
    // A 200 body that does not decode as an image is marked permanent, since asking again would
    // return the same bytes.
    if (image.isNull()) {
        qCCritical(Logger::cache(), "fetchFromNetwork: invalid image data (%ld bytes): %s", long(body.size()),
            shown.constData());
        markFailed(urlText, true);
        return {};
    }
    qCDebug(Logger::cache(), "fetchFromNetwork: success (%ld bytes): %s", long(body.size()), shown.constData());
    // Stored in memory before the file write and before finishDownload takes the address out of
    // m_inFlight, which the memory recheck in joinOrStartDownload relies on.
    storeInMemory(image, key);
    writeAtomically(file, body); // a failed write leaves the cache without the file
    return FetchOutcome { image, false };
}

// --- image ---

QFuture<QImage> ImageCacheService::image(const QString &urlText)
{
    const QString key = cacheKey(urlText);
    // A memory hit is answered on the caller's thread with a ready future; everything else goes to
    // the I/O pool.
    if (const auto hit = m_memoryCache.object(key)) {
        qCDebug(Logger::cache(), "image(for:) memory hit: %s", tail(urlText, 60).constData());
        return QtFuture::makeReadyFuture(*hit);
    }
    return startLookup([this, urlText, key](ImageHandler done) { lookupImage(urlText, key, std::move(done)); });
}

QFuture<QImage> ImageCacheService::startLookup(std::function<void(ImageHandler)> lookup)
{
    // After shutdown no work is queued and the caller gets a null image at once.
    if (m_quit.stop_requested())
        return QtFuture::makeReadyFuture(QImage());
    // The promise is shared because the handler may be called later on a download thread, after
    // this function and the I/O job have returned; the future finishes when the handler is first
    // called.
    auto promise = std::make_shared<QPromise<QImage>>();
    promise->start();
    QFuture<QImage> future = promise->future();
    m_ioPool.start([promise, lookup = std::move(lookup)] {
        lookup([promise](const QImage &image) {
            promise->addResult(image);
            promise->finish();
        });
    });
    return future;
}

void ImageCacheService::lookupImage(const QString &urlText, const QString &key, ImageHandler done)
{
    const QByteArray shown = tail(urlText, 60);
    // Memory is checked again because another lookup may have filled it while this job waited in
    // the pool.
    if (const auto hit = m_memoryCache.object(key)) {
        qCDebug(Logger::cache(), "image(for:) memory hit: %s", shown.constData());
        done(*hit);
        return;
    }
    if (const auto disk = readDiskImage(key)) {
        qCDebug(Logger::cache(), "image(for:) disk hit: %s", shown.constData());
        storeInMemory(*disk, key);
        done(*disk);
        return;
    }
    // The negative check comes after the disk read, so an image already on disk is served even for
    // an address marked failed.
    if (isFailed(urlText)) {
        qCDebug(Logger::cache(), "image(for:) negative cache hit: %s", shown.constData());
        done(QImage());
        return;
    }
    joinOrStartDownload(urlText, key, std::move(done));
}

void ImageCacheService::joinOrStartDownload(const QString &urlText, const QString &key, ImageHandler done)
{
    const QByteArray shown = tail(urlText, 60);
    {
        std::unique_lock lock(m_stateMutex);
        const auto running = m_inFlight.find(urlText);
        // A second request for an address already downloading only adds its handler; it gets the
        // same result when the first download ends.
        if (running != m_inFlight.end()) {
            running->push_back(std::move(done));
            lock.unlock();
            qCDebug(Logger::cache(), "image(for:) coalescing with in-flight: %s", shown.constData());
            return;
        }
        // A download of this address may have ended since the memory lookup;
        // it stores its image before it leaves the map.
        if (const auto hit = m_memoryCache.object(key)) {
            lock.unlock();
            done(*hit);
            return;
        }
        // The new entry carries the first handler; from here every later request for this address
        // joins it until finishDownload removes it.
        m_inFlight.insert(urlText, { std::move(done) });
    }
    qCDebug(Logger::cache(), "image(for:) fetching from network: %s [semaphore permits: %ld/8]", shown.constData(),
        long(m_fetchSemaphore.count()));

    const QString file = diskFile(key);
    const std::stop_token stop = m_quit.get_token();
    // A null result that was not cancelled tries the fallback address once; the fallback writes
    // under the original key and file, so its image is found later by the original address. Each
    // failed address is marked failed inside download.
    fetchFromNetwork(urlText, key, file, stop, [this, urlText, key, file, stop](const FetchOutcome &first) {
        const std::optional<QString> fallback
            = first.image.isNull() && !first.cancelled ? brickLinkFallbackURL(urlText) : std::nullopt;
        if (!fallback) {
            finishDownload(urlText, first.image);
            return;
        }
        qCInfo(Logger::cache(), "image(for:) trying BrickLink fallback for: %s", tail(urlText, 60).constData());
        fetchFromNetwork(*fallback, key, file, stop,
            [this, urlText](const FetchOutcome &second) { finishDownload(urlText, second.image); });
    });
}

void ImageCacheService::finishDownload(const QString &urlText, const QImage &image)
{
    std::vector<ImageHandler> waiting;
    {
        std::lock_guard lock(m_stateMutex);
        // Handlers are taken under the lock and called after releasing it, because a handler may
        // start another lookup that takes m_stateMutex again.
        waiting = m_inFlight.take(urlText);
    }
    if (image.isNull())
        qCCritical(Logger::cache(), "image(for:) fetch returned nil (all sources): %s", tail(urlText, 60).constData());
    for (const ImageHandler &handler : waiting)
        handler(image);
}

// --- firstAvailableImage ---

QFuture<QImage> ImageCacheService::firstAvailableImage(const QStringList &urlTexts, std::stop_token stop)
{
    // An empty list ends with a null image. All candidates share the key and disk file of the
    // first address, so an image found through any of them is cached as the first one.
    if (urlTexts.isEmpty())
        return QtFuture::makeReadyFuture(QImage());
    const QString key = cacheKey(urlTexts.first());
    if (const auto hit = m_memoryCache.object(key))
        return QtFuture::makeReadyFuture(*hit);
    // Combines the caller's stop with shutdown; the shared pointer is captured in the handler
    // below so the linked source lives until the search ends.
    auto linked = std::make_shared<KestrovaCore::LinkedStopSource>(std::move(stop), m_quit.get_token());
    return startLookup([this, urlTexts, key, linked](ImageHandler finished) {
        // The linked stop lives as long as the search.
        ImageHandler done = [linked, finished = std::move(finished)](const QImage &image) { finished(image); };
        if (const auto disk = readDiskImage(key)) {
            storeInMemory(*disk, key);
            done(*disk);
            return;
        }
        // Only the first address is checked in the failure records up front; the others are
        // checked one by one in tryCandidates.
        if (isFailed(urlTexts.first())) {
            done(QImage());
            return;
        }
        // This path does not join m_inFlight, so a concurrent image() call for the first address
        // may download it separately.
        tryCandidates(urlTexts, 0, key, linked->token(), std::move(done));
    });
}

void ImageCacheService::tryCandidates(
    const QStringList &urlTexts, qsizetype index, const QString &key, std::stop_token stop, ImageHandler done)
{
    // Failed candidates are skipped; the first usable one starts a fetch and this call returns,
    // and the fetch's handler resumes the loop at the next index if no image came back.
    for (; index < urlTexts.size(); ++index) {
        if (stop.stop_requested())
            break;
        if (isFailed(urlTexts[index]))
            continue;
        fetchFromNetwork(urlTexts[index], key, diskFile(key), stop,
            [this, urlTexts, index, key, stop, done](const FetchOutcome &outcome) {
                if (!outcome.image.isNull())
                    done(outcome.image);
                else
                    tryCandidates(urlTexts, index + 1, key, stop, done);
            });
        return;
    }
    // Nothing gave an image. A cancelled call must not poison the address.
    if (!stop.stop_requested())
        markFailed(urlTexts.first(), false);
    done(QImage());
}

// --- thumbnails ---

QFuture<QImage> ImageCacheService::thumbnail(const QString &urlText)
{
    const QString key = cacheKey(urlText);
    // Thumbnails use the same key as the full image but a separate memory cache and folder.
    if (const auto hit = m_thumbnailCache.object(key))
        return QtFuture::makeReadyFuture(*hit);
    return startLookup([this, urlText, key](ImageHandler done) { lookupThumbnail(urlText, key, std::move(done)); });
}

void ImageCacheService::lookupThumbnail(const QString &urlText, const QString &key, ImageHandler done)
{
    if (const auto hit = m_thumbnailCache.object(key)) {
        done(*hit);
        return;
    }
    QFile file(thumbnailFile(key));
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        const QImage stored = QImage::fromData(bytes);
        if (!stored.isNull()) {
            // A thumbnail read from disk is costed by its encoded size, while a freshly scaled one
            // uses the fixed scaledThumbnailCost.
            m_thumbnailCache.insert(key, stored, bytes.size());
            done(stored);
            return;
        }
    }
    // Falls back to the whole full-image lookup, which may download; a null full image gives a
    // null thumbnail and stores nothing.
    lookupImage(urlText, key, [this, key, done = std::move(done)](const QImage &full) {
        if (full.isNull()) {
            done(QImage());
            return;
        }
        const QImage scaled = scaledThumbnail(full);
        m_thumbnailCache.insert(key, scaled, scaledThumbnailCost);
        QByteArray png;
        {
            QBuffer buffer(&png);
            // The thumbnail is saved as PNG whatever the source format; a failed encode or write
            // skips the disk copy but still returns the scaled image.
            if (buffer.open(QIODevice::WriteOnly) && scaled.save(&buffer, "PNG"))
                writeAtomically(thumbnailFile(key), png);
        }
        done(scaled);
    });
}

// --- maintenance ---

QFuture<void> ImageCacheService::clearAll()
{
    // Runs on the I/O pool, so it is ordered only by that pool with other lookups; removal errors
    // are ignored and each folder is made again at once.
    return QtConcurrent::run(&m_ioPool, [this] {
        for (const QString &folder : { m_diskFolder, m_negativeFolder, m_thumbnailFolder }) {
            std::error_code ignored;
            // Removes a symbolic link itself, never what it points to.
            std::filesystem::remove_all(folder.toStdString(), ignored);
            AppPaths::makePrivateFolder(folder);
        }
        m_memoryCache.clear();
        m_thumbnailCache.clear();
        // In-flight downloads are not touched; only the failure records and caches are cleared.
        std::lock_guard lock(m_stateMutex);
        m_failedURLs.clear();
        m_transientFailures.clear();
    });
}

QFuture<qint64> ImageCacheService::diskCacheSize()
{
    // Counts only the full-image folder, not markers or thumbnails, including hidden files such as
    // a temporary from writeAtomically that has not been renamed yet.
    return QtConcurrent::run(&m_ioPool, [this] {
        qint64 total = 0;
        QDirIterator it(m_diskFolder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            // Symbolic links are skipped so a link does not add the size of whatever it points to.
            if (!info.isSymLink())
                total += info.size();
        }
        return total;
    });
}

} // namespace Kestrova
