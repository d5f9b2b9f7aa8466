/*
 * Tests ImageCacheService against a loopback TLS image server whose routes count requests per path
 * and can hold answers behind a gate until the test opens it. The ImageCache fixture builds a
 * service over a temporary folder, with an injected clock and the server's host as both catalogue
 * and fallback host. restart() replaces the service over the same folders, so a test can see which
 * records outlast the process. Tests wait by polling futures and conditions against a deadline
 * (finishes, await, eventually), so a hang fails one check instead of blocking the run. The gate
 * route lets a test hold downloads open to observe the concurrency limit, shared downloads and
 * cancellation.
 */
#include "Services/Images/ImageCacheService.h"

#include "Foundation/Settings.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

using Kestrova::ImageCacheService;

namespace {

// Encodes a solid image of the given size as PNG bytes; only the size is ever checked. Server
// routes send it, and tests write it straight into the disk cache to seed a hit.
std::string pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Polls every 2 ms instead of blocking on the future, so a load that never ends returns false
// after the deadline (30 s by default) rather than hanging the test binary.
template <typename T> bool finishes(const QFuture<T> &future, int milliseconds = 30000)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!future.isFinished() && !deadline.hasExpired())
        QThread::msleep(2);
    return future.isFinished();
}

// On timeout this records a non-fatal failure and returns a null image, so the caller's own checks
// still run; result() is reached only once the future has finished, so it cannot block.
QImage await(const QFuture<QImage> &future)
{
    if (!finishes(future)) {
        ADD_FAILURE() << "the load did not finish";
        return {};
    }
    return future.result();
}

// The condition is evaluated before the deadline is checked, so it is tried at least once and a
// condition already true returns at once, even with a zero timeout.
bool eventually(const std::function<bool()> &condition, int milliseconds = 30000)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(2);
    }
    return true;
}

// A loopback image server. Routes (the rest of each path is free, so that a
// test can make as many distinct addresses as it needs):
//   /img/<w>x<h>/...       a red PNG of that size
//   /status/<code>/...     that status with a small text body
//   /html/...              200 with an HTML page
//   /gate/...              a 10 x 10 PNG once the gate is opened
//   /media/sets/...        404 (a catalogue set picture that is missing)
//   /ItemImage/SN/0/...    a 20 x 10 PNG (the BrickLink set picture)
//   /redirect-file/...     302 to a file: address
//   /redirect-to/...?to=X  302 to X
class ImageServer
{
public:
    ImageServer()
    {
        auto &s = m_tls.server();
        // Thirty-two workers let all twenty gate requests of the busiest test block together while
        // other routes are still served; with fewer workers than held handlers, requests would
        // queue inside the server and active() could not show the service's own limit.
        s.new_task_queue = [] { return new httplib::ThreadPool(32); };
        s.set_tcp_nodelay(true);
        // The two captures are width and height, so /img/30x20/tiers.png answers a 30 x 20 PNG;
        // this is the only route that records the User-Agent.
        s.Get(R"(/img/(\d+)x(\d+)/.*)", [this](const httplib::Request &req, httplib::Response &res) {
            count(req.path, req.get_header_value("User-Agent"));
            res.set_content(pngBytes(std::stoi(req.matches[1]), std::stoi(req.matches[2])), "image/png");
        });
        s.Get(R"(/status/(\d+)/.*)", [this](const httplib::Request &req, httplib::Response &res) {
            count(req.path);
            // The status comes from the path; a 204 gets no body, because that status carries no
            // content.
            res.status = std::stoi(req.matches[1]);
            if (res.status != 204)
                res.set_content("no", "text/plain");
        });
        s.Get(R"(/html/.*)", [this](const httplib::Request &req, httplib::Response &res) {
            count(req.path);
            res.set_content("<html><body>Not an image</body></html>", "text/html");
        });
        s.Get(R"(/gate/.*)", [this](const httplib::Request &req, httplib::Response &res) {
            count(req.path);
            // m_active counts handlers currently held at the gate; m_maxActive keeps the highest
            // value it ever reached.
            const int now = ++m_active;
            int seen = m_maxActive.load();
            // compare_exchange_weak reloads seen when it fails, so the loop ends once this thread
            // stored now or another thread already stored something at least as large.
            while (now > seen && !m_maxActive.compare_exchange_weak(seen, now)) { }
            {
                std::unique_lock lock(m_gateMutex);
                // The predicate covers a gate opened before this handler arrived and spurious
                // wake-ups; the 30 s bound keeps a handler from waiting forever if a test never
                // opens the gate.
                m_gateChanged.wait_for(lock, std::chrono::seconds(30), [this] { return m_gateOpen; });
            }
            // Decremented before the response is built, so active() reflects only handlers still
            // waiting.
            --m_active;
            res.set_content(pngBytes(10, 10), "image/png");
        });
        s.Get(R"(/media/sets/.*)", [this](const httplib::Request &req, httplib::Response &res) {
            count(req.path);
            res.status = 404;
        });
        s.Get(R"(/ItemImage/SN/0/.*)", [this](const httplib::Request &req, httplib::Response &res) {
            count(req.path);
            res.set_content(pngBytes(20, 10), "image/png");
        });
        s.Get(R"(/redirect-file/.*)", [this](const httplib::Request &req, httplib::Response &res) {
            count(req.path);
            // A redirect to a non-network scheme, which the failure test expects to be refused and
            // remembered only as transient.
            res.set_redirect("file:///etc/passwd");
        });
        s.Get(R"(/redirect-to/.*)", [this](const httplib::Request &req, httplib::Response &res) {
            count(req.path);
            // The Location is the to query parameter as given, so a test can point the redirect at
            // any address, such as a plain-http server.
            res.set_redirect(req.get_param_value("to"));
        });
        m_tls.start();
    }
    ~ImageServer()
    {
        // Opening the gate first lets handlers still held there return rather than wait out their
        // 30 seconds.
        openGate();
        m_tls.stop(); // before the members its handlers use go
    }

