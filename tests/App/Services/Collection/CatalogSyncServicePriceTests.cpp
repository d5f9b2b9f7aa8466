// Fetching prices and storing them as price guides; "refresh all prices".

#include "SyncTestSupport.h"

#include <KestrovaAPI/HTTPError.h>
#include <KestrovaAPI/RapidAPIAdapter.h>

#include <httplib.h>

#include <QTimeZone>

#include <algorithm>
#include <condition_variable>
#include <thread>

using namespace Kestrova;
using namespace KestrovaTest;
using KestrovaAPI::PriceResult;
using KestrovaAPI::PricingProviderInfo;
using KestrovaCore::Decimal;
using KestrovaCore::PricingCondition;

namespace {

using SyncServicePriceTest = SyncFixture;

// Tests the pricing side of the catalog sync service: price syncs for one set that replace a
// provider's stored guides, storing of price results on a set, and a refresh of every stale owned
// set through either per-set fetches or one bulk fetch. The fixture's scripted provider shapes
// each fetch through its answer and bulkAnswer callbacks and records the numbers it was asked for.
// storeGuide seeds guides and guidesOf reads them back as "provider:condition" strings. Each test
// checks the store, the sync log, the returned error text, or the report handed to a context
// object by the asynchronous forms, and several use threads and stop tokens to test overlap and
// cancellation.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// The order in which a refresh asks for set numbers is not fixed, so numbers are sorted before
// they are compared with staleNumbers.
std::vector<std::string> sortedNumbers(std::vector<std::string> numbers)
{
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// A price sync replaces the guides of the provider that answered (brickeconomy here) and any
// guides stored without a provider, and leaves guides from other providers alone.
TEST_F(SyncServicePriceTest, replacesTheProvidersGuidesAndThoseWithoutProvider)
{
    const ObjectID id = syncOrFail(QStringLiteral("60246-1"));
    storeGuide(id, QStringLiteral("brickeconomy"), 1);
    storeGuide(id, QStringLiteral("brickeconomy"), 2, "used");
    storeGuide(id, std::nullopt, 3);
    storeGuide(id, QStringLiteral("rapidapi"), 4);

    // The fetch yields a new guide at 120 and a used guide at 80, which replace the two
    // brickeconomy guides seeded above.
    provider->answer = [](const std::string &number, std::stop_token) {
        return std::vector<PriceResult> { priceResult(number, PricingCondition::new_, "120"),
            priceResult(number, PricingCondition::used, "80") };
    };
    SyncLog log;
    // A returned nullopt means the sync succeeded.
    EXPECT_EQ(service->syncPricesAndWait(QStringLiteral("60246-1"), id), std::nullopt);

    EXPECT_EQ(provider->asked(), std::vector<std::string> { "60246-1" });
    // A single-set sync looks up its provider without asking for a bulk one.
    EXPECT_FALSE(lastPreferBulk);
    // The provider-less guide is gone, the rapidapi guide survives, and the brickeconomy pair now
    // holds the fetched values.
    EXPECT_EQ(guidesOf(id), sorted({ "brickeconomy:new", "brickeconomy:used", "rapidapi:new" }));
    EXPECT_TRUE(log.contains(QStringLiteral("Synced 2 price guides for 60246-1 via brickeconomy")));

    auto context = reader();
    auto *set = context->existingObject<CatalogSet>(id);
    ASSERT_TRUE(set->newPriceGuide());
    EXPECT_EQ(set->newPriceGuide()->avgPrice(), Decimal::parse("120"));
    EXPECT_EQ(set->usedAveragePrice(), Decimal::parse("80"));
}

// No answer is scripted here, so the fetch yields no results, and that empty result still clears
// the provider's guides and the provider-less one.
TEST_F(SyncServicePriceTest, anEmptyAnswerRemovesTheProvidersGuides)
{
    const ObjectID id = syncOrFail(QStringLiteral("60246-1"));
    storeGuide(id, QStringLiteral("brickeconomy"), 1);
    storeGuide(id, std::nullopt, 1);
    storeGuide(id, QStringLiteral("rapidapi"), 1);
    SyncLog log;
    service->syncPricesAndWait(QStringLiteral("60246-1"), id);
    EXPECT_EQ(guidesOf(id), QStringList { "rapidapi:new" });
    EXPECT_TRUE(log.contains(QStringLiteral("Synced 0 price guides for 60246-1 via brickeconomy")));
}

TEST_F(SyncServicePriceTest, aFailedFetchKeepsTheGuides)
{
    const ObjectID id = syncOrFail(QStringLiteral("60246-1"));
    storeGuide(id, QStringLiteral("brickeconomy"), 10);
    provider->answer = [](const std::string &, std::stop_token) -> KestrovaAPI::PricingProvider::FetchResult {
        // The fetch fails with HTTP 503, so no guides may be removed and the error text must reach
        // the caller.
        return KestrovaCore::unexpected(KestrovaAPI::PricingError(KestrovaAPI::HTTPError::httpError(503, {})));
    };
    SyncLog log;
    const CatalogSyncService::PriceError error = service->syncPricesAndWait(QStringLiteral("60246-1"), id);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->contains(QStringLiteral("HTTP error 503"))) << qPrintable(*error);
    EXPECT_EQ(guidesOf(id), QStringList { "brickeconomy:new" });
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to sync prices for 60246-1: ")));
}

TEST_F(SyncServicePriceTest, aFailedSaveKeepsTheOldGuides)
{
    const ObjectID id = syncOrFail(QStringLiteral("60246-1"));
    storeGuide(id, QStringLiteral("brickeconomy"), 10);
    // The trigger aborts every insert of a price guide. Because the old guide is still there
    // afterwards, the removal of old guides and the insert of new ones must be undone together.
    execOnStore(
        R"(CREATE TRIGGER refuse BEFORE INSERT ON "CachedPriceGuide" BEGIN SELECT RAISE(ABORT, 'refused'); END;)");
    provider->answer
        = [](const std::string &number, std::stop_token) { return std::vector<PriceResult> { priceResult(number) }; };
    SyncLog log;
    const CatalogSyncService::PriceError error = service->syncPricesAndWait(QStringLiteral("60246-1"), id);
    ASSERT_TRUE(error) << "a refused save is a failure of the sync";
    EXPECT_TRUE(error->contains(QStringLiteral("refused"))) << qPrintable(*error);
    EXPECT_EQ(guidesOf(id), QStringList { "brickeconomy:new" });
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to persist price results: ")));
}

// storeOwnedSet is used here, and the provider is set to null before any sync, so the provider
// lookup finds nothing.
TEST_F(SyncServicePriceTest, withoutProviderNothingIsFetchedOrChanged)
{
    const ObjectID id = storeOwnedSet(QStringLiteral("60246-1"));
    storeGuide(id, QStringLiteral("brickeconomy"), 30);
    provider = nullptr;
    SyncLog log;
    const QString noProvider = QStringLiteral("No pricing provider with valid credentials configured");
    EXPECT_EQ(service->syncPricesAndWait(QStringLiteral("60246-1"), id), noProvider);
    EXPECT_EQ(service->refreshAllPricesAndWait(), noProvider);
    // Each of the two calls logs the no-provider message once.
    EXPECT_EQ(log.lines().filter(noProvider).size(), 2);
    EXPECT_EQ(guidesOf(id), QStringList { "brickeconomy:new" });
    EXPECT_TRUE(lastPreferBulk); // the refresh of all prices asks for a bulk provider first

    // The asynchronous forms hand the failure to their caller on the GUI thread.
    QObject context;
    std::optional<CatalogSyncService::RefreshReport> refreshed;
    std::optional<CatalogSyncService::PriceError> synced;
    QList<std::pair<int, int>> steps;
    // The asynchronous refresh takes a completion callback and a progress callback that receives
    // (done, total) pairs.
    service->refreshAllPrices(
        &context, [&](const CatalogSyncService::RefreshReport &report) { refreshed = report; },
        [&](int done, int total) {
            steps.append({ done, total });
        });
    service->syncPrices(
        QStringLiteral("60246-1"), id, &context, [&](const CatalogSyncService::PriceError &error) { synced = error; });
    ASSERT_TRUE(waitUntil([&] { return refreshed && synced; }));
    // The report holds the no-provider message in both of its text fields.
    EXPECT_EQ(*refreshed, (CatalogSyncService::RefreshReport { 1, 0, 1, noProvider, noProvider, false }));
    EXPECT_EQ(steps, (QList<std::pair<int, int>> { { 0, 1 } })) << "the step before the provider was asked";
    EXPECT_EQ(*synced, noProvider);
}

TEST_F(SyncServicePriceTest, retailPriceAndRetirementDateAreWrittenOnlyWhileAbsent)
{
    const ObjectID id = syncOrFail(QStringLiteral("60246-1"));

    PriceResult priceOnly = priceResult("60246-1");
    // A retail price without a currency is not stored.
    priceOnly.retailPrice = Decimal::parse("99.99"); // no currency: writes nothing
    priceOnly.retiredDate = "31/12/2021"; // not year-month-day: writes nothing
    // Only this result carries a full retail price with a currency and an ISO date, so it sets
    // both fields. The result after it comes too late, because both fields are only written while
    // they are still empty.
    PriceResult full = priceResult("60246-1", PricingCondition::used);
    full.retailPrice = Decimal::parse("149.99");
    full.retailPriceCurrency = "EUR";
    full.retiredDate = "2021-12-31";
    PriceResult later = full;
    later.retailPrice = Decimal::parse("1");
    later.retailPriceCurrency = "USD";
    later.retiredDate = "2022-06-30";
    // All three results are stored in one call and in this order, so the test shows that the first
    // usable result wins within a single call.
    service->persistPriceResults({ priceOnly, full, later }, "brickeconomy", id);

    auto check = [&] {
        auto context = reader();
        auto *set = context->existingObject<CatalogSet>(id);
        EXPECT_EQ(set->retailPrice(), Decimal::parse("149.99"));
        EXPECT_EQ(set->retailPriceCurrency(), QStringLiteral("EUR"));
        // The retirement date is stored as the start of that day in local time. Comparing
        // milliseconds avoids time-zone differences in how QDateTime compares.
        const QDateTime expected = QDate(2021, 12, 31).startOfDay(Qt::LocalTime);
        ASSERT_TRUE(set->dateLastAvailable().has_value());
        EXPECT_EQ(set->dateLastAvailable()->toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
    };
    check();
    // A later sync never replaces them.
    service->persistPriceResults({ later }, "brickeconomy", id);
    check();
}

TEST_F(SyncServicePriceTest, resultsForADeletedSetAreDropped)
{
    const ObjectID id = syncOrFail(QStringLiteral("60246-1"));
    {
        auto context = reader();
        context->deleteObject(context->existingObject<CatalogSet>(id));
        ASSERT_TRUE(context->save().has_value());
    }
    // The id now points to a deleted set, so the results must be dropped and no guide rows
    // created.
    service->persistPriceResults({ priceResult("60246-1") }, "brickeconomy", id);
    EXPECT_EQ(rowCount<CachedPriceGuide>(), 0);
}

// Two price syncs of one set whose fetches return at the same moment store one set of guides.
TEST_F(SyncServicePriceTest, overlappingPriceSyncsDoNotDoubleTheGuides)
{
    const ObjectID id = syncOrFail(QStringLiteral("60246-1"));
    std::mutex mutex;
    std::condition_variable arrived;
    int waiting = 0;
    // Each fetch counts itself and then waits, for at most 20 seconds, until both fetches have
    // arrived. Both syncs therefore get their results at the same moment, before either stores
    // anything.
    provider->answer = [&](const std::string &number, std::stop_token) {
        std::unique_lock lock(mutex);
        ++waiting;
        arrived.notify_all();
        arrived.wait_for(lock, std::chrono::seconds(20), [&] { return waiting >= 2; });
        return std::vector<PriceResult> { priceResult(number), priceResult(number, PricingCondition::used) };
    };
    // The second sync runs on its own thread so the two syncs overlap.
    std::thread other([&] { service->syncPricesAndWait(QStringLiteral("60246-1"), id); });
    service->syncPricesAndWait(QStringLiteral("60246-1"), id);
    other.join();
    // Exactly one new guide and one used guide remain, not two of each.
    EXPECT_EQ(guidesOf(id), sorted({ "brickeconomy:new", "brickeconomy:used" }));
}

// Owned sets: fresh guides, one old guide, one undated guide, no guides, only a trashed copy; and a set
// without copies.
class RefreshAllPricesTest : public SyncFixture
{
protected:
    // With these values, guides marked 6.5 or 6.9 count as fresh, while a guide marked 8, a guide
    // with no value, or no guide at all make a set stale.
    void SetUp() override
    {
        SyncFixture::SetUp();
        fresh = storeOwnedSet(QStringLiteral("1-1"));
        storeGuide(fresh, QStringLiteral("brickeconomy"), 1);
        storeGuide(fresh, QStringLiteral("rapidapi"), 6.5);
        old = storeOwnedSet(QStringLiteral("2-1"));
        storeGuide(old, QStringLiteral("brickeconomy"), 1);
        storeGuide(old, QStringLiteral("rapidapi"), 8);
        undated = storeOwnedSet(QStringLiteral("3-1"));
        storeGuide(undated, QStringLiteral("brickeconomy"), std::nullopt);
        bare = storeOwnedSet(QStringLiteral("4-1"));
        // The true argument marks this set's only copy as trashed, yet its number is still in
        // staleNumbers.
        trashed = storeOwnedSet(QStringLiteral("5-1"), true);
        auto context = reader();
        // Set 6-1 is a catalog set with no copies at all, so no refresh considers it.
        context->insert<CatalogSet>()->setSetNumber(QStringLiteral("6-1"));
        ASSERT_TRUE(context->save().has_value());
    }

    // These are the sets a refresh must ask for: 1-1 is fresh and 6-1 is not owned.
    const std::vector<std::string> staleNumbers { "2-1", "3-1", "4-1", "5-1" };
    ObjectID fresh, old, undated, bare, trashed;
};

TEST_F(RefreshAllPricesTest, fetchesOneSetAfterTheOtherForStaleOwnedSets)
{
    provider->answer
        = [](const std::string &number, std::stop_token) { return std::vector<PriceResult> { priceResult(number) }; };
    service->refreshAllPricesAndWait();
    EXPECT_EQ(sortedNumbers(provider->asked()), staleNumbers);
    EXPECT_EQ(guidesOf(bare), QStringList { "brickeconomy:new" });
    EXPECT_EQ(guidesOf(trashed), QStringList { "brickeconomy:new" });
    EXPECT_EQ(guidesOf(old), sorted({ "brickeconomy:new", "rapidapi:new" }));
    // Expected rows: 1-1 keeps 2, 2-1 gets a new brickeconomy guide next to its kept rapidapi
    // guide (2), and 3-1, 4-1 and 5-1 have 1 each, which makes 7.
    EXPECT_EQ(rowCount<CachedPriceGuide>(), 2 + 2 + 1 + 1 + 1);
}

TEST_F(RefreshAllPricesTest, aBulkProviderIsAskedOnceAndUnaskedNumbersAreIgnored)
{
    // A provider built as rapidAPI answers through bulkAnswer, which receives the whole list of
    // numbers at once.
    provider = std::make_shared<ScriptedProvider>(PricingProviderInfo::rapidAPI());
    provider->bulkAnswer = [](const std::vector<std::string> &) {
        // The answer ignores what was asked: it adds 1-1, which is fresh and was not asked for,
        // and 99-1, which is unknown, and it leaves out 3-1 and 5-1.
        return std::vector<PriceResult> { priceResult("2-1", PricingCondition::new_, "10", "rapidapi"),
            priceResult("2-1", PricingCondition::used, "8", "rapidapi"),
            priceResult("4-1", PricingCondition::new_, "20", "rapidapi"),
            priceResult("1-1", PricingCondition::new_, "30", "rapidapi"),
            priceResult("99-1", PricingCondition::new_, "40", "rapidapi") };
    };
    service->refreshAllPricesAndWait();
    ASSERT_EQ(provider->bulkAsked().size(), 1u);
    EXPECT_EQ(sortedNumbers(provider->bulkAsked().front()), staleNumbers);
    EXPECT_TRUE(provider->asked().empty());
    // 2-1's old rapidapi guide is replaced by the new and used pair, and its brickeconomy guide
    // stays.
    EXPECT_EQ(guidesOf(old), sorted({ "brickeconomy:new", "rapidapi:new", "rapidapi:used" }));
    EXPECT_EQ(guidesOf(bare), QStringList { "rapidapi:new" });
    EXPECT_EQ(guidesOf(fresh), sorted({ "brickeconomy:new", "rapidapi:new" })); // not asked: untouched
    EXPECT_EQ(guidesOf(trashed), QStringList()); // no result: left as it was
    EXPECT_EQ(guidesOf(undated), QStringList { "brickeconomy:new" });
}

TEST_F(RefreshAllPricesTest, aFailedBulkFetchUpdatesNothing)
{
    provider = std::make_shared<ScriptedProvider>(PricingProviderInfo::rapidAPI());
    provider->bulkAnswer = [](const std::vector<std::string> &) -> KestrovaAPI::PricingProvider::FetchResult {
        // The single bulk fetch fails, so no set may change, including sets that have no guides.
        return KestrovaCore::unexpected(KestrovaAPI::PricingError(KestrovaAPI::HTTPError::httpError(500, {})));
    };
    SyncLog log;
    const CatalogSyncService::PriceError error = service->refreshAllPricesAndWait();
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->contains(QStringLiteral("HTTP error 500"))) << qPrintable(*error);
    EXPECT_TRUE(log.contains(QStringLiteral("Bulk price refresh failed: ")));
    EXPECT_EQ(guidesOf(bare), QStringList());
    EXPECT_EQ(guidesOf(old), sorted({ "brickeconomy:new", "rapidapi:new" }));
}

TEST_F(SyncServicePriceTest, setsWithOnlyFreshGuidesAskNoProvider)
{
    const ObjectID id = storeOwnedSet(QStringLiteral("1-1"));
    storeGuide(id, QStringLiteral("brickeconomy"), 6.9);
    service->refreshAllPricesAndWait();
    // When no set is stale, the service does not even look up a provider.
    EXPECT_EQ(providerLookups, 0);
    EXPECT_TRUE(provider->asked().empty());
}

// A refresh waiting on its provider (as a rate limiter does) ends when the service is cancelled, and stores
// nothing; the application does this when it quits.
TEST_F(RefreshAllPricesTest, cancelAllEndsAWaitingRefresh)
{
    std::atomic<bool> waiting { false };
    std::atomic<bool> sawStop { false };
    // The fetch blocks until a stop is requested or 60 seconds pass, in the way a rate limiter
    // might hold it, and then reports a cancelled transport error.
    provider->answer = [&](const std::string &, std::stop_token stop) -> KestrovaAPI::PricingProvider::FetchResult {
        waiting = true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!stop.stop_requested() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        sawStop = stop.stop_requested();
        return KestrovaCore::unexpected(
            KestrovaAPI::PricingError(KestrovaAPI::TransportError::make(KestrovaAPI::TransportError::Code::cancelled)));
    };
    QObject context;
    bool done = false;
    CatalogSyncService::RefreshReport doneReport;
    service->refreshAllPrices(&context, [&](const CatalogSyncService::RefreshReport &report) {
        done = true;
        doneReport = report;
    });
    // cancelAll is only called after the first fetch has begun waiting.
    ASSERT_TRUE(waitUntil([&] { return waiting.load(); }));
    const auto start = std::chrono::steady_clock::now();
    service->cancelAll();
    // cancelAll must return well before the fetch's own 60-second deadline, which shows the stop
    // token reached the fetch.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_TRUE(sawStop);
    EXPECT_EQ(provider->asked().size(), 1u); // no further set after the stop
    EXPECT_EQ(guidesOf(bare), QStringList());
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(doneReport.lastFailure, std::nullopt) << "a cancelled refresh is no failure to show";
    EXPECT_TRUE(doneReport.cancelled);
    // The report marks the refresh as cancelled and counts no refreshed set.
    EXPECT_EQ(doneReport.refreshed, 0);

    // The service works on after a cancel.
    provider->answer = nullptr;
    bool again = false;
    // A new price sync after cancelAll still reaches the provider, which brings the asked count to
    // 2.
    service->syncPrices(QStringLiteral("4-1"), bare, &context, [&](const auto &) { again = true; });
    ASSERT_TRUE(waitUntil([&] { return again; }));
    EXPECT_EQ(provider->asked().size(), 2u);
}

// The bulk path with the RapidAPI adapter against a loopback price table: one download serves every stale
// set; a refused download stores nothing and says so.
TEST_F(RefreshAllPricesTest, theRapidAPITableServesTheWholeRefreshWithOneRequest)
{
    // Builds one JSON row of the price table.
    const auto row = [](const char *number, const char *priceNew, const char *priceUsed) {
        return std::string(R"({"set_number":")") + number + R"(","set_name":"x","set_year":2020,"price_new":")"
            + priceNew + R"(","sold_sets_new":3,"price_used":")" + priceUsed + R"(","sold_sets_used":1})";
    };
    // The table has rows for 1-1 (fresh), 2-1, 4-1 (its used price is "none") and 99-1 (unknown),
    // and none for 3-1 or 5-1.
    const std::string table = "[" + row("1-1", "1", "1") + "," + row("2-1", "10.5", "8") + ","
        + row("4-1", "20", "none") + "," + row("99-1", "5", "5") + "]";
    std::atomic<int> requests { 0 };
    std::atomic<int> status { 200 };
    TlsServer server;
    // Every GET answers with the current status and sends the table only when that status is 200.
    server.server().Get("/", [&](const httplib::Request &, httplib::Response &res) {
        ++requests;
        res.status = status;
        res.set_content(status == 200 ? table : std::string(), "application/json");
    });
    server.start();
    // The adapter gets a credential loader that always returns a key and a host taken from the
    // loopback server.
    const auto makeAdapter = [&] {
        return std::make_shared<KestrovaAPI::RapidAPIAdapter>(
            [](const std::string &)
                -> KestrovaCore::Expected<std::optional<std::string>, KestrovaAPI::CredentialLoadError> {
                return std::optional<std::string>("k");
            },
            [host = server.host()] { return host; });
    };
    std::shared_ptr<KestrovaAPI::RapidAPIAdapter> adapter = makeAdapter();
    // The provider lookup ignores its argument and captures adapter by reference, so reassigning
    // adapter below changes what the service receives.
    CatalogSyncService bulk(
        *container, [this] { return catalog; }, [&](bool) { return adapter; },
        [] { return SettingKeys::catalogHost.defaultValue; });

    status = 401;
    SyncLog log;
    const CatalogSyncService::PriceError refused = bulk.refreshAllPricesAndWait();
    // The 401 surfaces as the error of the whole refresh, and nothing is stored.
    EXPECT_TRUE(refused && refused->startsWith(QStringLiteral("HTTP error 401")));
    EXPECT_TRUE(log.contains(QStringLiteral("Bulk price refresh failed: HTTP error 401")));
    EXPECT_EQ(guidesOf(old), sorted({ "brickeconomy:new", "rapidapi:new" }));

    status = 200;
    adapter = makeAdapter();
    requests = 0;
    EXPECT_EQ(bulk.refreshAllPricesAndWait(), std::nullopt);
    // A single download serves all four stale sets.
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(guidesOf(old), sorted({ "brickeconomy:new", "rapidapi:new", "rapidapi:used" }));
    // 4-1 has no used guide because its used price was "none".
    EXPECT_EQ(guidesOf(bare), QStringList { "rapidapi:new" });
    EXPECT_EQ(guidesOf(fresh), sorted({ "brickeconomy:new", "rapidapi:new" })); // not stale: not asked
    EXPECT_EQ(guidesOf(trashed), QStringList()); // no row: left as it was
}

