#pragma once

#include "Store/ObjectID.h"
#include "Store/StoreError.h"

#include <KestrovaCore/Expected.h>

#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

class QObject;

namespace KestrovaAPI {
class PricingProvider;
struct PriceResult;
} // namespace KestrovaAPI

namespace Kestrova {

class CatalogSet;
class Container;
class Context;
class RebrickableCatalog;

// Copies what the collection needs of a set from the catalog database into the collection store (the
// CatalogSet row, and its latest parts inventory as CatalogPart, CatalogColor and CatalogSetPart rows), and
// fetches market prices and stores them as the set's CachedPriceGuide rows.
//
// Every call takes fresh background contexts and holds no store objects after it returns; results cross
// threads as ObjectIDs. Failures of the parts copy never reach the caller: they are logged under "sync".
// A price sync or refresh logs its failure too and answers it as a PriceError, so a view model can show it.
//
// Threads: the asynchronous calls run on the service's own worker threads, never the global pool: set syncs
// on one pool (4 threads), price syncs on another (4 threads; a rate limiter's wait may sit on one), so
// adding a set never queues behind rate-limited price fetches. They deliver their completion on the GUI thread, to
// `context`, which must live on the GUI thread; nothing is delivered when the context is gone (or null). The ...AndWait
// members block and may be called from any thread but the GUI thread.
//
// Serialisation: calls run concurrently, and no lock is held across a network wait. The store work of one
// set number runs one call at a time (two overlapping syncs of a new number make one CatalogSet), the
// replacement of one set's guides likewise (overlapping price syncs never double them), and parts copies
// run one at a time, since they share the CatalogPart and CatalogColor rows.
//
// Cancellation: every call takes a std::stop_token, joined with the service's own shutdown, cancelAll().
// A cancelled call stores nothing more: a cancelled parts copy or price fetch saves nothing.
class CatalogSyncService
{
public:
    struct SyncError
    {
        enum class Code {
            setNotFound, // "Set <number> not found"
            catalogUnavailable, // "Rebrickable catalog database not available"
            cancelled, // "Sync of <number> cancelled"
        };
        Code code = Code::catalogUnavailable;
        QString setNumber; // the normalised number (setNotFound, cancelled)

        QString description() const;
    };
    // A sync error, or the store's own error when the set could not be saved.
    using Failure = std::variant<SyncError, StoreError>;
    using SetResult = KestrovaCore::Expected<ObjectID, Failure>;
    static QString describe(const Failure &failure);

    // The current catalog reader, or null when no catalog opens.
    using CatalogSource = std::function<std::shared_ptr<RebrickableCatalog>()>;
    // The "catalogHost" setting ("host[:port]"), read at each parts copy: it completes part-image addresses.
    using HostSource = std::function<QString()>;
    // The first configured price provider (a bulk-capable one first with preferBulk), or null. May block.
    using ProviderSource = std::function<std::shared_ptr<KestrovaAPI::PricingProvider>(bool preferBulk)>;

    // A guide fetched longer ago than this (seconds), or without fetch date, makes refreshAllPrices fetch anew.
    static constexpr qint64 stalenessSeconds = 604800;

    // How a price sync or refresh ended: none when it stored what it fetched, had nothing to fetch or was
    // cancelled; else the text to show (no configured provider, the provider's error, the store's error). A
    // refresh of several sets one by one goes on after a failed set and answers the last failure.
    using PriceError = std::optional<QString>;

    // What one refresh of every price did: how many sets it had to refresh, how many it stored prices for
    // and how many failed, with the reason of the first and of the last failure. A refresh that could not
    // start (no provider configured, the store's error) failed for every set; one that had nothing to do
    // has a total of 0.
    struct RefreshReport
    {
        int total = 0;
        int refreshed = 0;
        int failed = 0;
        PriceError firstFailure;
        PriceError lastFailure;
        bool cancelled = false;

        friend bool operator==(const RefreshReport &, const RefreshReport &) = default;
    };
    // How far a refresh is: `done` of `total` sets handled.
    using RefreshProgress = std::function<void(int done, int total)>;

    // The application object makes the service and calls cancelAll() when it quits.
    CatalogSyncService(Container &container, CatalogSource catalog, ProviderSource provider, HostSource catalogHost);
    // Cancels and waits for the calls running on the service's threads.
    ~CatalogSyncService();
    CatalogSyncService(const CatalogSyncService &) = delete;
    CatalogSyncService &operator=(const CatalogSyncService &) = delete;

