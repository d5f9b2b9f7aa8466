/*
 * Keeps the sidebar's counts of the owned-set lists, the wishlist and the trash, taken from an
 * in-memory index of copies, catalog sets and price guides. The index is first built as a
 * Snapshot: in the background when a Container is given and the context has no unsaved changes,
 * otherwise on the spot. Change notices then patch the index and mark the catalog sets they touch,
 * and settle() re-places only those. Each set's lists are kept as bits, and m_numbers counts per
 * set number how many catalog sets are in each list, so a list's size is a count of distinct set
 * numbers. A single-shot timer recounts at the next moment when a time-based list (retired,
 * outdated pricing) would change for some set.
 */
#include "SidebarCountsViewModel.h"

#include "Foundation/HandBack.h"
#include "Models/BrickSet.h"
#include "Models/CachedPriceGuide.h"
#include "Models/CatalogSet.h"
#include "Models/WishlistItem.h"
#include "Store/AttributeTraits.h"
#include "Store/Container.h"
#include "Store/Context.h"
#include "ViewModels/SmartListRules.h"

#include <QHash>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

namespace Kestrova {

namespace {

using Kind = SidebarItem::Kind;
using KestrovaCore::Expected;

// The counts vector gets one slot for every kind up to and including catalogAllThemes.
constexpr int kKindCount = int(Kind::catalogAllThemes) + 1;

// The lists that count distinct set numbers, in the order of their bits.
constexpr std::array<Kind, 7> kSetLists = { Kind::allSets, Kind::favorites, Kind::unknownAcquisition,
    Kind::unknownCondition, Kind::retired, Kind::noPricing, Kind::outdatedPricing };

// The bit is the list's index in kSetLists: retired is at index 4, so it maps to 16. A kind
// outside that array maps to 0, which sets no bit.
uint bit(Kind kind)
{
    for (size_t i = 0; i < kSetLists.size(); ++i)
        if (kSetLists[i] == kind)
            return 1U << i;
    return 0;
}

bool isUnknown(const StoredValue &raw)
{
    return SmartListRules::isUnknown(FromStored<std::optional<QString>>::get(raw));
}

} // namespace

SidebarCountsViewModel::SidebarCountsViewModel(
    Context &context, Clock clock, Container *backgroundReads, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_clock(std::move(clock))
    , m_backgroundReads(backgroundReads)
    , m_timer(new QTimer(this))
    , m_counts(size_t(kKindCount), 0)
{
    // The timer runs recount() at the next moment when some set changes list, as scheduled by
    // publish().
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &SidebarCountsViewModel::recount);
    connect(&m_context, &Context::objectsDidChange, this, &SidebarCountsViewModel::contextDidChange);
    connect(&m_context, &Context::didSave, this, &SidebarCountsViewModel::contextDidSave);
    if (m_backgroundReads && !m_context.hasChanges()) {
        // The read starts once the window is built, so that it does not compete with the window's own reads;
        // changes announced until then wait for it.
        m_reading = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_reading = false;
                reload();
            },
            Qt::QueuedConnection);
    } else {
        reload();
    }
}

SidebarCountsViewModel::~SidebarCountsViewModel() = default;

int SidebarCountsViewModel::count(Kind kind) const
{
    return m_counts[size_t(kind)];
}

qint64 SidebarCountsViewModel::nowMs() const
{
    // An injected clock takes the place of the system time; an empty one falls back to the current
    // time.
    return m_clock ? m_clock().toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
}

void SidebarCountsViewModel::setError(const QString &text)
{
    if (m_errorText == text)
        return;
    m_errorText = text;
    emit errorTextChanged();
}

void SidebarCountsViewModel::reload()
{
    // The background read is used only when a container exists and the context has no unsaved
    // changes. Otherwise the snapshot is built at once from m_context and installed in the same
    // call.
    if (m_backgroundReads && !m_context.hasChanges()) {
        readInBackground();
        return;
    }
    finishRead(readSnapshot(m_context));
}