    // An https address on the loopback server for the given path.
    QString url(const std::string &path) const { return QString::fromStdString(m_tls.baseUrl() + path); }
    // The fixture passes this as both catalogue and fallback host, so /media/sets/ and
    // /ItemImage/SN/0/ on this same server stand in for both sources.
    QString host() const { return QString::fromStdString(m_tls.host()); }
    QString otherHostUrl(const std::string &path) const
    {
        // The same server reached under the name localhost; the fallback test expects this host
        // string not to match the configured catalogue host, so no fallback is tried.
        return QStringLiteral("https://localhost:%1").arg(m_tls.port()) + QString::fromStdString(path);
    }

    int requests(const std::string &path)
    {
        std::lock_guard lock(m_countMutex);
        // operator[] inserts zero for a path never asked for, so unknown paths read 0. The key is
        // the request path without its query, so /redirect-to/a?to=... counts under
        // /redirect-to/a.
        return m_counts[path];
    }
    // The User-Agent of the last request for the path.
    std::string userAgent(const std::string &path)
    {
        std::lock_guard lock(m_countMutex);
        // Empty when the path was never asked for, or when its route did not pass the header to
        // count().
        return m_userAgents[path];
    }
    // Sums every path, e.g. twelve distinct gate addresses give 12.
    int totalRequests()
    {
        std::lock_guard lock(m_countMutex);
        int total = 0;
        for (const auto &entry : m_counts)
            total += entry.second;
        return total;
    }
    int active() const { return m_active; }
    int maxActive() const { return m_maxActive; }
    // The flag is set under the mutex so a handler between its predicate check and its wait cannot
    // miss the notification. The gate never closes again, so later gate requests pass at once, and
    // calling this twice is harmless.
    void openGate()
    {
        {
            std::lock_guard lock(m_gateMutex);
            m_gateOpen = true;
        }
        m_gateChanged.notify_all();
    }

private:
    // Each call overwrites the stored agent, with an empty one for routes that pass none.
    void count(const std::string &path, const std::string &userAgent = {})
    {
        std::lock_guard lock(m_countMutex);
        ++m_counts[path];
        m_userAgents[path] = userAgent;
    }

    // Declared first, so it would be destroyed after every other member; that is why the
    // destructor stops it explicitly while the maps and mutexes its handlers touch still exist.
    KestrovaTest::TlsServer m_tls;
    std::mutex m_countMutex;
    std::map<std::string, int> m_counts;
    std::map<std::string, std::string> m_userAgents;
    // Atomic so active() and maxActive() read it without a lock while handlers change it.
    std::atomic<int> m_active { 0 };
    std::atomic<int> m_maxActive { 0 };
    std::mutex m_gateMutex;
    std::condition_variable m_gateChanged;
    // Guarded by m_gateMutex and waited on through m_gateChanged.
    bool m_gateOpen = false;
};

class ImageCache : public ::testing::Test
{
protected:
    ImageCache() { restart(); }
    // The gate opens before the service is reset so downloads still held there can complete during
    // teardown; the members then go in reverse order, so the server stops before the temporary
    // folder is removed.
    ~ImageCache() override
    {
        server.openGate();
        service.reset();
    }

    // A new service over the same folders: what a restart of the application sees.
    void restart()
    {
        // The old service is destroyed before the new one is built, so two services never share
        // the folders at once. The clock lambda reads the atomic at each call, so a test moves
        // time by assigning to clock.
        service.reset();
        service = std::make_unique<ImageCacheService>(ImageCacheService::Configuration {
            folder(), [this] { return clock.load(); }, server.host(), server.host() });
    }

    QString folder() const { return QString::fromStdString(dir.path().string()); }
    bool diskHas(const QString &url) const
    {
        // A full image lives in the disk cache folder under the cacheKey of the address asked for.
        return QFile::exists(service->diskCacheFolder() + "/" + ImageCacheService::cacheKey(url));
    }
    QString markerPath(const QString &url) const
    {
        // Tests expect this file to exist only for permanent failures; transient ones stay in
        // memory.
        return service->negativeCacheFolder() + "/" + ImageCacheService::cacheKey(url);
    }

    KestrovaTest::TempDir dir;
    ImageServer server;
    // A fractional start makes the marker round trip prove full precision: the marker written at
    // 1'700'000'000.25 must read back equal to this value.
    std::atomic<double> clock { 1'700'000'000.25 };
    std::unique_ptr<ImageCacheService> service;
};

} // namespace

