/*
 * Copies a set's catalog facts and inventory from the Rebrickable catalog into the store, and
 * fetches price guides from a pricing provider. Work runs either on two worker pools, with
 * completions handed back to the GUI thread, or on the caller's thread. Each run takes the catalog
 * and provider from their source functions once, works in its own background context and saves
 * only when no read of the store failed. KeyedLocks serialises store work per set number and per
 * set's guides, m_partsMutex serialises all parts copies, and a replaceable shutdown stop source
 * lets cancelAll() stop running work and wait for both pools.
 */
#include "CatalogSyncService.h"

#include "Foundation/Logging.h"
#include "Models/CachedPriceGuide.h"
#include "Models/CatalogColor.h"
#include "Models/CatalogPart.h"
#include "Models/CatalogSet.h"
#include "Models/CatalogSetPart.h"
#include "Services/Catalog/RebrickableCatalog.h"
#include "Store/Container.h"
#include "Store/Context.h"
#include "Store/KeyPath.h"
#include <KestrovaCore/LinkedStopSource.h>

#include <KestrovaAPI/PriceResult.h>
#include <KestrovaAPI/PricingProvider.h>
#include <KestrovaCore/SetNumberNormalizer.h>

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QPointer>

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <map>
#include <unordered_map>

namespace Kestrova {

using KestrovaAPI::PriceResult;
using KestrovaAPI::PricingCapability;
using KestrovaAPI::PricingProvider;
using KestrovaCore::unexpected;

// One mutex per key, made while someone holds or waits for it: serialises the store work of one set
// number (or one set's guides) without holding up other keys.
class CatalogSyncService::KeyedLocks
{
public:
    // Holds the lock of one key until it goes.
    class Hold
    {
    public:
        // Blocks in the constructor until the key is free; the holder keeps the lock until
        // destruction, and copying is deleted so the key is released once.
        Hold(KeyedLocks &locks, QString key)
            : m_locks(locks)
            , m_key(std::move(key))
        {
            m_locks.acquire(m_key);
        }
        ~Hold() { m_locks.release(m_key); }
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        KeyedLocks &m_locks;
        QString m_key;
    };

private:
    struct Entry
    {
        // Whether some Hold owns the key at present.
        bool held = false;
        // Holds still waiting; while this is above zero, release() keeps the entry so the waiters
        // find it.
        int waiting = 0;
    };

    void acquire(const QString &key)
    {
        std::unique_lock lock(m_mutex);
        Entry &entry = m_entries[key];
        // Counted before waiting, so that a release in between does not erase the entry this
        // waiter depends on.
        ++entry.waiting;
        // notify_all wakes the waiters of every key, and each rechecks only its own entry, found
        // again by key.
        m_released.wait(lock, [&] { return !m_entries[key].held; });
        // Looked up again instead of using `entry`: other keys inserted while this thread waited
        // may have moved the hash table's storage.
        Entry &mine = m_entries[key];
        --mine.waiting;
        mine.held = true;
    }

