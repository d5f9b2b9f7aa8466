#include "SidebarCountsViewModel.h"

#include "Models/BrickSet.h"
#include "Models/CachedPriceGuide.h"
#include "Models/CatalogSet.h"
#include "Models/WishlistItem.h"
#include "Store/Context.h"

#include <QHash>
#include <QTimer>

#include <algorithm>

namespace Kestrova {

namespace {

using Kind = SidebarItem::Kind;

constexpr int kKindCount = int(Kind::catalogAllThemes) + 1;

bool isUnknownOrAbsent(const std::optional<QString> &raw)
{
    return !raw || *raw == QLatin1String("unknown");
}

uint bit(Kind kind)
{
    return 1U << uint(kind);
}

} // namespace

SidebarCountsViewModel::SidebarCountsViewModel(Context &context, Clock clock, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_clock(std::move(clock))
    , m_timer(new QTimer(this))
    , m_counts(size_t(kKindCount), 0)
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &SidebarCountsViewModel::recount);
    connect(&m_context, &Context::objectsDidChange, this, &SidebarCountsViewModel::contextDidChange);
    connect(&m_context, &Context::didSave, this, &SidebarCountsViewModel::contextDidSave);
    reload();
}

SidebarCountsViewModel::~SidebarCountsViewModel() = default;

int SidebarCountsViewModel::count(Kind kind) const
{
    return m_counts[size_t(kind)];
}

qint64 SidebarCountsViewModel::nowMs() const
{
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
    FetchRequest setRequest = CatalogSet::fetchRequest();
    setRequest.setRelationshipsToPrefetch({ QStringLiteral("cachedPriceGuides") });
    const auto sets = m_context.fetch<CatalogSet>(setRequest);
    if (!sets) {
        setError(sets.error().description());
        return;
    }
    const auto copies = m_context.fetch<BrickSet>(BrickSet::fetchRequest());
    if (!copies) {
        setError(copies.error().description());
        return;
    }
    m_copies.clear();
    m_sets.clear();
    m_guideSets.clear();
    m_trashed = 0;
    for (const CatalogSet *set : *sets)
        readSet(set, m_sets[set->objectID()]);
    m_copies.reserve(size_t(copies->size()));
    for (const BrickSet *copy : *copies)
        setCopy(copy->objectID(), copy);
    setError(QString());
    updateWishlistCount();
    recount();
}

void SidebarCountsViewModel::readSet(const CatalogSet *set, SetFacts &facts)
{
    facts.setNumber = set->setNumber();
    const std::optional<QDateTime> lastAvailable = set->dateLastAvailable();
    facts.lastAvailableMs = lastAvailable ? std::optional(lastAvailable->toMSecsSinceEpoch()) : std::nullopt;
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
    const auto [it, inserted] = m_sets.try_emplace(set->objectID());
    if (inserted)
        readSet(set, it->second);
    return it->second;
}

void SidebarCountsViewModel::addToSet(const CopyFacts &facts, int sign)
{
    if (facts.trashed || !facts.set)
        return;
    const auto it = m_sets.find(*facts.set);
    if (it == m_sets.end())
        return;
    SetFacts &set = it->second;
    set.active += sign;
    set.favorite += facts.favorite ? sign : 0;
    set.acquisitionUnknown += facts.acquisitionUnknown ? sign : 0;
    set.conditionUnknown += facts.conditionUnknown ? sign : 0;
}

void SidebarCountsViewModel::setCopy(const ObjectID &id, const BrickSet *copy)
{
    removeCopy(id);
    CopyFacts facts;
    facts.trashed = copy->isTrashed();
    facts.favorite = copy->isFavorite();
    facts.acquisitionUnknown = isUnknownOrAbsent(copy->acquisitionType());
    facts.conditionUnknown = isUnknownOrAbsent(copy->overallCondition());
    if (const CatalogSet *set = copy->catalogSet()) {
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
    // The store unlinks the copies of a deleted catalog set; they stay, counted in no set.
    for (auto &[copyID, facts] : m_copies) {
        if (facts.set == id) {
            addToSet(facts, -1);
            facts.set.reset();
        }
    }
    m_sets.erase(it);
    std::erase_if(m_guideSets, [&id](const auto &entry) { return entry.second == id; });
}

void SidebarCountsViewModel::updateWishlistCount()
{
    const auto items = m_context.count(WishlistItem::fetchRequest());
    if (!items) {
        setError(items.error().description());
        return;
    }
    m_wishlist = *items;
}

void SidebarCountsViewModel::contextDidChange(const ObjectChanges &changes)
{
    if (changes.invalidated) {
        reload();
        return;
    }
    bool wishlistChanged = false;
    const EntityDescription *copyEntity = &BrickSet::entity();
    const EntityDescription *setEntity = &CatalogSet::entity();
    const EntityDescription *guideEntity = &CachedPriceGuide::entity();
    const EntityDescription *wishEntity = &WishlistItem::entity();

    for (const ObjectID &id : changes.deleted) {
        if (id.entity() == copyEntity) {
            removeCopy(id);
        } else if (id.entity() == setEntity) {
            removeSet(id);
        } else if (id.entity() == guideEntity) {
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
    recount();
}

void SidebarCountsViewModel::contextDidSave(const ObjectChanges &changes)
{
    if (changes.inserted.isEmpty())
        return;
    // Objects inserted here were indexed under their temporary IDs: move them to their permanent ones.
    std::unordered_map<ObjectID, ObjectID> moved;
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

void SidebarCountsViewModel::recount()
{
    const qint64 now = nowMs();
    std::optional<qint64> next;
    auto noteChange = [&next](qint64 at) { next = next ? std::min(*next, at) : at; };

    // Distinct set numbers: the lists each set number is in, joined over the catalog sets sharing a number.
    QHash<QString, uint> lists;
    lists.reserve(qsizetype(m_sets.size()));
    for (const auto &[id, set] : m_sets) {
        if (set.active <= 0)
            continue;
        uint mask = bit(Kind::allSets);
        if (set.favorite > 0)
            mask |= bit(Kind::favorites);
        if (set.acquisitionUnknown > 0)
            mask |= bit(Kind::unknownAcquisition);
        if (set.conditionUnknown > 0)
            mask |= bit(Kind::unknownCondition);
        if (set.lastAvailableMs) {
            if (*set.lastAvailableMs < now)
                mask |= bit(Kind::retired);
            else
                noteChange(*set.lastAvailableMs + 1);
        }
        if (set.guideCount == 0) {
            mask |= bit(Kind::noPricing);
        } else if (set.hasUndatedGuide || (set.oldestFetchMs && now - *set.oldestFetchMs > outdatedAfterMs)) {
            mask |= bit(Kind::outdatedPricing);
        } else if (set.oldestFetchMs) {
            noteChange(*set.oldestFetchMs + outdatedAfterMs + 1);
        }
        lists[set.setNumber] |= mask;
    }
    std::vector<int> counts(size_t(kKindCount), 0);
    for (const uint mask : std::as_const(lists))
        for (int kind = 0; kind < kKindCount; ++kind)
            counts[size_t(kind)] += (mask >> kind) & 1U;
    counts[size_t(Kind::wishlist)] = m_wishlist;
    counts[size_t(Kind::trash)] = m_trashed;

    m_nextDelay = next ? std::optional(std::max<qint64>(*next - now, 1)) : std::nullopt;
    if (m_nextDelay)
        m_timer->start(int(std::min(*m_nextDelay, longestTimerWaitMs)));
    else
        m_timer->stop();

    if (counts == m_counts)
        return;
    m_counts = std::move(counts);
    emit countsChanged();
}

} // namespace Kestrova