TEST(ImageCacheKey, IsFnv1aInLowerCaseHexWithoutLeadingZeros)
{
    // Each pair pins an exact key. The last address hashes below 2^60, so its key has 15 hex
    // digits, proving keys are not zero-padded to 16.
    const std::pair<const char *, const char *> cases[] = {
        { "", "cbf29ce484222325" }, { "a", "af63dc4c8601ec8c" }, { "foobar", "85944171f73967e8" },
        { "https://cdn.rebrickable.com/media/sets/10179-1.jpg", "978bed7c3f6b3bbf" },
        { "https://example.com/6.png", "8666f25378d755f" }, // below 2^60: 15 digits
    };
    for (const auto &[text, key] : cases)
        EXPECT_EQ(ImageCacheService::cacheKey(QString::fromUtf8(text)), QString::fromLatin1(key)) << text;
    // Keys are case-sensitive: addresses differing only in case get different keys.
    EXPECT_NE(ImageCacheService::cacheKey("https://a.b/x"), ImageCacheService::cacheKey("https://a.b/X"));
}

TEST(ImageCacheFallback, OnlyCatalogueSetPicturesFallBackToBrickLink)
{
    const QString catalog = "cdn.rebrickable.com";
    const QString brickLink = "img.bricklink.com";
    // A fallback exists only on exactly the catalogue host, compared case-sensitively, under
    // /media/sets/. The last path segment loses only its final extension and gains .png:
    // 6020-1.tar.gz becomes 6020-1.tar.png and noext becomes noext.png, while .jpg leaves an empty
    // name and gives none.
    const std::pair<QString, std::optional<QString>> cases[] = {
        { "https://cdn.rebrickable.com/media/sets/10179-1.jpg",
            "https://img.bricklink.com/ItemImage/SN/0/10179-1.png" },
        { "https://cdn.rebrickable.com/media/sets/a/b/6020-1.tar.gz",
            "https://img.bricklink.com/ItemImage/SN/0/6020-1.tar.png" },
        { "https://cdn.rebrickable.com/media/sets/noext", "https://img.bricklink.com/ItemImage/SN/0/noext.png" },
        { "https://cdn.rebrickable.com/media/sets/.jpg", std::nullopt },
        { "https://cdn.rebrickable.com/media/sets/", std::nullopt },
        { "https://other.example/media/sets/10179-1.jpg", std::nullopt },
        { "https://cdn.rebrickable.com/media/parts/3001.jpg", std::nullopt },
        { "https://CDN.rebrickable.com/media/sets/10179-1.jpg", std::nullopt },
    };
    for (const auto &[url, expected] : cases)
        EXPECT_EQ(ImageCacheService::brickLinkFallbackURL(url, catalog, brickLink), expected) << url.toStdString();
}

// Each service reads the host settings it was given, at each use; without settings, their defaults.
TEST(ImageCacheFallback, EachServiceReadsItsOwnHostSettings)
{
    // One temporary folder holds both settings files and each service's application folder, kept
    // apart by name.
    KestrovaTest::TempDir folder;
    const auto settingsIn = [&](const char *name) {
        return std::make_unique<Kestrova::Settings>(QString::fromStdString(folder.file(name).string()));
    };
    const auto first = settingsIn("first.conf");
    const auto second = settingsIn("second.conf");
    first->setValue(QStringLiteral("catalogHost"), QStringLiteral("cdn.one.test"));
    // The fallback host may carry a port, and it is kept in the built address.
    first->setValue(QStringLiteral("images.bricklinkHost"), QStringLiteral("img.one.test:8443"));
    const auto serviceOver = [&](const Kestrova::Settings *settings, const char *name) {
        ImageCacheService::Configuration configuration;
        configuration.applicationFolder = QString::fromStdString(folder.file(name).string());
        configuration.settings = settings;
        return std::make_unique<ImageCacheService>(configuration);
    };
    const auto one = serviceOver(first.get(), "one");
    const auto two = serviceOver(second.get(), "two");
    // A service with no settings uses the default hosts.
    const auto none = serviceOver(nullptr, "none");

    const QString onePicture = "https://cdn.one.test/media/sets/6080-1.jpg";
    const QString defaultPicture = "https://cdn.rebrickable.com/media/sets/6080-1.jpg";
    EXPECT_EQ(one->brickLinkFallbackURL(onePicture), "https://img.one.test:8443/ItemImage/SN/0/6080-1.png");
    // one now recognises only its own catalogue host, so the default host's picture gets no
    // fallback; two, with empty settings, behaves like the defaults.
    EXPECT_EQ(one->brickLinkFallbackURL(defaultPicture), std::nullopt);
    EXPECT_EQ(two->brickLinkFallbackURL(onePicture), std::nullopt);
    EXPECT_EQ(two->brickLinkFallbackURL(defaultPicture), "https://img.bricklink.com/ItemImage/SN/0/6080-1.png");
    EXPECT_EQ(none->brickLinkFallbackURL(defaultPicture), "https://img.bricklink.com/ItemImage/SN/0/6080-1.png");

    // Changed after two was built; two sees it at its next call, while its fallback host stays the
    // default because only catalogHost was set.
    second->setValue(QStringLiteral("catalogHost"), QStringLiteral("cdn.one.test"));
    EXPECT_EQ(two->brickLinkFallbackURL(onePicture), "https://img.bricklink.com/ItemImage/SN/0/6080-1.png")
        << "a changed setting counts at the next use";
}

