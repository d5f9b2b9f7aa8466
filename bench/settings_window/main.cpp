// settings_window_bench [--runs N]
//
// Over a profile of its own (temporary XDG folders), with the offscreen platform unless a display is set:
//   1. a catalog file of 200 MB ("rebrickable.sqlite" in the application's folder, with a build date) and an
//      image cache of 10,000 picture files of 10 KB each;
//   2. open: N times (default 10), the settings window made and shown, to its first paint (the general tab);
//   3. cache tab: N times, a window opened on the cache tab, to its first paint (the disk usage then reads
//      "Calculating..."), and on to the measured size arriving from the image cache's thread.
// Credentials come from an in-memory secret store; nothing reaches the network.
//
// Target: the window on screen in under 100 ms; the disk usage never measured on the GUI thread.

#include "Foundation/AppPaths.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/Settings.h"
#include "KestrovaApp.h"
#include "Models/CollectionModel.h"
#include "Services/Catalog/CatalogDatabaseService.h"
#include "Services/Catalog/RebrickableCatalog.h"
#include "Services/Collection/CatalogSyncService.h"
#include "Services/Images/ImageCacheService.h"
#include "Services/Keychain/KeychainService.h"
#include "Services/Keychain/SecretStore.h"
#include "Services/Pricing/PricingProviderRegistry.h"
#include "Services/Update/AppUpdateService.h"
#include "Store/Container.h"
#include "ViewModels/CacheSettingsViewModel.h"
#include "ViewModels/SettingsViewModel.h"
#include "Views/Settings/CacheSettingsTab.h"
#include "Views/Settings/SettingsWindow.h"

#include <KestrovaAPI/PricingProvider.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

using namespace Kestrova;

namespace {

// Decimal megabytes: writeFile writes this as 47 full 4 MiB chunks and then one last write of
// 2,867,712 bytes.
constexpr qint64 kCatalogBytes = 200LL * 1000 * 1000;
constexpr int kImageFiles = 10000;
constexpr int kImageBytes = 10 * 1000;

// Entries are keyed by account alone, because the service argument is ignored, so the same account
// under two services shares one entry; the mutex keeps every call on the map serialized.
class MemorySecretStore : public SecretStore
{
public:
    ReadResult read(const QString &, const QString &account) override
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_items.constFind(account);
        if (it == m_items.constEnd())
            return { statusNotFound, std::nullopt };
        return { statusSuccess, *it };
    }
    // A second write for the same account replaces the first, and a write always reports success.
    qint32 write(const QString &, const QString &account, const QByteArray &data) override
    {
        std::lock_guard lock(m_mutex);
        m_items.insert(account, data);
        return statusSuccess;
    }
    // QHash::remove gives the number of entries removed, so an unknown account reports not found.
    qint32 remove(const QString &, const QString &account) override
    {
        std::lock_guard lock(m_mutex);
        return m_items.remove(account) ? statusSuccess : statusNotFound;
    }

private:
    std::mutex m_mutex;
    QHash<QString, QByteArray> m_items;
};