    void release(const QString &key)
    {
        {
            std::lock_guard lock(m_mutex);
            const auto it = m_entries.find(key);
            // The key is held here, since release() is called only from ~Hold after a completed
            // acquire().
            it->held = false;
            // The entry goes when nobody waits, so the table holds only keys in use; the next
            // acquire() of the key makes a fresh one.
            if (it->waiting == 0)
                m_entries.erase(it);
        }
        // Notified after the mutex is released, so woken waiters do not block on it straight away.
        m_released.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_released;
    QHash<QString, Entry> m_entries;
};

struct CatalogSyncService::StaleSet
{
    ObjectID id;
    QString setNumber;
};

namespace {

// Keyed fetches of many values are split into statements of this many alternatives.
constexpr qsizetype kValuesPerFetch = 256;
// A running parts copy looks at its stop token once per this many lines.
constexpr size_t kLinesPerStopCheck = 256;

template <typename T> bool fits(qint64 value)
{
    // Example: fits<qint16>(40000) is false, so writeSetFacts leaves such a year unwritten.
    return value >= std::numeric_limits<T>::min() && value <= std::numeric_limits<T>::max();
}

QString setLockKey(const QString &setNumber)
{
    // The prefixes keep set-number keys and guide keys apart in the one KeyedLocks table.
    return QStringLiteral("set:") + setNumber;
}

QString guidesLockKey(const ObjectID &setID)
{
    // Keyed by the stored set's object key rather than by a number, so every price save for one
    // set row takes turns.
    return QStringLiteral("guides:") + QString::number(setID.key());
}

// What the collector is shown: the cause in words, never SQLite's codes (the log has those).
QString storeErrorText(const StoreError &error)
{
    return error.userText();
}

// Saves what a sync wrote, unless a read of the store failed meanwhile: a fetch that failed found nothing (a
// part row looked for is made a second time) and a value that could not be read reads as empty, so nothing
// written on those grounds is saved; the read's error is the failure.
KestrovaCore::Expected<void, StoreError> saveUnlessAReadFailed(Context &context)
{
    // A read failure recorded in the context takes precedence, and the save is then not attempted
    // at all.
    if (auto unread = context.takeReadFailure())
        return unexpected(*unread);
    return context.save();
}

// `attribute == values[0] || attribute == values[1] || ...` as a balanced tree (shallow for SQLite).
template <typename Value> Predicate anyOf(const QString &attribute, const QList<Value> &values)
{
    // `values` must not be empty; fetchWhereAnyOf never passes an empty slice.
    if (values.size() == 1)
        return key(attribute) == values.front();
    const qsizetype half = values.size() / 2;
    // Halving keeps the nesting near log2 of the count: 256 values nest 8 deep rather than 255.
    return anyOf(attribute, values.first(half)) || anyOf(attribute, values.sliced(half));
}

// The objects whose attribute holds one of the values, a few statements for any number of values. A
// statement that fails finds nothing here; the context keeps its failure, so the run saves nothing.
template <typename T, typename Value>
QList<T *> fetchWhereAnyOf(Context &context, const QString &attribute, const QList<Value> &values)
{
    QList<T *> found;
    // Example: 600 values make three statements, of 256, 256 and 88 alternatives; no values make
    // none and find nothing.
    for (qsizetype start = 0; start < values.size(); start += kValuesPerFetch) {
        FetchRequest request = T::fetchRequest();
        request.setPredicate(anyOf(attribute, values.mid(start, kValuesPerFetch)));
        // A failed statement adds nothing, and the loop goes on with the next slice.
        if (auto objects = context.fetch<T>(request))
            found += *objects;
    }
    return found;
}

// The start of the local day of a "yyyy-MM-dd" text; none for any other text.
std::optional<QDateTime> retirementDate(const std::string &text)
{
    // Text in any other form gives an invalid date and so none.
    const QDate date = QDate::fromString(QString::fromStdString(text), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    const QDateTime start = date.startOfDay(Qt::LocalTime);
    // An invalid start of day also gives none.
    return start.isValid() ? std::optional<QDateTime>(start) : std::nullopt;
}

// What the catalog says of the parts and colours of an inventory, each looked up once.
struct CatalogFacts
{
    QHash<QString, std::optional<RebrickableCatalog::CatalogPartResult>> parts;
    QHash<qint64, std::optional<RebrickableCatalog::CatalogColorResult>> colors;

    CatalogFacts(
        const RebrickableCatalog &catalog, const std::vector<RebrickableCatalog::CatalogInventoryPartResult> &lines)
    {
        for (const auto &line : lines) {
            // Each distinct part number and colour id is looked up once; a miss is stored as none,
            // so it is not looked up again.
            if (!parts.contains(line.partNum))
                parts.insert(line.partNum, catalog.lookupPart(line.partNum));
            if (!colors.contains(line.colorID))
                colors.insert(line.colorID, catalog.lookupColor(line.colorID));
        }
    }
};

// One run of the parts copy in one context. The rows already stored are loaded up front with a few
// keyed fetches, and every row inserted during the run is kept in the same maps, so a part or colour met
// on several lines gets one row and a line met twice updates one row, without a scan per line.
class PartsCopy
{
public:
    PartsCopy(Context &context, CatalogSet &set, const CatalogFacts &facts)
        : m_context(context)
        , m_set(set)
        , m_facts(facts)
    {
        // All three maps are filled before any copy() call, so every later lookup finds stored and
        // newly inserted rows alike.
        loadParts();
        loadColors();
        loadLines();
    }

    void copy(const RebrickableCatalog::CatalogInventoryPartResult &line)
    {
        // A colour id or quantity outside qint32 skips only this line.
        if (!fits<qint32>(line.colorID) || !fits<qint32>(line.quantity))
            return; // cannot be stored; the rest of the inventory still is
        CatalogPart *part = partRow(line.partNum);
        CatalogColor *color = colorRow(line.colorID);
        CatalogSetPart *row = lineRow(part, color);
        // A part listed twice in one colour (a regular line and its spare) keeps one row, and that row holds
        // the regular line's quantity whatever the order of the lines: it is what the set requires.
        const auto [written, first] = m_written.try_emplace(row, !line.isSpare);
        if (!first) {
            // A later spare never overwrites. A later regular line overwrites a spare's write, or
            // a smaller regular quantity.
            if (line.isSpare || (written->second && row->quantity() >= line.quantity))
                return;
            written->second = true;
        }
        row->setQuantity(qint32(line.quantity));
        row->setIsSpare(line.isSpare);
    }

private:
    using LineKey = std::pair<const CatalogPart *, const CatalogColor *>;
    struct LineKeyHash
    {
        size_t operator()(const LineKey &k) const
        {
            // Mixes the two pointer hashes; equal pairs always hash alike, which is all the map
            // needs.
            return std::hash<const void *>()(k.first) * 31 ^ std::hash<const void *>()(k.second);
        }
    };

    // The first row found per key stays, as a fetch limited to one row would give.
    void loadParts()
    {
        const QList<QString> numbers = m_facts.parts.keys();
        // The part numbers are the keys of the facts, so every part the inventory names is looked
        // for in the store.
        for (CatalogPart *part : fetchWhereAnyOf<CatalogPart>(m_context, QStringLiteral("partNumber"), numbers)) {
            if (!m_parts.contains(part->partNumber()))
                m_parts.insert(part->partNumber(), part);
        }
    }

    void loadColors()
    {
        QList<qint64> ids;
        for (auto it = m_facts.colors.cbegin(); it != m_facts.colors.cend(); ++it) {
            // Ids outside qint32 cannot be stored and are left out; copy() skips their lines too.
            if (fits<qint32>(it.key()))
                ids.append(it.key());
        }
        for (CatalogColor *color : fetchWhereAnyOf<CatalogColor>(m_context, QStringLiteral("colorID"), ids)) {
            if (!m_colors.contains(color->colorID()))
                m_colors.insert(color->colorID(), color);
        }
    }

    void loadLines()
    {
        FetchRequest request = CatalogSetPart::fetchRequest();
        // Only this set's rows are loaded, so rows of other sets are never touched.
        request.setPredicate(key(QStringLiteral("catalogSet")) == &m_set);
        // Prefetching the part and colour avoids loading them one row at a time while the keys are
        // built below.
        request.setRelationshipsToPrefetch({ QStringLiteral("catalogPart"), QStringLiteral("catalogColor") });
        const auto rows = m_context.fetch<CatalogSetPart>(request);
        // A failed fetch leaves m_lines empty, so every line gets a new row; as with
        // fetchWhereAnyOf, the failure stays with the context and saveUnlessAReadFailed then
        // refuses the save.
        if (!rows)
            return;
        for (CatalogSetPart *row : *rows)
            m_lines.try_emplace(LineKey(row->catalogPart(), row->catalogColor()), row);
    }

    CatalogPart *partRow(const QString &number)
    {
        CatalogPart *part = m_parts.value(number);
        if (!part) {
            part = m_context.insert<CatalogPart>();
            part->setPartNumber(number);
            m_parts.insert(number, part);
        }
        const auto &known = m_facts.parts.value(number);
        // The name is rewritten on every line: the catalog's name or, for a part the catalog
        // lacks, the part number itself.
        part->setName(known ? known->name : number);
        return part;
    }

    CatalogColor *colorRow(qint64 id)
    {
        CatalogColor *color = m_colors.value(id);
        if (!color) {
            color = m_context.insert<CatalogColor>();
            color->setColorID(qint32(id));
            m_colors.insert(id, color);
        }
        const auto &known = m_facts.colors.value(id);
        // A colour the catalog lacks is written as "Unknown", black and opaque, on a found row as
        // well as on a new one.
        color->setName(known ? known->name : QStringLiteral("Unknown"));
        color->setHexCode(known ? known->rgb : QStringLiteral("000000"));
        color->setIsTransparent(known ? known->isTransparent : false);
        return color;
    }

    CatalogSetPart *lineRow(CatalogPart *part, CatalogColor *color)
    {
        // The placeholder null is replaced at once when the pair is new, so this never returns
        // null.
        auto [it, inserted] = m_lines.try_emplace(LineKey(part, color), nullptr);
        if (inserted) {
            auto *row = m_context.insert<CatalogSetPart>();
            row->setCatalogSet(&m_set);
            row->setCatalogPart(part);
            row->setCatalogColor(color);
            it->second = row;
        }
        return it->second;
    }

    Context &m_context;
    CatalogSet &m_set;
    const CatalogFacts &m_facts;
    QHash<QString, CatalogPart *> m_parts;
    QHash<qint64, CatalogColor *> m_colors;
    // Keyed by row addresses, which stay fixed while the context lives.
    std::unordered_map<LineKey, CatalogSetPart *, LineKeyHash> m_lines;
    // The rows written by this run, each with whether a regular line wrote it.
    std::unordered_map<const CatalogSetPart *, bool> m_written;
};

// Writes the inventory's lines over the set's rows in `context` and dates the set's parts copy; false when
// stopped first (the context then holds part of the lines, not to be saved).
bool copyInventory(Context &context, CatalogSet &set,
    const std::vector<RebrickableCatalog::CatalogInventoryPartResult> &lines, const CatalogFacts &facts,
    std::stop_token stop)
{
    PartsCopy copy(context, set, facts);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i % kLinesPerStopCheck == 0 && stop.stop_requested())
            return false;
        copy.copy(lines[i]);
    }
    // Dated only when every line was copied.
    set.setPartsSyncDate(QDateTime::currentDateTimeUtc());
    return true;
}

// Fills the theme fields only while they are empty: a name or path already there (say from an import) stays.
void fillTheme(CatalogSet &set, const RebrickableCatalog &catalog, qint64 themeID)
{
    // The path is computed even when both fields already hold text.
    const QString path = catalog.resolveThemePath(themeID);
    if (set.themeName().value_or(QString()).isEmpty()) {
        if (const auto theme = catalog.lookupTheme(themeID))
            set.setThemeName(theme->name);
    }
    if (set.themeGroup().value_or(QString()).isEmpty())
        set.setThemeGroup(path);
}

// The retail price and retirement date of a result, each written only while the set has none.
void adoptSetFacts(CatalogSet &set, const PriceResult &result)
{
    if (!set.retailPrice() && result.retailPrice && result.retailPriceCurrency) {
        // A price is adopted only with its currency; a value without one is ignored.
        set.setRetailPrice(*result.retailPrice);
        set.setRetailPriceCurrency(QString::fromStdString(*result.retailPriceCurrency));
    }
    if (!set.dateLastAvailable() && result.retiredDate) {
        if (const auto date = retirementDate(*result.retiredDate))
            set.setDateLastAvailable(*date);
    }
}

QString noProvider()
{
    const QString text = QStringLiteral("No pricing provider with valid credentials configured");
    // Logged on each call.
    qCCritical(Logger::sync(), "%s", qUtf8Printable(text));
    return text;
}

} // namespace

QString CatalogSyncService::SyncError::description() const
{
    switch (code) {
    case Code::setNotFound:
        return QStringLiteral("Set ") + setNumber + QStringLiteral(" not found");
    case Code::catalogUnavailable:
        return QStringLiteral("Rebrickable catalog database not available");
    case Code::cancelled:
        return QStringLiteral("Sync of ") + setNumber + QStringLiteral(" cancelled");
    }
    // Not reached for a listed code; any other code value gives the empty text.
    return {};
}

QString CatalogSyncService::describe(const Failure &failure)
{
    if (const auto *error = std::get_if<SyncError>(&failure))
        return error->description();
    // Every Failure that is not a SyncError is a StoreError.
    return storeErrorText(std::get<StoreError>(failure));
}

CatalogSyncService::CatalogSyncService(
    Container &container, CatalogSource catalog, ProviderSource provider, HostSource catalogHost)
    : m_container(container)
    , m_catalog(std::move(catalog))
    , m_provider(std::move(provider))
    , m_catalogHost(std::move(catalogHost))
    , m_locks(std::make_unique<KeyedLocks>())
{
    m_setPool.setObjectName(QStringLiteral("com.kestrova.sync.sets"));
    // Two separate pools, each running at most four jobs, so price work and set syncs do not queue
    // behind each other.
    m_setPool.setMaxThreadCount(4);
    m_pricePool.setObjectName(QStringLiteral("com.kestrova.sync.prices"));
    m_pricePool.setMaxThreadCount(4);
}

CatalogSyncService::~CatalogSyncService()
{
    // Stops and then waits for every queued and running job, so no job outlives the service.
    cancelAll();
}

std::stop_token CatalogSyncService::shutdownToken() const
{
    std::lock_guard lock(m_shutdownMutex);
    // A token taken now is stopped by the next cancelAll(); one taken after that call is not.
    return m_shutdown.get_token();
}

void CatalogSyncService::cancelAll()
{
    std::stop_source cancelled;
    {
        std::lock_guard lock(m_shutdownMutex);
        // A fresh source is installed under the lock, so work started after this call runs
        // normally; the stop itself is requested outside the lock.
        cancelled = std::exchange(m_shutdown, std::stop_source());
    }
    cancelled.request_stop();
    // Jobs still queued in either pool also run to their end, seeing a stopped token if they took
    // it before the swap.
    m_setPool.waitForDone();
    m_pricePool.waitForDone();
}

// Runs job(stop token) on a worker thread, the token joining `stop` with the shutdown as it is now; the
// function that job returns is called on the GUI thread while `context` lives.
template <typename Job>
void CatalogSyncService::startCall(QThreadPool &pool, QObject *context, std::stop_token stop, Job job)
{
    // Held by the job's capture, so the joined token stays valid while the job runs.
    auto linked = std::make_shared<KestrovaCore::LinkedStopSource>(std::move(stop), shutdownToken());
    pool.start([linked, guard = QPointer<QObject>(context), job = std::move(job)] {
        std::function<void()> completion = job(linked->token());
        QCoreApplication *app = QCoreApplication::instance();
        if (!app || !completion)
            return;
        // Queued to the application object, so the completion runs on its thread while the worker
        // thread moves on.
        QMetaObject::invokeMethod(
            app,
            [guard, completion = std::move(completion)] {
                // Checked when the completion runs: if the context was deleted in between, or was
                // null from the start, the completion is dropped and `done` is never called.
                if (guard)
                    completion();
            },
            Qt::QueuedConnection);
    });
}

void CatalogSyncService::syncSet(
    const QString &setNumber, QObject *context, std::function<void(const SetResult &)> done, std::stop_token stop)
{
    startCall(m_setPool, context, std::move(stop), [this, setNumber, done = std::move(done)](std::stop_token token) {
        SetResult result = runSyncSet(setNumber, token);
        // The result is copied into the completion, which keeps it until it runs.
        return std::function<void()>([done, result] {
            if (done)
                done(result);
        });
    });
}

void CatalogSyncService::syncPrices(const QString &setNumber, const ObjectID &setID, QObject *context,
    std::function<void(const PriceError &)> done, std::stop_token stop)
{
    startCall(
        m_pricePool, context, std::move(stop), [this, setNumber, setID, done = std::move(done)](std::stop_token token) {
            const PriceError error = runSyncPrices(setNumber, setID, token);
            return std::function<void()>([done, error] {
                if (done)
                    done(error);
            });
        });
}

void CatalogSyncService::refreshAllPrices(
    QObject *context, std::function<void(const RefreshReport &)> done, RefreshProgress progress, std::stop_token stop)
{
    // Each step is handed to the GUI thread like the completion, before it.
    RefreshProgress report;
    if (progress)
        report = [guard = QPointer<QObject>(context), progress = std::move(progress)](int count, int total) {
            if (QCoreApplication *app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app,
                    [guard, progress, count, total] {
                        if (guard)
                            progress(count, total);
                    },
                    Qt::QueuedConnection);
        };
    startCall(m_pricePool, context, std::move(stop),
        [this, done = std::move(done), report = std::move(report)](std::stop_token token) {
            const RefreshReport result = runRefreshAllPrices(token, report);
            return std::function<void()>([done, result] {
                if (done)
                    done(result);
            });
        });
}

CatalogSyncService::SetResult CatalogSyncService::syncSetAndWait(const QString &setNumber, std::stop_token stop)
{
    const KestrovaCore::LinkedStopSource linked(std::move(stop), shutdownToken());
    // Runs on the calling thread and blocks it; the service's shutdown still stops it.
    return runSyncSet(setNumber, linked.token());
}

CatalogSyncService::PriceError CatalogSyncService::syncPricesAndWait(
    const QString &setNumber, const ObjectID &setID, std::stop_token stop)
{
    const KestrovaCore::LinkedStopSource linked(std::move(stop), shutdownToken());
    return runSyncPrices(setNumber, setID, linked.token());
}

CatalogSyncService::PriceError CatalogSyncService::refreshAllPricesAndWait(std::stop_token stop)
{
    const KestrovaCore::LinkedStopSource linked(std::move(stop), shutdownToken());
    // Only the last failure text is passed on; the counts are dropped.
    return runRefreshAllPrices(linked.token()).lastFailure;
}

// ---------------------------------------------------------------------------------------------------------
// Sets and parts

CatalogSyncService::SetResult CatalogSyncService::runSyncSet(const QString &setNumber, std::stop_token stop)
{
    // Normalised first, so every error names the normalised number.
    const QString number
        = QString::fromStdString(KestrovaCore::SetNumberNormalizer::normalize(setNumber.toStdString()));
    if (stop.stop_requested())
        return unexpected(Failure(SyncError { SyncError::Code::cancelled, number }));
    // The source is asked once, and this handle serves the whole run even if a rebuild replaces
    // the slot.
    const std::shared_ptr<RebrickableCatalog> catalog = m_catalog ? m_catalog() : nullptr;
    if (!catalog)
        return unexpected(Failure(SyncError { SyncError::Code::catalogUnavailable, {} }));
    SetResult saved = saveSetFacts(*catalog, number);
    // A failed or stopped parts sync is only logged; the result stays the saved set's id.
    if (saved)
        syncParts(number, *saved, stop);
    return saved;
}

CatalogSyncService::SetResult CatalogSyncService::saveSetFacts(const RebrickableCatalog &catalog, const QString &number)
{
    // Looked up here to get the catalog's own set number, which is the lock key; writeSetFacts
    // looks it up again.
    const auto row = catalog.lookupSet(number);
    if (!row)
        return unexpected(Failure(SyncError { SyncError::Code::setNotFound, number }));

    // Held through the fetch, insert and save, so two syncs of one number cannot each insert a set
    // row.
    const KeyedLocks::Hold hold(*m_locks, setLockKey(row->setNum));
    const std::unique_ptr<Context> context = m_container.newBackgroundContext();
    auto set = writeSetFacts(*context, catalog, number);
    if (!set)
        return unexpected(set.error());
    if (auto saved = saveUnlessAReadFailed(*context); !saved)
        return unexpected(Failure(saved.error()));
    return (*set)->objectID();
}

KestrovaCore::Expected<CatalogSet *, CatalogSyncService::Failure> CatalogSyncService::writeSet(
    Context &context, const RebrickableCatalog &catalog, const QString &setNumber, const QString &catalogHost)
{
    auto set = writeSetFacts(context, catalog, setNumber);
    if (!set)
        return set;
    // Uses the stored set number, which is the catalog's form of it.
    const auto lines = catalog.fetchInventoryParts((*set)->setNumber(), catalogHost);
    // A default stop token never stops, so the copy always finishes; the writes stay in the
    // caller's context, for the caller to save.
    copyInventory(context, **set, lines, CatalogFacts(catalog, lines), {});
    return set;
}

QString CatalogSyncService::catalogHost() const
{
    // Without a host source the host is empty, and parts then keep only absolute image addresses.
    return m_catalogHost ? m_catalogHost() : QString();
}

KestrovaCore::Expected<CatalogSet *, CatalogSyncService::Failure> CatalogSyncService::writeSetFacts(
    Context &context, const RebrickableCatalog &catalog, const QString &setNumber)
{
    const QString number
        = QString::fromStdString(KestrovaCore::SetNumberNormalizer::normalize(setNumber.toStdString()));
    const auto row = catalog.lookupSet(number);
    if (!row)
        return unexpected(Failure(SyncError { SyncError::Code::setNotFound, number }));
    FetchRequest request = CatalogSet::fetchRequest();
    // Matched on the catalog's set number; with several stored rows of that number, the one the
    // fetch returns first is updated.
    request.setPredicate(key(QStringLiteral("setNumber")) == row->setNum);
    request.setFetchLimit(1);
    const auto found = context.fetch<CatalogSet>(request);
    if (!found)
        return unexpected(Failure(found.error()));
    CatalogSet *set = !found->isEmpty() ? found->front() : nullptr;
    if (!set) {
        set = context.insert<CatalogSet>();
        set->setSetNumber(row->setNum);
    }
    set->setName(row->name);
    // A year or piece count outside its attribute's range is not written.
    if (fits<qint16>(row->year))
        set->setYear(qint16(row->year));
    if (fits<qint32>(row->numParts))
        set->setPieceCount(qint32(row->numParts));
    // Written even when it is none, so a set the catalog has no picture for loses any stored
    // address.
    set->setImageURL(row->imgURL);
    set->setLastSyncDate(QDateTime::currentDateTimeUtc());
    fillTheme(*set, catalog, row->themeID);
    return set;
}

void CatalogSyncService::syncParts(const QString &setNumber, const ObjectID &setID, std::stop_token stop)
{
    const std::shared_ptr<RebrickableCatalog> catalog = m_catalog ? m_catalog() : nullptr;
    if (!catalog) {
        qCCritical(Logger::sync(), "Catalog unavailable for parts sync of %s", qUtf8Printable(setNumber));
        return;
    }
    // Catalog queries run before m_partsMutex is taken, so other copies wait only for store work.
    const auto lines = catalog->fetchInventoryParts(setNumber, catalogHost());
    const CatalogFacts facts(*catalog, lines);

    // Every parts copy takes turns here: part and colour rows are shared by all sets, and two
    // copies at once could each insert a row for the same part number.
    const std::lock_guard partsLock(m_partsMutex);
    const std::unique_ptr<Context> context = m_container.newBackgroundContext();
    auto *set = context->existingObject<CatalogSet>(setID);
    // A set deleted after its facts were saved gets no parts, and the count is still logged.
    if (set) {
        if (!copyInventory(*context, *set, lines, facts, stop)) {
            qCInfo(Logger::sync(), "Parts sync of %s cancelled", qUtf8Printable(setNumber));
            return;
        }
        if (auto saved = saveUnlessAReadFailed(*context); !saved) {
            qCCritical(Logger::sync(), "Failed to sync parts for %s: %s", qUtf8Printable(setNumber),
                qUtf8Printable(storeErrorText(saved.error())));
            return;
        }
    }
    qCInfo(Logger::sync(), "Synced %lld parts for %s", qlonglong(lines.size()), qUtf8Printable(setNumber));
}

// ---------------------------------------------------------------------------------------------------------
// Prices

CatalogSyncService::PriceError CatalogSyncService::runSyncPrices(
    const QString &setNumber, const ObjectID &setID, std::stop_token stop)
{
    if (stop.stop_requested())
        return std::nullopt;
    const std::shared_ptr<PricingProvider> provider = m_provider ? m_provider(false) : nullptr;
    if (!provider)
        return noProvider();
    const auto results = provider->fetchPrices(setNumber.toStdString(), stop);
    if (!results) {
        // A cancelled fetch is not an error: the caller gets none, as for a stop.
        if (KestrovaAPI::isCancellation(results.error()))
            return std::nullopt;
        const QString error = QString::fromStdString(KestrovaAPI::describe(results.error()));
        qCCritical(
            Logger::sync(), "Failed to sync prices for %s: %s", qUtf8Printable(setNumber), qUtf8Printable(error));
        return error;
    }
    // A stop that came during the fetch drops its results instead of storing them.
    if (stop.stop_requested())
        return std::nullopt;
    const std::string &providerId = provider->info().id;
    if (PriceError error = persistPriceResults(*results, providerId, setID))
        return error;
    qCInfo(Logger::sync(), "Synced %lld price guides for %s via %s", qlonglong(results->size()),
        qUtf8Printable(setNumber), providerId.c_str());
    return std::nullopt;
}

CatalogSyncService::PriceError CatalogSyncService::persistPriceResults(
    const std::vector<PriceResult> &results, const std::string &providerId, const ObjectID &setID)
{
    const KeyedLocks::Hold hold(*m_locks, guidesLockKey(setID));
    const std::unique_ptr<Context> context = m_container.newBackgroundContext();
    auto *set = context->existingObject<CatalogSet>(setID);
    // A set deleted meanwhile is not an error.
    if (!set)
        return std::nullopt;
    const QString provider = QString::fromStdString(providerId);
    // Old guides of this provider and guides with no provider name are deleted; other providers'
    // guides stay.
    for (CachedPriceGuide *guide : set->cachedPriceGuides()) {
        const auto name = guide->providerName();
        if (!name || *name == provider)
            context->deleteObject(guide);
    }
    for (const PriceResult &result : results) {
        // Each result adds a guide and may fill the set's retail price and retirement date.
        CachedPriceGuide::make(result, set, *context);
        adoptSetFacts(*set, result);
    }
    if (auto saved = saveUnlessAReadFailed(*context); !saved) {
        const QString error = storeErrorText(saved.error());
        qCCritical(Logger::sync(), "Failed to persist price results: %s", qUtf8Printable(error));
        return error;
    }
    return std::nullopt;
}

KestrovaCore::Expected<std::vector<CatalogSyncService::StaleSet>, QString> CatalogSyncService::staleSets()
{
    const std::unique_ptr<Context> context = m_container.newBackgroundContext();
    FetchRequest request = CatalogSet::fetchRequest();
    // Only sets with at least one related brickSets object are candidates.
    request.setPredicate(count(QStringLiteral("brickSets")) > 0);
    request.setRelationshipsToPrefetch({ QStringLiteral("cachedPriceGuides") });
    const auto sets = context->fetch<CatalogSet>(request);
    if (!sets) {
        const QString error = storeErrorText(sets.error());
        qCCritical(Logger::sync(), "Failed to read the sets to refresh: %s", qUtf8Printable(error));
        return unexpected(error);
    }
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-stalenessSeconds);
    std::vector<StaleSet> stale;
    for (CatalogSet *set : *sets) {
        const QList<CachedPriceGuide *> guides = set->cachedPriceGuides();
        // A set is refreshed when it has no guides at all, or when any guide lacks a fetch date or
        // was fetched before the cutoff; a guide fetched exactly at the cutoff is not stale.
        const bool needsPrices = guides.isEmpty() || std::any_of(guides.begin(), guides.end(), [&](auto *guide) {
            const auto fetched = guide->lastFetchDate();
            return !fetched || *fetched < cutoff;
        });
        if (needsPrices)
            stale.push_back({ set->objectID(), set->setNumber() });
    }
    return stale;
}