TEST(ImageCacheThumbnail, ScalesToFitEightyBySixty)
{
    // The aspect ratio is kept and the image scaled to fit 80 x 60, upward as well: 40x30 doubles
    // to 80x60, 400x100 is bound by width at 0.2 giving 80x20, 100x400 by height at 0.15 giving
    // 15x60, and 1000x1 at 0.08 keeps a one-pixel height.
    const std::pair<QSize, QSize> cases[] = {
        { { 40, 30 }, { 80, 60 } },
        { { 400, 100 }, { 80, 20 } },
        { { 100, 400 }, { 15, 60 } },
        { { 80, 60 }, { 80, 60 } },
        { { 1000, 1 }, { 80, 1 } },
    };
    for (const auto &[source, expected] : cases) {
        QImage image(source, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        EXPECT_EQ(ImageCacheService::scaledThumbnail(image).size(), expected)
            << source.width() << "x" << source.height();
    }
    // A null image stays null instead of becoming an empty thumbnail.
    EXPECT_TRUE(ImageCacheService::scaledThumbnail(QImage()).isNull());
}

TEST_F(ImageCache, ConcurrentCallersOfOneAddressShareOneDownload)
{
    // Twenty callers ask for one gated address while its only download is held open.
    const QString url = server.url("/gate/shared.png");
    std::vector<QFuture<QImage>> futures;
    for (int i = 0; i < 20; ++i)
        futures.push_back(service->image(url));
    // Waiting for exactly one request proves the first download started; the gate keeps it from
    // ending before the others join it.
    ASSERT_TRUE(eventually([&] { return server.requests("/gate/shared.png") == 1; }));
    QThread::msleep(100); // let the other callers reach the running download
    server.openGate();
    for (const auto &future : futures) {
        const QImage image = await(future);
        EXPECT_EQ(image.size(), QSize(10, 10));
    }
    // Still one request after every caller got its image: all twenty shared that download.
    EXPECT_EQ(server.requests("/gate/shared.png"), 1);
}

TEST_F(ImageCache, AtMostEightDownloadsRunAtOnce)
{
    std::vector<QFuture<QImage>> futures;
    // Twelve distinct addresses, so none share a download and all compete for the eight permits.
    for (int i = 0; i < 12; ++i)
        futures.push_back(service->image(server.url("/gate/" + std::to_string(i) + ".png")));
    // Eight held at the server and four queued on the semaphore is the expected steady state.
    ASSERT_TRUE(eventually([&] { return server.active() == 8 && service->fetchSemaphore().waiting() == 4; }))
        << "active " << server.active() << ", waiting " << service->fetchSemaphore().waiting();
    // Waiting a while and checking again shows no ninth download slips through later; a count of 0
    // means every permit is taken.
    QThread::msleep(200);
    EXPECT_EQ(server.active(), 8);
    EXPECT_EQ(service->fetchSemaphore().count(), 0);

    server.openGate();
    for (const auto &future : futures)
        EXPECT_FALSE(await(future).isNull());
    // The high-water mark shows eight were never exceeded during the whole run.
    EXPECT_EQ(server.maxActive(), 8);
    EXPECT_EQ(server.totalRequests(), 12);
    // Permits may come back after the futures resolve, so their return is polled.
    EXPECT_TRUE(eventually([&] { return service->fetchSemaphore().count() == 8; }));
}

TEST_F(ImageCache, ResultsReachTheCallerOnItsOwnThread)
{
    QObject context;
    QThread *deliveredOn = nullptr;
    QSize size;
    // then() with a context object runs the continuation on that object's thread, the main thread
    // here, through its event queue.
    service->image(server.url("/img/7x5/a.png")).then(&context, [&](const QImage &image) {
        deliveredOn = QThread::currentThread();
        size = image.size();
    });
    ASSERT_TRUE(eventually([&] {
        // The test has no running event loop, so events are processed by hand or the queued
        // continuation would never run.
        QCoreApplication::processEvents();
        return deliveredOn != nullptr;
    }));
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(size, QSize(7, 5));
}

TEST_F(ImageCache, TiersGoMemoryThenDisk)
{
    const QString url = server.url("/img/30x20/tiers.png");
    ASSERT_EQ(await(service->image(url)).size(), QSize(30, 20));
    EXPECT_TRUE(diskHas(url));
    // Memory cost is the image's bytes at four per pixel: 30 * 20 * 4 = 2400.
    EXPECT_EQ(service->memoryCache().totalCost(), 30 * 20 * 4);

    service->memoryCache().clear();
    const QFuture<QImage> fromDisk = service->image(url);
    EXPECT_EQ(await(fromDisk).size(), QSize(30, 20));
    EXPECT_TRUE(service->memoryCache().contains(ImageCacheService::cacheKey(url))) << "a disk hit goes into memory";

    const QFuture<QImage> fromMemory = service->image(url);
    // A memory hit returns an already finished future.
    EXPECT_TRUE(fromMemory.isFinished()) << "a memory hit needs no worker";
    EXPECT_EQ(server.requests("/img/30x20/tiers.png"), 1);
}

TEST_F(ImageCache, FailuresAreRememberedByKind)
{
    struct Case
    {
        std::string path;
        bool permanent;
    };
    // 404, 410 and an HTML answer count as permanent and leave a marker; 503, an empty 204, 500
    // and a refused file: redirect count as transient and leave none.
    const Case cases[] = {
        { "/status/404/a", true },
        { "/status/410/a", true },
        { "/html/a", true },
        { "/status/503/a", false },
        { "/status/204/a", false },
        { "/status/500/a", false },
        { "/redirect-file/a", false },
    };
    for (const Case &c : cases) {
        const QString url = server.url(c.path);
        EXPECT_TRUE(await(service->image(url)).isNull()) << c.path;
        EXPECT_EQ(QFile::exists(markerPath(url)), c.permanent) << c.path;
        EXPECT_TRUE(service->isFailed(url)) << c.path;
        EXPECT_TRUE(await(service->image(url)).isNull()) << c.path;
        // Either kind of failure, while still recorded, answers the second call without a request.
        EXPECT_EQ(server.requests(c.path), 1) << c.path << ": a failed address is not asked for again";
    }
    EXPECT_FALSE(service->isFailed(server.url("/img/1x1/never-asked")));
}

TEST_F(ImageCache, PermanentFailuresLastThirtyDaysAcrossRestarts)
{
    const QString url = server.url("/status/404/gone");
    ASSERT_TRUE(await(service->image(url)).isNull());
    // The marker holds the failure time as decimal text, which must read back equal to the clock.
    const QByteArray marker = KestrovaTest::readFile(markerPath(url).toStdString()).c_str();
    EXPECT_EQ(marker.toDouble(), clock.load()) << marker.constData();
    const double failedAt = clock.load();

    // The boundary is inclusive: an age of exactly permanentFailureSeconds still counts as failed.
    clock = failedAt + ImageCacheService::permanentFailureSeconds; // exactly 30 days: still failed
    restart();
    EXPECT_TRUE(await(service->image(url)).isNull());
    EXPECT_EQ(server.requests("/status/404/gone"), 1);

    // One second past it the record expires: isFailed deletes the stale marker and the next load
    // asks the server again.
    clock = failedAt + ImageCacheService::permanentFailureSeconds + 1;
    restart();
    EXPECT_FALSE(service->isFailed(url));
    EXPECT_FALSE(QFile::exists(markerPath(url))) << "a stale marker is deleted";
    EXPECT_TRUE(await(service->image(url)).isNull());
    EXPECT_EQ(server.requests("/status/404/gone"), 2);
}

TEST_F(ImageCache, TransientFailuresLastFiveMinutesInTheProcess)
{
    const QString url = server.url("/status/503/busy");
    ASSERT_TRUE(await(service->image(url)).isNull());
    // 299 seconds later the transient record still holds, so no second request is made.
    clock = clock + 299;
    EXPECT_TRUE(await(service->image(url)).isNull());
    EXPECT_EQ(server.requests("/status/503/busy"), 1);

    // At 300 seconds it has expired, so a transient failure lasts strictly less than 300 seconds.
    clock = clock + 1; // 300 seconds after the failure
    EXPECT_FALSE(service->isFailed(url));
    EXPECT_TRUE(await(service->image(url)).isNull());
    EXPECT_EQ(server.requests("/status/503/busy"), 2);

    restart(); // not written down
    EXPECT_FALSE(service->isFailed(url));
}

TEST_F(ImageCache, AFileOnDiskWinsOverAFailureRecord)
{
    const QString url = server.url("/status/404/but-on-disk");
    // A permanent record is written first; the disk file still wins, and no request is made at
    // all.
    service->markFailed(url, true);
    KestrovaTest::writeFile(
        (service->diskCacheFolder() + "/" + ImageCacheService::cacheKey(url)).toStdString(), pngBytes(3, 3));
    EXPECT_EQ(await(service->image(url)).size(), QSize(3, 3));
    EXPECT_EQ(server.totalRequests(), 0);
}

TEST_F(ImageCache, MarkersThatAreNotAFiniteNumberReadAsAbsent)
{
    // Empty text, a trailing newline, a leading space, nan, inf, an overflowing exponent, trailing
    // garbage and non-numeric bytes must each read as no failure.
    const char *contents[] = { "", "1700000000\n", " 1700000000", "nan", "inf", "1e400", "17000x", "\xff\xfe" };
    int i = 0;
    for (const char *content : contents) {
        const QString url = server.url("/img/1x1/marker" + std::to_string(i++));
        KestrovaTest::writeFile(markerPath(url).toStdString(), content);
        EXPECT_FALSE(service->isFailed(url)) << '"' << content << '"';
        // An unreadable marker is ignored but not deleted.
        EXPECT_TRUE(QFile::exists(markerPath(url))) << "left alone";
    }
    const QString fresh = server.url("/img/1x1/fresh");
    // A marker equal to the clock has age zero and counts.
    KestrovaTest::writeFile(markerPath(fresh).toStdString(), "1700000000.25");
    EXPECT_TRUE(service->isFailed(fresh));
    const QString future = server.url("/img/1x1/future");
    // A marker later than the clock has a negative age and still counts as failed.
    KestrovaTest::writeFile(markerPath(future).toStdString(), "1800000000");
    EXPECT_TRUE(service->isFailed(future)) << "a marker from the future counts";
}

TEST_F(ImageCache, InvalidAddressesAreNeitherFetchedNorRecorded)
{
    // Plain text, non-http schemes, an address without host and a data: address.
    for (const QString &url :
        { QStringLiteral("not a url"), QStringLiteral("file:///etc/passwd"), QStringLiteral("ftp://127.0.0.1/x.png"),
            QStringLiteral("https://"), QStringLiteral("data:image/png;base64,AAAA") }) {
        EXPECT_TRUE(await(service->image(url)).isNull()) << url.toStdString();
        EXPECT_FALSE(service->isFailed(url)) << url.toStdString();
    }
    // All eight permits are free afterwards: no invalid address took one.
    EXPECT_EQ(service->fetchSemaphore().count(), 8);
}

TEST_F(ImageCache, HttpAddressesAreFetchedOverHttpsWithTheUserAgent)
{
    // The loopback server speaks only TLS: an image arrives only when the http
    // address was fetched as https on the same host, port and path.
    const QString https = server.url("/img/3x2/plain");
    QString http = https;
    // Replaces the first five characters, https, by http, keeping host, port and path.
    http.replace(0, 5, QStringLiteral("http"));
    ASSERT_TRUE(http.startsWith("http://"));
    EXPECT_EQ(await(service->image(http)).size(), QSize(3, 2));
    EXPECT_EQ(server.requests("/img/3x2/plain"), 1);
    EXPECT_EQ(server.userAgent("/img/3x2/plain"), "Kestrova/1.0");
    // The disk key comes from the http address asked for, not the https one fetched.
    EXPECT_TRUE(diskHas(http)) << "stored under the address asked for";
}

TEST_F(ImageCache, RedirectsNeverLeadToHttp)
{
    const std::string png = pngBytes(4, 4);
    // A plain-http server that would answer an image if any connection reached it.
    KestrovaTest::RawServer plain("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: "
        + std::to_string(png.size()) + "\r\nConnection: close\r\n\r\n" + png);
    const QString url = server.url("/redirect-to/a?to=" + plain.baseUrl() + "/a.png");
    EXPECT_TRUE(await(service->image(url)).isNull());
    EXPECT_EQ(server.requests("/redirect-to/a"), 1);
    EXPECT_EQ(plain.connections(), 0) << "nothing was fetched over http";
    EXPECT_TRUE(service->isFailed(url));
    // The refused redirect leaves the address failed in memory only.
    EXPECT_FALSE(QFile::exists(markerPath(url))) << "a refused redirect is a transient failure";
}

TEST_F(ImageCache, CatalogueSetPictureFallsBackToBrickLink)
{
    const QString url = server.url("/media/sets/6020-1.jpg");
    // The catalogue route answers 404, so the 20 x 10 picture comes from the fallback route on the
    // same server.
    EXPECT_EQ(await(service->image(url)).size(), QSize(20, 10));
    EXPECT_EQ(server.requests("/media/sets/6020-1.jpg"), 1);
    EXPECT_EQ(server.requests("/ItemImage/SN/0/6020-1.png"), 1);
    EXPECT_TRUE(diskHas(url)) << "stored under the address asked for";
    // The fallback address is not cached under its own key.
    EXPECT_FALSE(diskHas(server.url("/ItemImage/SN/0/6020-1.png")));

    // Same server and path under another host name: the service expects no fallback, so the load
    // fails.
    const QString elsewhere = server.otherHostUrl("/media/sets/6021-1.jpg");
    EXPECT_TRUE(await(service->image(elsewhere)).isNull());
    EXPECT_EQ(server.requests("/ItemImage/SN/0/6021-1.png"), 0) << "another host gets no fallback";
}

// A catalogue set picture whose own address cannot be reached at all (not only one that answers 404) is
// asked of the second source: a refused connection, and a server that does not speak TLS.
TEST_F(ImageCache, UnreachableSetPictureFallsBackToBrickLink)
{
    const KestrovaTest::RefusingPort refusing;
    const KestrovaTest::RawServer plain("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    // A port that refuses connections and a server that answers plain HTTP to a TLS client.
    const std::pair<const char *, int> cases[] = { { "refused", refusing.port() }, { "no TLS", plain.port() } };
    int round = 0;
    for (const auto &[what, port] : cases) {
        const QString catalogHost = QStringLiteral("127.0.0.1:%1").arg(port);
        // Each round gets its own folder and, from round, its own set name (6030-1, then 6031-1),
        // so cache files and request counts never carry across rounds.
        const auto local = std::make_unique<ImageCacheService>(ImageCacheService::Configuration {
            folder() + "/" + QString::number(round), {}, catalogHost, server.host() });
        const std::string name = "603" + std::to_string(round++) + "-1";
        const QString url = "https://" + catalogHost + QString::fromStdString("/media/sets/" + name + ".jpg");
        EXPECT_EQ(await(local->image(url)).size(), QSize(20, 10)) << what;
        EXPECT_EQ(server.requests("/ItemImage/SN/0/" + name + ".png"), 1) << what;
        EXPECT_TRUE(local->isFailed(url)) << what << ": the address itself counts as failed for a while";
        // The address stays failed, yet the second call still returns the picture kept under it.
        EXPECT_EQ(await(local->image(url)).size(), QSize(20, 10)) << what << ": the picture is kept under it";
    }
}

TEST_F(ImageCache, BrickLinkHostSettingIsCheckedAndNeverLogged)
{
    // Collects every line the service logs, debug lines included.
    static std::mutex logMutex;
    // Static so the captureless lambda, converted to the function pointer qInstallMessageHandler
    // takes, can reach them; the mutex guards lines logged from worker threads.
    static QStringList logged;
    QLoggingCategory::setFilterRules(QStringLiteral("com.kestrova.app.cache.debug=true"));
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &line) {
              std::lock_guard lock(logMutex);
              logged.append(line);
          });

    // A host carrying user and password, and a bracketed host with port, are expected to be
    // rejected, so no fallback is tried and the load fails; the plain host[:port] gets exactly one
    // fallback request.
    const std::pair<QString, int> cases[] = {
        { "user:secret@" + server.host(), 0 },
        { "[127.0.0.1]:" + QString::number(QUrl(server.url("/")).port()), 0 },
        { server.host(), 1 },
    };
    int round = 0;
    for (const auto &[brickLinkHost, fallbacks] : cases) {
        const auto local = std::make_unique<ImageCacheService>(ImageCacheService::Configuration {
            folder() + "/" + QString::number(round), {}, server.host(), brickLinkHost });
        const std::string name = "70" + std::to_string(round++) + "-1";
        const QString url = server.url("/media/sets/" + name + ".jpg");
        EXPECT_EQ(await(local->image(url)).isNull(), fallbacks == 0) << brickLinkHost.toStdString();
        EXPECT_EQ(server.requests("/ItemImage/SN/0/" + name + ".png"), fallbacks) << brickLinkHost.toStdString();
    }

    // The previous handler and filter rules are restored before the checks, so later tests log
    // normally.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    std::lock_guard lock(logMutex);
    EXPECT_FALSE(logged.isEmpty());
    EXPECT_TRUE(logged.filter("secret").isEmpty()) << logged.filter("secret").join('\n').toStdString();
    // Exactly one rejection line per rejected host, two in all, and the password never appears in
    // any line.
    EXPECT_EQ(logged.filter("images.bricklinkHost is not host[:port]").size(), 2);
}