void SidebarCountsViewModel::readInBackground()
{
    if (m_reading) {
        m_readAgain = true; // the running read may have begun before what asked for this one
        return;
    }
    m_reading = true;
    m_readAgain = false;
    // The job fills a shared optional. If the optional is still empty when the hand-back runs,
    // finish() starts a new read instead of installing anything.
    auto read = std::make_shared<std::optional<Expected<Snapshot, StoreError>>>();
    const QFuture<void> job
        = m_backgroundReads->performBackgroundTask([read](Context &context) { read->emplace(readSnapshot(context)); });
    // A read that threw is a failed read.
    const auto finish = [this](std::optional<Expected<Snapshot, StoreError>> read) {
        m_reading = false;
        // When another read was asked for during this one, the result and the queued notices are
        // dropped, because the fresh read starts after those notices arrived.
        if (m_readAgain || !read) {
            m_arrivedWhileReading.clear();
            reload();
            return;
        }
        finishRead(std::move(*read));
    };
    handBack(
        job, this, [read, finish] { finish(std::move(*read)); },
        [finish](const QString &reason) { finish(KestrovaCore::unexpected(StoreError::thrown(reason))); });
}

// Installs a read (a failed one keeps the index it had), then applies the changes announced meanwhile: each
// is applied the way it would have been (re-reading what it names), so one already in the read changes nothing.
void SidebarCountsViewModel::finishRead(Expected<Snapshot, StoreError> read)
{
    if (read) {
        install(std::move(*read));
        setError(QString());
        recount();
    } else {
        // A failed read keeps the old index and counts and shows the error. The queued notices are
        // still applied to that index.
        setError(read.error().description());
    }
    // std::exchange empties the queue before the replay. If a replayed notice starts a new read,
    // later notices are queued afresh rather than lost or replayed twice.
    for (const ObjectChanges &changes : std::exchange(m_arrivedWhileReading, {}))
        contextDidChange(changes);
}

Expected<SidebarCountsViewModel::Snapshot, StoreError> SidebarCountsViewModel::readSnapshot(Context &context)
{
    // Raw attribute values are fetched, not objects. The indices into row.values follow each
    // attribute list, and any failing fetch fails the whole snapshot.
    const auto sets = context.fetchValues(
        CatalogSet::fetchRequest(), { QStringLiteral("setNumber"), QStringLiteral("dateLastAvailable") });
    if (!sets)
        return KestrovaCore::unexpected(sets.error());
    const auto guides = context.fetchValues(
        CachedPriceGuide::fetchRequest(), { QStringLiteral("catalogSet"), QStringLiteral("lastFetchDate") });
    if (!guides)
        return KestrovaCore::unexpected(guides.error());
    const auto copies = context.fetchValues(BrickSet::fetchRequest(),
        { QStringLiteral("isTrashed"), QStringLiteral("isFavorite"), QStringLiteral("acquisitionType"),
            QStringLiteral("overallCondition"), QStringLiteral("catalogSet") });
    if (!copies)
        return KestrovaCore::unexpected(copies.error());
    const auto wishlist = context.count(WishlistItem::fetchRequest());
    if (!wishlist)
        return KestrovaCore::unexpected(wishlist.error());

    Snapshot snapshot;
    snapshot.wishlist = *wishlist;
    const QUuid store = context.storeIdentifier();
    // Relationship values arrive as stored integers. setID rebuilds the catalog set's ObjectID
    // with this store's identifier so that it can be looked up in snapshot.sets.
    auto setID = [&store](const StoredValue &key) -> std::optional<ObjectID> {
        const std::optional<qint64> value = storedToInteger(key);
        return value ? std::optional(ObjectID(&CatalogSet::entity(), *value, store)) : std::nullopt;
    };
    snapshot.sets.reserve(sets->size());
    for (const Context::ValueRow &row : *sets) {
        SetFacts &facts = snapshot.sets[row.id];
        if (const auto *number = std::get_if<QString>(&row.values[0]))
            facts.setNumber = *number;
        facts.lastAvailableMs = storedToInteger(row.values[1]);
    }
    for (const Context::ValueRow &row : *guides) {
        const std::optional<ObjectID> set = setID(row.values[0]);
        // A guide whose catalog set is not among the fetched sets is skipped and gets no entry in
        // guideSets.
        const auto it = set ? snapshot.sets.find(*set) : snapshot.sets.end();
        if (it == snapshot.sets.end())
            continue;
        snapshot.guideSets[row.id] = *set;
        SetFacts &facts = it->second;
        ++facts.guideCount;
        if (const std::optional<qint64> fetched = storedToInteger(row.values[1]))
            facts.oldestFetchMs = facts.oldestFetchMs ? std::min(*facts.oldestFetchMs, *fetched) : *fetched;
        else
            facts.hasUndatedGuide = true;
    }
    snapshot.copies.reserve(copies->size());
    for (const Context::ValueRow &row : *copies) {
        CopyFacts facts;
        facts.trashed = FromStored<bool>::get(row.values[0]);
        facts.favorite = FromStored<bool>::get(row.values[1]);
        facts.acquisitionUnknown = isUnknown(row.values[2]);
        facts.conditionUnknown = isUnknown(row.values[3]);
        const std::optional<ObjectID> set = setID(row.values[4]);
        if (const auto it = set ? snapshot.sets.find(*set) : snapshot.sets.end(); it != snapshot.sets.end()) {
            facts.set = set;
            if (!facts.trashed)
                countCopy(it->second, facts, +1); // every set is counted at install: none is marked touched
        }
        // Trashed copies, and copies without an indexed set, are still indexed. A trashed copy
        // counts toward the trash but adds nothing to its set's tallies.
        snapshot.trashed += facts.trashed ? 1 : 0;
        snapshot.copies.emplace(row.id, facts);
    }
    return snapshot;
}