    // Asynchronous forms.
    void syncSet(const QString &setNumber, QObject *context, std::function<void(const SetResult &)> done,
        std::stop_token stop = {});
    void syncPrices(const QString &setNumber, const ObjectID &setID, QObject *context,
        std::function<void(const PriceError &)> done, std::stop_token stop = {});
    // `progress` gets each step of the refresh, and `done` its report, on the GUI thread while `context` lives.
    void refreshAllPrices(QObject *context, std::function<void(const RefreshReport &)> done,
        RefreshProgress progress = {}, std::stop_token stop = {});

    // Cancels every running and queued call (also blocking ones on other threads) and waits for those on the
    // service's threads to end. Later calls run normally. The application calls it when it quits.
    void cancelAll();

    // Normalises the number (trimmed, "-1" appended when it has no "-"), creates or updates its CatalogSet
    // in a context and save of its own (theme name and group only while empty), then copies the parts
    // (syncParts) and returns the set's permanent ID. Fails with catalogUnavailable or setNotFound before
    // writing anything, with the store's error when the set cannot be saved, and with cancelled when stopped
    // before the set was written.
    SetResult syncSetAndWait(const QString &setNumber, std::stop_token stop = {});
    // What syncSetAndWait stores, written into `context` and not saved: the set's CatalogSet, found by number
    // or inserted, and its latest parts inventory over the rows the store holds (a line, part or colour stored
    // already is updated, never stored twice), with partsSyncDate. `catalogHost` completes part-image addresses
    // (catalogHost()). Fails with setNotFound, or the store's error when the set's look-up fails; a read that
    // fails later is the context's (Context::takeReadFailure). The caller's save takes it all: an add stores
    // the set with its new copy in one save, also when the store refused it at first. It takes none of the
    // service's locks, since the save comes after it returns.
    static KestrovaCore::Expected<CatalogSet *, Failure> writeSet(
        Context &context, const RebrickableCatalog &catalog, const QString &setNumber, const QString &catalogHost);
    // The "catalogHost" setting as the parts copies read it now.
    QString catalogHost() const;

    // Copies the set's latest inventory into the store in one context and one save, and sets the set's
    // partsSyncDate. Never fails to the caller: failures are logged and nothing of the run is stored.
    void syncParts(const QString &setNumber, const ObjectID &setID, std::stop_token stop = {});

    // Asks the first configured provider for the set's prices and replaces its guides of the set (and those
    // without provider name) with them; keeps the guides on any failure.
    PriceError syncPricesAndWait(const QString &setNumber, const ObjectID &setID, std::stop_token stop = {});

    // Replaces the set's guides of `providerId`, and those without provider name, with one guide per result,
    // and writes the first retail price with currency and the first readable retirement date ("yyyy-MM-dd",
    // start of that day in local time) onto the set while it has none. One context, one save; a set that no
    // longer exists drops the results.
    PriceError persistPriceResults(
        const std::vector<KestrovaAPI::PriceResult> &results, const std::string &providerId, const ObjectID &setID);

    // Fetches prices for every set with an owned copy (trashed ones included) that has no guide, or a guide
    // without fetch date or older than stalenessSeconds: in one bulk request when the provider has its own
    // bulk fetch, else one set after the other. Answers the last failure.
    PriceError refreshAllPricesAndWait(std::stop_token stop = {});

private:
    class KeyedLocks;
    struct StaleSet;

    std::stop_token shutdownToken() const;
    template <typename Job> void startCall(QThreadPool &pool, QObject *context, std::stop_token stop, Job job);

    // The set's CatalogSet, found by number or inserted, with the catalog's facts, in `context`.
    static KestrovaCore::Expected<CatalogSet *, Failure> writeSetFacts(
        Context &context, const RebrickableCatalog &catalog, const QString &setNumber);

    SetResult runSyncSet(const QString &setNumber, std::stop_token stop);
    SetResult saveSetFacts(const RebrickableCatalog &catalog, const QString &number);
    PriceError runSyncPrices(const QString &setNumber, const ObjectID &setID, std::stop_token stop);
    // `progress` is called on the calling thread.
    RefreshReport runRefreshAllPrices(std::stop_token stop, const RefreshProgress &progress = {});
    // Adds what the bulk request did to `report`.
    void refreshInBulk(RefreshReport &report, KestrovaAPI::PricingProvider &provider,
        const std::vector<StaleSet> &stale, std::stop_token stop);
    KestrovaCore::Expected<std::vector<StaleSet>, QString> staleSets();

    Container &m_container;
    CatalogSource m_catalog;
    ProviderSource m_provider;
    HostSource m_catalogHost;
    std::unique_ptr<KeyedLocks> m_locks;
    std::mutex m_partsMutex; // one parts copy at a time
    mutable std::mutex m_shutdownMutex;
    std::stop_source m_shutdown;
    QThreadPool m_setPool; // syncSet
    QThreadPool m_pricePool; // syncPrices, refreshAllPrices
};

} // namespace Kestrova