// Price syncs that wait (as behind a rate limiter) fill their own pool; a set sync still runs at once.
TEST_F(SyncServicePriceTest, aSetSyncDoesNotQueueBehindWaitingPriceSyncs)
{
    const ObjectID id = syncOrFail(QStringLiteral("60246-1"));
    std::atomic<int> waiting { 0 };
    // Each price fetch blocks until a stop, as a rate limiter would, so price syncs hold their
    // threads.
    provider->answer = [&](const std::string &, std::stop_token stop) -> KestrovaAPI::PricingProvider::FetchResult {
        ++waiting;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!stop.stop_requested() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return KestrovaCore::unexpected(
            KestrovaAPI::PricingError(KestrovaAPI::TransportError::make(KestrovaAPI::TransportError::Code::cancelled)));
    };
    QObject context;
    constexpr int kWaitingPriceSyncs = 8; // more than either pool has threads
    for (int i = 0; i < kWaitingPriceSyncs; ++i)
        service->syncPrices(QStringLiteral("60246-1"), id, &context, [](const auto &) {});
    // At least four fetches are now blocking at once.
    ASSERT_TRUE(waitUntil([&] { return waiting.load() >= 4; }));

    std::optional<CatalogSyncService::SetResult> synced;
    // The set sync must finish within 10 seconds even while price syncs fill their threads.
    service->syncSet(
        QStringLiteral("60139-1"), &context, [&](const CatalogSyncService::SetResult &result) { synced = result; });
    ASSERT_TRUE(waitUntil([&] { return synced.has_value(); }, 10000)) << "the set sync waited for the price syncs";
    EXPECT_TRUE(synced->has_value());
    // Stops the blocked price fetches so the test can end.
    service->cancelAll();
}

} // namespace