void SidebarCountsViewModel::install(Snapshot snapshot)
{
    m_copies = std::move(snapshot.copies);
    m_sets = std::move(snapshot.sets);
    m_guideSets = std::move(snapshot.guideSets);
    m_trashed = snapshot.trashed;
    m_wishlist = snapshot.wishlist;
    // m_touched is emptied because the recount() after an install visits every set.
    m_touched.clear();
    m_numbers.clear();
    m_listSizes.fill(0); // the sets of the snapshot are in no list yet: the count places each
}

void SidebarCountsViewModel::readSet(const CatalogSet *set, SetFacts &facts)
{
    // When the set number changes, the set first leaves every list under its old number. Marking
    // it touched lets settle() place it again under the new number.
    if (facts.setNumber != set->setNumber()) {
        placeSet(facts, 0);
        facts.setNumber = set->setNumber();
    }
    m_touched.insert(set->objectID());
    const std::optional<QDateTime> lastAvailable = set->dateLastAvailable();
    facts.lastAvailableMs = lastAvailable ? std::optional(lastAvailable->toMSecsSinceEpoch()) : std::nullopt;
    // The guide facts are rebuilt from the set's current guides, and each guide is re-pointed at
    // this set in m_guideSets.
    facts.guideCount = 0;
    facts.hasUndatedGuide = false;
    facts.oldestFetchMs.reset();
    for (const CachedPriceGuide *guide : set->cachedPriceGuides()) {
        ++facts.guideCount;
        m_guideSets[guide->objectID()] = set->objectID();
        const std::optional<QDateTime> fetched = guide->lastFetchDate();
        if (!fetched) {
            facts.hasUndatedGuide = true;
            continue;
        }
        const qint64 ms = fetched->toMSecsSinceEpoch();
        facts.oldestFetchMs = facts.oldestFetchMs ? std::min(*facts.oldestFetchMs, ms) : ms;
    }
}

SidebarCountsViewModel::SetFacts &SidebarCountsViewModel::setEntry(const CatalogSet *set)
{
    // Only a set not yet indexed is read. An existing entry is returned as it is.
    const auto [it, inserted] = m_sets.try_emplace(set->objectID());
    if (inserted)
        readSet(set, it->second);
    return it->second;
}

void SidebarCountsViewModel::addToSet(const CopyFacts &facts, int sign)
{
    // Trashed copies and copies without an indexed set change no tallies. Otherwise the set is
    // marked touched so that settle() re-places it.
    if (facts.trashed || !facts.set)
        return;
    const auto it = m_sets.find(*facts.set);
    if (it == m_sets.end())
        return;
    m_touched.insert(it->first);
    countCopy(it->second, facts, sign);
}