// Counts the paints of one widget.
class PaintWatch : public QObject
{
public:
    int paints = 0;

protected:
    // Only counts; the base filter returns false, so the paint still reaches the widget.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Nanoseconds keep sub-millisecond resolution: 1,234,567 ns reads as 1.234567 ms.
double milliseconds(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// Checks the condition before each pass, so a condition already true returns at once; each pass
// handles events for at most about 5 ms, and after timeoutMs (60 s by default) it gives up with
// false.
bool spinUntil(const std::function<bool()> &done, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The copy is sorted, not the caller's vector; for an even count the upper middle is taken, so 10
// runs give the sixth smallest; runs is at least 1, so values is never empty.
void printFigures(const char *what, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const double median = values[values.size() / 2];
    std::printf("%-52s median %8.2f ms   min %8.2f ms   max %8.2f ms   (%zu runs)\n", what, median, values.front(),
        values.back(), values.size());
}

// One chunk of one repeated byte, at most 4 MiB, is written over and over, the last write cut to
// what is left: 10,000 bytes is a single write of 10,000.
bool writeFile(const QString &path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray chunk(int(std::min<qint64>(bytes, 4 * 1024 * 1024)), '\x5a');
    for (qint64 left = bytes; left > 0; left -= chunk.size())
        if (file.write(chunk.constData(), std::min<qint64>(left, chunk.size())) < 0)
            return false;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // A trailing --runs without a value is ignored, and a value that is not a number gives 0,
    // which is raised to 1.
    int runs = 10;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));

    QTemporaryDir profile;
    if (!profile.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    // The XDG variables are set before QApplication exists, so every settings, data and cache path
    // of the run resolves inside the temporary profile, which QTemporaryDir removes when main
    // returns.
    for (const char *name : { "data", "config", "cache" })
        QDir(profile.path()).mkpath(QString::fromLatin1(name));
    setenv("XDG_DATA_HOME", qPrintable(profile.filePath(QStringLiteral("data"))), 1);
    setenv("XDG_CONFIG_HOME", qPrintable(profile.filePath(QStringLiteral("config"))), 1);
    setenv("XDG_CACHE_HOME", qPrintable(profile.filePath(QStringLiteral("cache"))), 1);
    // The last argument 0 keeps a platform the caller already chose.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);

    QApplication app(argc, argv);
    KestrovaApp::installTranslations();

    // The data on disk.
    QElapsedTimer setup;
    setup.start();
    CatalogDatabaseService catalogDatabase(Settings::shared(), NotificationCenter::shared(),
        { [] { return RebrickableCatalog::shared(); }, &RebrickableCatalog::setShared });
    // The catalog file is placed where the catalog service looks for its database, so it reports
    // it as present with its size.
    const QString catalogFile = QDir(catalogDatabase.supportDirectory()).filePath(QStringLiteral("rebrickable.sqlite"));
    if (!writeFile(catalogFile, kCatalogBytes)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(catalogFile));
        return 1;
    }
    Settings::shared().setValue(SettingKeys::catalogLastBuildDate.name, QDateTime::currentDateTimeUtc());
    const QString imageRoot = profile.filePath(QStringLiteral("images"));
    // Both hosts point at the loopback address.
    ImageCacheService images({ imageRoot, {}, QStringLiteral("127.0.0.1:9"), QStringLiteral("127.0.0.1:9") });
    QDir().mkpath(images.diskCacheFolder());
    for (int i = 0; i < kImageFiles; ++i) {
        // Files are named by their index in hexadecimal, so file 255 is "ff".
        if (!writeFile(QDir(images.diskCacheFolder()).filePath(QString::number(i, 16)), kImageBytes)) {
            std::fprintf(stderr, "cannot write the image cache\n");
            return 1;
        }
    }
    // databaseFileSize is optional: an empty value prints "missing" and 0 bytes.
    std::printf("settings_window: catalog %s (%lld bytes), image cache %d files of %d bytes; set up in %.0f ms\n",
        qPrintable(catalogDatabase.databaseFileSize() ? QStringLiteral("present") : QStringLiteral("missing")),
        static_cast<long long>(catalogDatabase.databaseFileSize().value_or(0)), kImageFiles, kImageBytes,
        milliseconds(setup));

    auto container = Container::openInMemory(CollectionModel::model());
    if (!container) {
        std::fprintf(stderr, "no store\n");
        return 1;
    }
    // The catalog and pricing factories return null pointers.
    CatalogSyncService sync(
        **container, [] { return std::shared_ptr<RebrickableCatalog>(); },
        [](bool) { return std::shared_ptr<KestrovaAPI::PricingProvider>(); },
        [] { return Settings::shared().catalogHost(); });
    KeychainService keychain(std::make_unique<MemorySecretStore>());
    PricingProviderRegistry registry(
        keychain, [](const std::string &, const std::string &) { return std::string("127.0.0.1:9"); });
    AppUpdateService updater;
    // Every window of the run shares these services; each one is declared earlier in main, so it
    // outlives every window.
    const SettingsWindow::Services services { Settings::shared(), keychain, registry, catalogDatabase, images, sync,
        **container, updater, profile.path() };

    // One window first, so that fonts, styles and icons are loaded as in a running application.
    {
        SettingsWindow warm(services);
        // The window lives on the stack, so it must not also delete itself on close.
        warm.setAttribute(Qt::WA_DeleteOnClose, false);
        warm.show();
        QCoreApplication::processEvents();
    }

    std::vector<double> open;
    std::vector<double> openCache;
    std::vector<double> measured;
    std::vector<double> guiBlocked;
    for (int run = 0; run < runs; ++run) {
        {
            QElapsedTimer timer;
            timer.start();
            SettingsWindow window(services);
            window.setAttribute(Qt::WA_DeleteOnClose, false);
            PaintWatch watch;
            // The first paint of the tab widget counts as the window's first paint.
            window.tabs()->installEventFilter(&watch);
            window.show();
            if (!spinUntil([&] { return watch.paints > 0; })) {
                std::fprintf(stderr, "the window was never painted\n");
                return 1;
            }
            // The time covers construction, show and event handling up to that paint.
            open.push_back(milliseconds(timer));
        }
        {
            QElapsedTimer timer;
            timer.start();
            SettingsWindow window(services);
            window.setAttribute(Qt::WA_DeleteOnClose, false);
            // The tab is chosen before show, so the first paint is already of the cache tab.
            window.tabs()->setCurrentIndex(3);
            PaintWatch watch;
            window.tabs()->installEventFilter(&watch);
            window.show();
            QLabel *usage = window.cacheTab()->diskUsageLabel();
            if (!spinUntil([&] { return watch.paints > 0; }))
                return 1;
            openCache.push_back(milliseconds(timer));
            if (usage->text() != SettingsViewModel::calculatingText)
                std::printf("note: the size was there before the first paint\n");
            // The longest the GUI thread went without handling events while the size was measured.
            double longestGap = 0;
            QElapsedTimer gap;
            gap.start();
            if (!spinUntil([&] {
                    longestGap = std::max(longestGap, milliseconds(gap));
                    gap.restart();
                    return usage->text() != SettingsViewModel::calculatingText;
                }))
                return 1;
            // Measured from the start of construction, not from the first paint.
            measured.push_back(milliseconds(timer));
            guiBlocked.push_back(longestGap);
        }
    }
    // result() waits for the size measurement to finish before it is formatted.
    std::printf(
        "disk usage shown: %s\n", qPrintable(CacheSettingsViewModel::sizeText(images.diskCacheSize().result())));
    printFigures("open to first paint (general tab)", open);
    printFigures("open on the cache tab to first paint", openCache);
    printFigures("open on the cache tab to the disk usage shown", measured);
    printFigures("longest GUI-thread pause while measuring", guiBlocked);
    // printFigures sorted only its copies, so the medians are taken again here, at the same index.
    std::sort(open.begin(), open.end());
    std::sort(openCache.begin(), openCache.end());
    // Met only when both the general-tab median and the cache-tab median are under 100 ms.
    std::printf("target: under 100 ms to open: %s (median %.2f ms, cache tab median %.2f ms)\n",
        open[open.size() / 2] < 100 && openCache[openCache.size() / 2] < 100 ? "met" : "NOT met", open[open.size() / 2],
        openCache[openCache.size() / 2]);
    // Stops the image cache while the application object still exists.
    images.shutdown();
    return 0;
}
