// Image cache benchmark: 200 callers ask for 50 image addresses at once against
// a loopback TLS server that answers each request after a fixed delay. With
// shared downloads and 8 at a time, the ideal is ceil(50 / 8) delays. Then the
// latency of a memory hit, through the cache itself and through image().
//
// Usage: image_cache_bench [delay-ms (200)] [callers (200)] [addresses (50)]
#include "Services/Images/ImageCacheService.h"

#include "TestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>

#include <curl/curl.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <sys/socket.h>

using Kestrova::ImageCacheService;
using Clock = std::chrono::steady_clock;

namespace {

std::string pngBytes()
{
    QImage image(64, 48, QImage::Format_ARGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

double microseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

struct Latency
{
    double mean;
    double p99;
    double max;
};

template <typename Probe> Latency measure(int rounds, Probe probe)
{
    std::vector<double> samples;
    samples.reserve(rounds);
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        probe(i);
        samples.push_back(microseconds(Clock::now() - start));
    }
    std::sort(samples.begin(), samples.end());
    double total = 0;
    for (double s : samples)
        total += s;
    return { total / rounds, samples[std::size_t(rounds * 0.99)], samples.back() };
}

} // namespace

int main(int argc, char **argv)
{
    const int delayMs = argc > 1 ? std::atoi(argv[1]) : 200;
    const int callers = argc > 2 ? std::atoi(argv[2]) : 200;
    const int addresses = argc > 3 ? std::atoi(argv[3]) : 50;
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    QCoreApplication app(argc, argv);

    const std::string png = pngBytes();
    std::atomic<int> served { 0 };
    KestrovaTest::TlsServer server;
    server.server().new_task_queue = [] { return new httplib::ThreadPool(64); };
    server.server().set_tcp_nodelay(true); // as real image servers do; else each answer waits for a delayed ACK
    // cpp-httplib listens with a backlog of 5: eight connections opened at once
    // overflow it and the kernel drops SYNs, which costs a 1 s retransmission.
    // The listening socket is kept here and given a real server's backlog.
    int listening = -1;
    server.server().set_socket_options([&listening](socket_t socket) {
        const int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listening = socket;
    });
    server.server().Get(R"(/bench/(\d+)\.png)", [&](const httplib::Request &, httplib::Response &res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ++served;
        res.set_content(png, "image/png");
    });
    server.start();
    if (listening >= 0)
        ::listen(listening, 128);

    KestrovaTest::TempDir folder;
    auto service = std::make_unique<ImageCacheService>(ImageCacheService::Configuration {
        QString::fromStdString(folder.path().string()), {}, QString::fromStdString(server.host()), {} });
    std::vector<QString> urls;
    for (int i = 0; i < addresses; ++i)
        urls.push_back(QString::fromStdString(server.baseUrl() + "/bench/" + std::to_string(i) + ".png"));

    // 8 threads share the callers, each asking in turn; every caller waits for its image.
    constexpr int callerThreads = 8;
    std::atomic<int> loaded { 0 };
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < callerThreads; ++t)
        threads.emplace_back([&, t] {
            std::vector<QFuture<QImage>> futures;
            for (int c = t; c < callers; c += callerThreads)
                futures.push_back(service->image(urls[c % addresses]));
            for (auto &future : futures) {
                future.waitForFinished();
                if (!future.result().isNull())
                    ++loaded;
            }
        });
    for (auto &thread : threads)
        thread.join();
    const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const int waves = (addresses + ImageCacheService::downloadLimit - 1) / ImageCacheService::downloadLimit;
    const double ideal = double(waves) * delayMs;

    std::printf("image_cache: %d callers over %d addresses, %d ms per request, %d downloads at once\n", callers,
        addresses, delayMs, ImageCacheService::downloadLimit);
    std::printf("  images loaded        %d of %d\n", loaded.load(), callers);
    std::printf("  requests served      %d (addresses: %d)\n", served.load(), addresses);
    std::printf("  wall time            %.1f ms\n", wall);
    std::printf("  ideal                %.1f ms (%d waves of %d ms)\n", ideal, waves, delayMs);
    std::printf("  ratio                %.3f (target <= 1.2)\n", wall / ideal);

    constexpr int rounds = 200000;
    const Latency direct = measure(rounds, [&](int i) {
        const auto hit = service->memoryCache().object(ImageCacheService::cacheKey(urls[i % addresses]));
        if (!hit)
            std::abort();
    });
    const Latency throughImage = measure(rounds, [&](int i) {
        const QFuture<QImage> future = service->image(urls[i % addresses]);
        if (!future.isFinished() || future.result().isNull())
            std::abort();
    });
    std::printf("memory hits (%d rounds; target < 50 us)\n", rounds);
    std::printf("  key + memoryCache    mean %.2f us, p99 %.2f us, max %.1f us\n", direct.mean, direct.p99, direct.max);
    std::printf("  image() ready future mean %.2f us, p99 %.2f us, max %.1f us\n", throughImage.mean, throughImage.p99,
        throughImage.max);

    service.reset();
    server.stop();
    curl_global_cleanup();
    return 0;
}