TEST_F(ImageCache, FirstAvailableImageTriesTheListInOrder)
{
    // An empty list gives a null image.
    EXPECT_TRUE(await(service->firstAvailableImage({})).isNull());

    const QString primary = server.url("/status/404/primary");
    const QString second = server.url("/img/12x6/second");
    EXPECT_EQ(await(service->firstAvailableImage({ primary, second })).size(), QSize(12, 6));
    // The picture from the second address is stored under the first one.
    EXPECT_TRUE(diskHas(primary)) << "every candidate is cached under the first address";
    EXPECT_FALSE(diskHas(second));

    const QString failed = server.url("/img/1x1/failed-first");
    // A transient record on the first entry ends the search before the second is tried.
    service->markFailed(failed, false);
    EXPECT_TRUE(await(service->firstAvailableImage({ failed, server.url("/img/2x2/unused") })).isNull());
    EXPECT_EQ(server.requests("/img/2x2/unused"), 0) << "a failed first entry ends the search";
}

TEST_F(ImageCache, FirstAvailableImageMarksTheFirstEntryWhenAllFail)
{
    const QString first = server.url("/status/500/one");
    const QString second = server.url("/status/404/two");
    EXPECT_TRUE(await(service->firstAvailableImage({ first, second })).isNull());
    EXPECT_EQ(server.requests("/status/500/one"), 1);
    EXPECT_EQ(server.requests("/status/404/two"), 1);

    // After both failed, the first entry is recorded, so the next call stops there.
    EXPECT_TRUE(await(service->firstAvailableImage({ first, server.url("/img/2x2/late") })).isNull());
    EXPECT_EQ(server.requests("/img/2x2/late"), 0);
    // 300 seconds later that record has expired, so the list is tried again and the second entry
    // loads.
    clock = clock + 300;
    EXPECT_EQ(await(service->firstAvailableImage({ first, server.url("/img/2x2/late") })).size(), QSize(2, 2));
}