void SidebarCountsViewModel::countCopy(SetFacts &set, const CopyFacts &facts, int sign)
{
    // The sign is +1 to add a copy and -1 to take it back out. Each tally counts the set's
    // untrashed copies that have that property.
    set.active += sign;
    set.favorite += facts.favorite ? sign : 0;
    set.acquisitionUnknown += facts.acquisitionUnknown ? sign : 0;
    set.conditionUnknown += facts.conditionUnknown ? sign : 0;
}

void SidebarCountsViewModel::setCopy(const ObjectID &id, const BrickSet *copy)
{
    // Removing first turns this into an update. For a copy just marked favorite, the old facts
    // take 1 off active, and the new facts add 1 back to active and 1 to favorite.
    removeCopy(id);
    CopyFacts facts;
    facts.trashed = copy->isTrashed();
    facts.favorite = copy->isFavorite();
    facts.acquisitionUnknown = SmartListRules::isUnknown(copy->acquisitionType());
    facts.conditionUnknown = SmartListRules::isUnknown(copy->overallCondition());
    if (const CatalogSet *set = copy->catalogSet()) {
        // A copy may name a set that is not indexed yet; setEntry() reads it in before the copy is
        // counted.
        setEntry(set);
        facts.set = set->objectID();
    }
    m_trashed += facts.trashed ? 1 : 0;
    addToSet(facts, +1);
    m_copies.emplace(id, facts);
}

void SidebarCountsViewModel::removeCopy(const ObjectID &id)
{
    const auto it = m_copies.find(id);
    if (it == m_copies.end())
        return;
    m_trashed -= it->second.trashed ? 1 : 0;
    addToSet(it->second, -1);
    m_copies.erase(it);
}

void SidebarCountsViewModel::refreshSet(const ObjectID &id)
{
    const auto it = m_sets.find(id);
    if (it == m_sets.end())
        return;
    // Only sets already indexed are refreshed. A set that is gone from the context, or deleted in
    // it, leaves the index.
    const CatalogSet *set = m_context.existingObject<CatalogSet>(id);
    if (!set || set->isDeleted()) {
        removeSet(id);
        return;
    }
    readSet(set, it->second);
}

void SidebarCountsViewModel::removeSet(const ObjectID &id)
{
    const auto it = m_sets.find(id);
    if (it == m_sets.end())
        return;
    // The store unlinks the copies of a deleted catalog set; they stay, counted in no set: their entries keep
    // the set's ID, which finds no entry any more (so nothing walks every copy here). The set's guides go
    // with it; their entries lead nowhere until their deletion arrives.
    placeSet(it->second, 0);
    m_touched.erase(id);
    m_sets.erase(it);
}

void SidebarCountsViewModel::updateWishlistCount()
{
    const auto items = m_context.count(WishlistItem::fetchRequest());
    // A failed count keeps the old wishlist number and shows the error.
    if (!items) {
        setError(items.error().description());
        return;
    }
    m_wishlist = *items;
}