namespace {

void countFailure(CatalogSyncService::RefreshReport &report, const QString &error, int sets = 1)
{
    // `sets` is 0 for a failure before any set was tried, and the total when the whole run failed
    // at once.
    report.failed += sets;
    if (!report.firstFailure)
        report.firstFailure = error;
    report.lastFailure = error;
}

} // namespace

CatalogSyncService::RefreshReport CatalogSyncService::runRefreshAllPrices(
    std::stop_token stop, const RefreshProgress &progress)
{
    RefreshReport report;
    // Reports against report.total, which stays 0 until the stale sets are known.
    auto step = [&](int done) {
        if (progress)
            progress(done, report.total);
    };
    if (stop.stop_requested()) {
        report.cancelled = true;
        return report;
    }
    auto stale = staleSets();
    if (!stale) {
        countFailure(report, stale.error(), 0);
        return report;
    }
    report.total = int(stale->size());
    // An empty list returns before the provider is asked, with no progress step.
    if (stale->empty())
        return report;
    if (stop.stop_requested()) {
        report.cancelled = true;
        return report;
    }
    // The first step, 0 of total, comes once there is work and before the provider is asked.
    step(0);
    const std::shared_ptr<PricingProvider> provider = m_provider ? m_provider(true) : nullptr;
    if (!provider) {
        countFailure(report, noProvider(), report.total);
        return report;
    }
    if (provider->info().capabilities.contains(PricingCapability::bulk)) {
        // One bulk request covers every stale set, so progress goes from 0 straight to the total.
        refreshInBulk(report, *provider, *stale, stop);
        step(report.total);
        return report;
    }
    int done = 0;
    for (const StaleSet &set : *stale) {
        if (stop.stop_requested()) {
            report.cancelled = true;
            return report;
        }
        // A success counts only if no stop came during it, since runSyncPrices also returns none
        // when stopped.
        if (PriceError error = runSyncPrices(set.setNumber, set.id, stop))
            countFailure(report, *error);
        else if (!stop.stop_requested())
            ++report.refreshed;
        // Every set tried advances the progress, failed or not.
        step(++done);
    }
    report.cancelled = stop.stop_requested();
    return report;
}