TEST_F(ImageCache, CancelledLoadsLeaveNoRecordAndGiveTheirPermitsBack)
{
    // Eight downloads hold every permit; a ninth caller waits for one.
    std::vector<QFuture<QImage>> holders;
    for (int i = 0; i < 8; ++i)
        holders.push_back(service->image(server.url("/gate/holder" + std::to_string(i))));
    // Eight gated downloads take every permit.
    ASSERT_TRUE(eventually([&] { return server.active() == 8; }));

    std::stop_source waitingCaller;
    const QString waitingUrl = server.url("/img/4x4/waiting");
    const QFuture<QImage> waiting = service->firstAvailableImage({ waitingUrl }, waitingCaller.get_token());
    // The ninth caller is confirmed to be queued on the semaphore before it is cancelled.
    ASSERT_TRUE(eventually([&] { return service->fetchSemaphore().waiting() == 1; }));
    waitingCaller.request_stop();
    server.openGate();
    EXPECT_TRUE(await(waiting).isNull());
    for (const auto &holder : holders)
        EXPECT_FALSE(await(holder).isNull());
    EXPECT_FALSE(service->isFailed(waitingUrl)) << "a cancelled call does not poison the address";
    // The cancelled caller never reached the server.
    EXPECT_EQ(server.requests("/img/4x4/waiting"), 0);
    // Every permit, the holders' included, comes back.
    EXPECT_TRUE(eventually([&] { return service->fetchSemaphore().count() == 8; }));
}