void SidebarCountsViewModel::contextDidChange(const ObjectChanges &changes)
{
    if (m_reading) {
        m_arrivedWhileReading.push_back(changes);
        return;
    }
    // An invalidated notice cannot be applied piece by piece, so everything is read again.
    if (changes.invalidated) {
        reload();
        return;
    }
    bool wishlistChanged = false;
    const EntityDescription *copyEntity = &BrickSet::entity();
    const EntityDescription *setEntity = &CatalogSet::entity();
    const EntityDescription *guideEntity = &CachedPriceGuide::entity();
    const EntityDescription *wishEntity = &WishlistItem::entity();

    // Deletions are applied before insertions and updates.
    for (const ObjectID &id : changes.deleted) {
        if (id.entity() == copyEntity) {
            removeCopy(id);
        } else if (id.entity() == setEntity) {
            removeSet(id);
        } else if (id.entity() == guideEntity) {
            // A deleted guide can no longer name its set, so the set is found through m_guideSets
            // and read again.
            const auto it = m_guideSets.find(id);
            if (it != m_guideSets.end()) {
                const ObjectID set = it->second;
                m_guideSets.erase(it);
                refreshSet(set);
            }
        } else if (id.entity() == wishEntity) {
            wishlistChanged = true;
        }
    }
    auto follow = [&](const ObjectID &id) {
        if (id.entity() == copyEntity) {
            const BrickSet *copy = m_context.existingObject<BrickSet>(id);
            if (!copy || copy->isDeleted() || copy->objectID() != id)
                removeCopy(id);
            // Keyed by its current ID: a notice may still name a copy saved since by its temporary ID.
            if (copy && !copy->isDeleted())
                setCopy(copy->objectID(), copy);
        } else if (id.entity() == setEntity) {
            refreshSet(id);
        } else if (id.entity() == guideEntity) {
            // A guide that moved to another set refreshes both its old and its new set. A guide
            // left without a set refreshes only its old one.
            const CachedPriceGuide *guide = m_context.existingObject<CachedPriceGuide>(id);
            const CatalogSet *set = guide && !guide->isDeleted() ? guide->catalogSet() : nullptr;
            const auto old = m_guideSets.find(id);
            if (old != m_guideSets.end()) {
                const ObjectID oldSet = old->second;
                m_guideSets.erase(old);
                if (!set || set->objectID() != oldSet)
                    refreshSet(oldSet);
            }
            if (set)
                refreshSet(set->objectID());
        } else if (id.entity() == wishEntity) {
            wishlistChanged = true;
        }
    };
    for (const ObjectID &id : changes.inserted)
        follow(id);
    for (const ObjectID &id : changes.updated)
        follow(id);
    if (wishlistChanged)
        updateWishlistCount();
    // settle() turns the touched sets into list changes and publishes the counts once for each
    // notice.
    settle();
}

void SidebarCountsViewModel::contextDidSave(const ObjectChanges &changes)
{
    if (changes.inserted.isEmpty())
        return;
    // Objects inserted here were indexed under their temporary IDs: move them to their permanent ones.
    std::unordered_map<ObjectID, ObjectID> moved;
    // Each temporary-to-permanent mapping is looked up once and remembered. An object that is no
    // longer in the context keeps its temporary ID.
    auto permanent = [this, &moved](const ObjectID &id) {
        if (!id.isTemporary())
            return id;
        const auto known = moved.find(id);
        if (known != moved.end())
            return known->second;
        const ManagedObject *object = m_context.existingObject(id);
        const ObjectID now = object ? object->objectID() : id;
        moved.emplace(id, now);
        return now;
    };
    // The temporary keys are collected first, and each entry is then extracted and re-inserted
    // under its new key, so the loop never changes the map it is walking.
    auto rekey = [&permanent](auto &map) {
        std::vector<ObjectID> temporary;
        for (const auto &entry : map)
            if (entry.first.isTemporary())
                temporary.push_back(entry.first);
        for (const ObjectID &id : temporary) {
            auto node = map.extract(id);
            node.key() = permanent(id);
            map.insert(std::move(node));
        }
    };
    rekey(m_sets);
    rekey(m_copies);
    rekey(m_guideSets);
    // Links stored inside the values (a copy's set, a guide's set) need rewriting only when some
    // catalog set got a new ID.
    bool setsMoved = false;
    for (const auto &[from, to] : moved)
        setsMoved = setsMoved || (from.entity() == &CatalogSet::entity() && from != to);
    if (!setsMoved)
        return;
    for (auto &[id, facts] : m_copies)
        if (facts.set && facts.set->isTemporary())
            facts.set = permanent(*facts.set);
    for (auto &[guide, set] : m_guideSets)
        if (set.isTemporary())
            set = permanent(set);
}

uint SidebarCountsViewModel::listsOf(const SetFacts &set, qint64 now, std::optional<qint64> &nextChange) const
{
    // A set with no untrashed copies is in no list; any other set is always in allSets.
    if (set.active <= 0)
        return 0;
    auto noteChange = [&nextChange](qint64 at) { nextChange = nextChange ? std::min(*nextChange, at) : at; };
    uint lists = bit(Kind::allSets);
    if (set.favorite > 0)
        lists |= bit(Kind::favorites);
    if (set.acquisitionUnknown > 0)
        lists |= bit(Kind::unknownAcquisition);
    if (set.conditionUnknown > 0)
        lists |= bit(Kind::unknownCondition);
    // nextChange collects the earliest future moment at which a time test would flip. With now at
    // 3000 and a set last available at 5000, the set is not retired yet and 5001 is noted.
    if (set.lastAvailableMs) {
        if (*set.lastAvailableMs < now)
            lists |= bit(Kind::retired);
        else
            noteChange(*set.lastAvailableMs + 1);
    }
    // The pricing lists exclude each other. A set with no guide is in noPricing, one with an
    // undated or old guide is outdated, and otherwise the moment its oldest guide turns outdated
    // is noted.
    if (set.guideCount == 0) {
        lists |= bit(Kind::noPricing);
    } else if (set.hasUndatedGuide || SmartListRules::isOutdated(set.oldestFetchMs, now)) {
        lists |= bit(Kind::outdatedPricing);
    } else if (set.oldestFetchMs) {
        noteChange(*set.oldestFetchMs + outdatedAfterMs + 1);
    }
    return lists;
}