// Results whose set number was not asked for are dropped; a set number held by two stored sets (after
// overlapping first syncs elsewhere) gets the results on each.
void CatalogSyncService::refreshInBulk(
    RefreshReport &report, PricingProvider &provider, const std::vector<StaleSet> &stale, std::stop_token stop)
{
    std::vector<std::string> numbers;
    QHash<QString, QList<ObjectID>> idsByNumber;
    for (const StaleSet &set : stale) {
        numbers.push_back(set.setNumber.toStdString());
        // Several stored sets may share a number, and each of their ids is collected under it.
        idsByNumber[set.setNumber].append(set.id);
    }
    const auto results = provider.fetchBulkPrices(numbers, stop);
    if (!results) {
        if (KestrovaAPI::isCancellation(results.error())) {
            report.cancelled = true;
            return;
        }
        const QString error = QString::fromStdString(KestrovaAPI::describe(results.error()));
        qCCritical(Logger::sync(), "Bulk price refresh failed: %s", qUtf8Printable(error));
        countFailure(report, error, report.total);
        return;
    }
    std::map<std::string, std::vector<PriceResult>> groups;
    // std::map orders the groups by set number, and they are stored in that order.
    for (const PriceResult &result : *results)
        groups[result.setNumber].push_back(result);
    int failed = 0;
    for (const auto &[number, group] : groups) {
        if (stop.stop_requested()) {
            report.cancelled = true;
            break;
        }
        // A number that was not asked for has no ids, so its results are dropped.
        for (const ObjectID &id : idsByNumber.value(QString::fromStdString(number)))
            if (PriceError error = persistPriceResults(group, provider.info().id, id)) {
                countFailure(report, *error);
                // Counted per stored set, to match the total, which also counts stored sets.
                ++failed;
            }
    }
    // A set the answer held no prices for was asked all the same: it is refreshed, with nothing to store.
    if (!report.cancelled)
        report.refreshed = report.total - failed;
}

} // namespace Kestrova