TEST_F(ImageCache, CancellingARunningLoadLeavesNoRecord)
{
    std::stop_source caller;
    const QString url = server.url("/gate/running");
    const QFuture<QImage> future = service->firstAvailableImage({ url }, caller.get_token());
    // The download is running and held at the gate when the stop is requested.
    ASSERT_TRUE(eventually([&] { return server.active() == 1; }));
    caller.request_stop();
    // The future resolves to null while the gate is still closed, so cancellation does not wait
    // for the server.
    EXPECT_TRUE(await(future).isNull());
    EXPECT_FALSE(service->isFailed(url));
    // Opened only afterwards, so the held handler can return and the permit come back.
    server.openGate();
    EXPECT_TRUE(eventually([&] { return service->fetchSemaphore().count() == 8; }));
}

TEST_F(ImageCache, ThumbnailsAreScaledStoredAndReadBack)
{
    const QString url = server.url("/img/400x100/wide");
    const QImage thumb = await(service->thumbnail(url));
    // 400 x 100 scales by 0.2 to 80 x 20, as in the thumbnail table.
    EXPECT_EQ(thumb.size(), QSize(80, 20));
    const QString file = service->thumbnailFolder() + "/" + ImageCacheService::cacheKey(url);
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(QImage(file, "PNG").size(), QSize(80, 20));
    // A freshly scaled thumbnail is charged a fixed cost, not its pixel bytes.
    EXPECT_EQ(service->thumbnailCache().totalCost(), ImageCacheService::scaledThumbnailCost);

    restart();
    EXPECT_EQ(await(service->thumbnail(url)).size(), QSize(80, 20));
    // After a restart it is read back from the PNG file and charged that file's size; the server
    // is not asked again.
    EXPECT_EQ(service->thumbnailCache().totalCost(), QFileInfo(file).size()) << "read back at the file's size";
    EXPECT_EQ(server.requests("/img/400x100/wide"), 1);

    // A failed download gives a null thumbnail.
    EXPECT_TRUE(await(service->thumbnail(server.url("/status/404/thumb"))).isNull());
}

