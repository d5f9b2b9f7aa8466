// bulk_prices_bench
//
// Refreshes all prices of a fresh collection store holding 1,000 owned sets (one copy each, no guides)
// through CatalogSyncService::refreshAllPricesAndWait with the RapidAPI adapter as the provider, against a
// loopback TLS server whose one route serves a 20,000-row price table (every owned set has a row with a
// new and a used price, so 2,000 guides are saved). The server counts the table requests.
//
// Prints the table's size, the time of its download and decode alone (first, on an adapter of its own),
// the time one small write plus fsync takes in the store's folder (each save of the store waits for one),
// the table requests, the guides saved and the wall time from the call to its return (the last guide
// saved). A second refresh on the same adapter, after every guide was made stale, shows the store's part
// without the download. Target: exactly one table request and under 2 seconds.

#include <Foundation/Settings.h>
#include <Models/BrickSet.h>
#include <Models/CachedPriceGuide.h>
#include <Models/CatalogSet.h>
#include <Models/CollectionModel.h>
#include <Services/Collection/CatalogSyncService.h>
#include <Store/Container.h>
#include <Store/Context.h>

#include <KestrovaAPI/RapidAPIAdapter.h>

#include "TestSupport.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QUuid>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>

using namespace Kestrova;

namespace {

constexpr int kTableRows = 20000;
constexpr int kOwnedSets = 1000;

std::string setNumber(int i)
{
    return std::to_string(10000 + i) + "-1";
}

// The service's table: one row per set, with prices like "123.45"; some sets that nobody owns have "none"
// as their used price.
std::string priceTable()
{
    std::string out = "[";
    for (int i = 0; i < kTableRows; ++i) {
        if (i)
            out += ',';
        const std::string price = std::to_string(10 + i % 900) + "." + std::to_string(10 + i % 90);
        out += R"({"set_number":")" + setNumber(i) + R"(","set_name":"Benchmark set )" + std::to_string(i)
            + R"(","set_year":)" + std::to_string(1980 + i % 45) + R"(,"price_new":")" + price + R"(","sold_sets_new":)"
            + std::to_string(i % 50) + R"(,"price_used":")"
            + (i % (kTableRows / kOwnedSets) != 0 && i % 7 == 0 ? std::string("none") : price)
            + R"(","sold_sets_used":)" + std::to_string(i % 30) + "}";
    }
    return out + "]";
}

// Owned sets spread over the table: every 20th row.
bool storeOwnedSets(Container &container)
{
    auto context = container.newBackgroundContext();
    for (int i = 0; i < kOwnedSets; ++i) {
        auto *set = context->insert<CatalogSet>();
        set->setSetNumber(QString::fromStdString(setNumber(i * (kTableRows / kOwnedSets))));
        auto *copy = context->insert<BrickSet>();
        copy->setId(QUuid::createUuid());
        copy->setDateAdded(QDateTime::currentDateTimeUtc());
        copy->setCatalogSet(set);
    }
    return context->save().has_value();
}

int storedGuides(Container &container)
{
    auto context = container.newBackgroundContext();
    const auto n = context->count(CachedPriceGuide::fetchRequest());
    return n ? *n : -1;
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Milliseconds one small write plus fsync takes in `dir`: the floor of each durable store commit there.
double fsyncMs(const std::filesystem::path &dir)
{
    const std::string path = (dir / "fsync-probe").string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return -1;
    const std::string block(4096, 'x');
    constexpr int rounds = 50;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i) {
        if (::write(fd, block.data(), block.size()) < 0 || ::fsync(fd) != 0)
            break;
    }
    const double ms = msSince(timer) / rounds;
    ::close(fd);
    std::filesystem::remove(path);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("com.kestrova.app.sync.info=false"));

    const std::string body = priceTable();
    KestrovaTest::TlsServer server;
    std::atomic<int> tableRequests = 0;
    server.server().Get("/", [&](const httplib::Request &, httplib::Response &res) {
        ++tableRequests;
        res.set_content(body, "application/json");
    });
    server.start();
    const std::string host = server.host();
    const auto loadKey = [](const std::string &)
        -> KestrovaCore::Expected<std::optional<std::string>, KestrovaAPI::CredentialLoadError> {
        return std::optional<std::string>("bench-key");
    };

    // The download and decode alone, on an adapter of its own.
    KestrovaAPI::RapidAPIAdapter probe(loadKey, [&] { return host; });
    QElapsedTimer probeTimer;
    probeTimer.start();
    const auto probed = probe.fetchPrices(setNumber(0));
    const double downloadMs = msSince(probeTimer);
    if (!probed) {
        std::fprintf(
            stderr, "bulk_prices: the table download failed: %s\n", KestrovaAPI::describe(probed.error()).c_str());
        return 1;
    }
    tableRequests = 0;

    KestrovaTest::TempDir dir;
    auto container
        = Container::open(CollectionModel::model(), QString::fromStdString(dir.file("Kestrova.sqlite").string()));
    if (!container || !storeOwnedSets(**container)) {
        std::fprintf(stderr, "bulk_prices: cannot make the collection store\n");
        return 1;
    }
    auto adapter = std::make_shared<KestrovaAPI::RapidAPIAdapter>(loadKey, [&] { return host; });
    CatalogSyncService service(
        **container, [] { return nullptr; }, [&](bool) { return adapter; },
        [] { return SettingKeys::catalogHost.defaultValue; });

    QElapsedTimer timer;
    timer.start();
    service.refreshAllPricesAndWait();
    const double refreshMs = msSince(timer);
    const int guides = storedGuides(**container);
    const int requests = tableRequests;

    // Again with a fresh table held, after making every guide stale: no download.
    {
        auto context = (*container)->newBackgroundContext();
        const auto all = context->fetch<CachedPriceGuide>(CachedPriceGuide::fetchRequest());
        if (all)
            for (CachedPriceGuide *guide : *all)
                guide->setLastFetchDate(QDateTime::currentDateTimeUtc().addDays(-8));
        (void)context->save();
    }
    timer.restart();
    service.refreshAllPricesAndWait();
    const double againMs = msSince(timer);

    std::printf("price table: %d rows, %.2f MB; download and decode alone: %.1f ms\n", kTableRows,
        double(body.size()) / 1e6, downloadMs);
    std::printf("store: one save per set (the store syncs each commit to disk); write+fsync here: %.2f ms\n",
        fsyncMs(dir.path()));
    std::printf("refresh of %d owned sets: %d table request(s), %d guides saved, %.1f ms from the call to the last "
                "guide saved (%.2f ms per set)\n",
        kOwnedSets, requests, guides, refreshMs, refreshMs / kOwnedSets);
    std::printf(
        "second refresh with the table held: %d table request(s) in all, %.1f ms\n", int(tableRequests), againMs);
    std::printf("target: one table request and under 2000 ms: %s\n",
        requests == 1 && refreshMs < 2000 && guides == 2 * kOwnedSets ? "met" : "missed");
    return 0;
}