// Moves a catalog set into the lists given and out of the others, keeping the per-number counts.
void SidebarCountsViewModel::placeSet(SetFacts &set, uint lists)
{
    // XOR picks out the lists that differ. Old 0b0011 and new 0b0101 give 0b0110: the set leaves
    // favorites and enters unknownAcquisition, and allSets is left alone.
    const uint changed = set.lists ^ lists;
    if (changed == 0)
        return;
    NumberLists &number = m_numbers[set.setNumber];
    for (size_t i = 0; i < kSetLists.size(); ++i) {
        if (!((changed >> i) & 1U))
            continue;
        if ((lists >> i) & 1U) {
            // A list grows only when the first catalog set with this number enters it, and shrinks
            // only when the last one leaves, so two catalog sets that share a number count once.
            if (number.sets[i]++ == 0)
                ++m_listSizes[i];
        } else if (--number.sets[i] == 0) {
            --m_listSizes[i];
        }
    }
    set.lists = lists;
    // A number's entry is dropped once no set with that number is in any list.
    if (lists == 0 && std::all_of(number.sets.begin(), number.sets.end(), [](int n) { return n == 0; }))
        m_numbers.remove(set.setNumber);
}

// Counts the sets an edit touched; every set when the clock has passed a moment at which one changes lists.
void SidebarCountsViewModel::settle()
{
    const qint64 now = nowMs();
    // Once a noted moment has passed, sets other than the touched ones may have changed list, so
    // everything is recounted.
    if (m_nextChangeMs && now >= *m_nextChangeMs) {
        recount();
        return;
    }
    // Starting from the current next moment keeps the deadlines of untouched sets. A stale
    // deadline at worst brings a recount that changes nothing.
    std::optional<qint64> next = m_nextChangeMs;
    for (const ObjectID &id : m_touched) {
        const auto it = m_sets.find(id);
        if (it != m_sets.end())
            placeSet(it->second, listsOf(it->second, now, next));
    }
    m_touched.clear();
    publish(now, next);
}

void SidebarCountsViewModel::recount()
{
    const qint64 now = nowMs();
    // Starting from no next moment recomputes the deadline from every set, which drops stale ones.
    std::optional<qint64> next;
    for (auto &[id, set] : m_sets)
        placeSet(set, listsOf(set, now, next));
    m_touched.clear();
    publish(now, next);
}

void SidebarCountsViewModel::publish(qint64 now, std::optional<qint64> nextChange)
{
    m_nextChangeMs = nextChange;
    // The delay is at least 1 ms, and one wait lasts at most longestTimerWaitMs. A longer gap ends
    // in a recount, which schedules the rest.
    m_nextDelay = nextChange ? std::optional(std::max<qint64>(*nextChange - now, 1)) : std::nullopt;
    if (m_nextDelay)
        m_timer->start(int(std::min(*m_nextDelay, longestTimerWaitMs)));
    else
        m_timer->stop();

    std::vector<int> counts(size_t(kKindCount), 0);
    for (size_t i = 0; i < kSetLists.size(); ++i)
        counts[size_t(kSetLists[i])] = m_listSizes[i];
    counts[size_t(Kind::wishlist)] = m_wishlist;
    counts[size_t(Kind::trash)] = m_trashed;
    // countsChanged() is emitted only when some count differs.
    if (counts == m_counts)
        return;
    m_counts = std::move(counts);
    emit countsChanged();
}

} // namespace Kestrova