TEST_F(ImageCache, ClearAllEmptiesOnlyItsOwnFoldersAndRecords)
{
    const QString stored = server.url("/img/5x5/stored");
    ASSERT_FALSE(await(service->thumbnail(stored)).isNull());
    const QString gone = server.url("/status/404/clear");
    ASSERT_TRUE(await(service->image(gone)).isNull());
    const QString busy = server.url("/status/503/clear");
    ASSERT_TRUE(await(service->image(busy)).isNull());
    // A file beside the cache folders in the application folder, which clearAll must leave
    // untouched.
    KestrovaTest::writeFile(dir.path() / "rebrickable.sqlite", "catalog");

    const QString running = server.url("/gate/during-clear");
    const QFuture<QImage> download = service->image(running);
    // A download is running when clearAll starts.
    ASSERT_TRUE(eventually([&] { return server.active() == 1; }));

    ASSERT_TRUE(finishes(service->clearAll()));
    for (const QString &folder :
        { service->diskCacheFolder(), service->negativeCacheFolder(), service->thumbnailFolder() }) {
        // The three folders are emptied but kept.
        EXPECT_TRUE(QDir(folder).exists()) << folder.toStdString();
        EXPECT_TRUE(QDir(folder).isEmpty()) << folder.toStdString();
    }
    EXPECT_EQ(KestrovaTest::readFile(dir.path() / "rebrickable.sqlite"), "catalog");
    EXPECT_EQ(service->memoryCache().count(), 0);
    EXPECT_EQ(service->thumbnailCache().count(), 0);
    // Both permanent and transient records are forgotten.
    EXPECT_FALSE(service->isFailed(gone));
    EXPECT_FALSE(service->isFailed(busy));

    server.openGate();
    EXPECT_FALSE(await(download).isNull());
    // The download that finishes after the clear writes into the recreated folder.
    EXPECT_TRUE(diskHas(running)) << "a download that ends afterwards writes into the new folder";
}

// The cache folders are the owner's only, like the store, whatever the umask; also after clearAll().
TEST_F(ImageCache, CacheFoldersAreTheOwnersOnly)
{
    // Under umask 022 folders would normally come out 0755; the service is expected to give 0700
    // anyway.
    const KestrovaTest::ScopedUmask mask(022);
    KestrovaTest::TempDir other;
    ImageCacheService::Configuration configuration;
    configuration.applicationFolder = QString::fromStdString(other.path().string());
    // A separate service over its own folder, apart from the fixture's.
    ImageCacheService fresh(configuration);
    const auto modes = [&] {
        std::vector<std::string> found;
        for (const QString &folder : { fresh.diskCacheFolder(), fresh.negativeCacheFolder(), fresh.thumbnailFolder() })
            found.push_back(KestrovaTest::modeOf(folder.toStdString()));
        return found;
    };
    const std::vector<std::string> ownerOnly(3, "0700");
    EXPECT_EQ(modes(), ownerOnly);
    ASSERT_TRUE(finishes(fresh.clearAll()));
    // clearAll recreates the folders with the same 0700 mode.
    EXPECT_EQ(modes(), ownerOnly);
}

TEST_F(ImageCache, DiskCacheSizeCountsOnlyTheFullImageFolder)
{
    auto size = [&] {
        const QFuture<qint64> future = service->diskCacheSize();
        EXPECT_TRUE(finishes(future));
        return future.result();
    };
    EXPECT_EQ(size(), 0);
    const std::filesystem::path disk = service->diskCacheFolder().toStdString();
    // 100 bytes at the top plus a 23-byte hidden file in a subfolder give 123: hidden files and
    // subfolders count.
    KestrovaTest::writeFile(disk / "a", std::string(100, 'x'));
    std::filesystem::create_directories(disk / "sub");
    KestrovaTest::writeFile(disk / "sub" / ".hidden", std::string(23, 'x'));
    // Thumbnail and marker files, 1000 bytes each, are not counted.
    KestrovaTest::writeFile(service->thumbnailFolder().toStdString() + "/t", std::string(1000, 'x'));
    KestrovaTest::writeFile(service->negativeCacheFolder().toStdString() + "/m", std::string(1000, 'x'));
    EXPECT_EQ(size(), 123);

    // With the folder itself gone the size is 0.
    std::filesystem::remove_all(disk);
    EXPECT_EQ(size(), 0);
}
