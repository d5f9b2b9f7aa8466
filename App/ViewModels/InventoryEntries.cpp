/*
 * Holds the owned entry of every copy, the facts of every catalog set, and a vector of entry
 * pointers kept in rank-then-key order. load and reloadSets rebuild the sets through readSets,
 * point each entry at its set's facts through link, and reorder everything with sortAll. put,
 * remove and rekey keep that order by taking an entry out with unplace and inserting it again at
 * placeOf's binary-search position. Entries point into the facts vector of the current Sets, so a
 * replaced Sets goes to Retired rather than being destroyed. Currency codes pass through m_codes
 * so that equal codes share one QString.
 */
#include "InventoryEntries.h"

#include <algorithm>

namespace Kestrova {

namespace {

using Entry = InventoryRows::Entry;

int rankOf(const Entry &entry)
{
    return entry.set ? entry.set->rank : -1; // no catalog set: an empty key, before every set
}

// The same order sortAll builds, rank first and then keyBefore on the copies' keys; placeOf's
// binary search relies on the two agreeing.
bool before(const Entry *a, const Entry *b)
{
    const int x = rankOf(*a);
    const int y = rankOf(*b);
    return x != y ? x < y : keyBefore(a->id.key(), b->id.key());
}

} // namespace

InventoryEntries::Sets InventoryEntries::readSets(std::vector<Context::ValueRow> rows)
{
    Sets sets;
    sets.facts.reserve(rows.size());
    sets.byKey.reserve(qsizetype(rows.size()));
    for (Context::ValueRow &row : rows) {
        SetFacts &facts = sets.facts.emplace_back(InventoryRows::setFactsOf(row.values));
        // index is the place in facts; filtered uses it to judge the search once per set, and
        // byKey maps a set's key to it.
        facts.index = int(sets.facts.size() - 1);
        // With a duplicate key, QHash::insert keeps the later row's index in byKey, while both
        // rows stay in facts.
        sets.byKey.insert(row.id.key(), facts.index);
    }
    // Set numbers as the store orders texts (by code point); equal numbers share a rank.
    std::vector<SetFacts *> byNumber;
    byNumber.reserve(sets.facts.size());
    for (SetFacts &facts : sets.facts)
        byNumber.push_back(&facts);
    const auto numberOrder
        = [](const SetFacts *a, const SetFacts *b) { return compareCodePoints(a->setNumber, b->setNumber) < 0; };
    std::sort(byNumber.begin(), byNumber.end(), numberOrder);
    int rank = 0;
    for (size_t i = 0; i < byNumber.size(); ++i) {
        // The rank rises only when the previous number sorts strictly before this one: for "10",
        // "10", "2" (code point order), the ranks are 0, 0, 1.
        if (i > 0 && numberOrder(byNumber[i - 1], byNumber[i]))
            ++rank;
        byNumber[i]->rank = rank;
    }
    return sets;
}

bool InventoryEntries::link(Entry &entry) const
{
    entry.set = nullptr;
    // A copy without a set key gets no facts and still counts as linked.
    if (!entry.setKey)
        return true;
    const auto set = m_sets.byKey.constFind(*entry.setKey);
    // The key is not among the sets read: false, with entry.set left null.
    if (set == m_sets.byKey.constEnd())
        return false;
    entry.set = &m_sets.facts[size_t(*set)];
    return true;
}

// By rank in one pass (ranks are dense, at most one per set), then each rank's copies by key: they mostly
// come in key order already, as the store reads its rows.
void InventoryEntries::sortAll()
{
    // A counting sort: rank r's count goes to starts[r + 2], and after the prefix sums starts[r +
    // 1] is where rank r begins. With ranks -1, 0, 0 and one set, the counts [0, 1, 2] become [0,
    // 1, 3].
    std::vector<size_t> starts(m_sets.facts.size() + 2, 0); // a bucket per rank + 1 (no set first), then the end
    for (const Entry *entry : m_ordered)
        ++starts[size_t(rankOf(*entry) + 2)];
    for (size_t i = 1; i < starts.size(); ++i)
        starts[i] += starts[i - 1];
    std::vector<Entry *> sorted(m_ordered.size());
    for (Entry *entry : m_ordered)
        sorted[starts[size_t(rankOf(*entry) + 1)]++] = entry;
    // starts[r + 1] is now the end of rank r's run, and so the start of the next one.
    const auto byKey = [](const Entry *a, const Entry *b) { return keyBefore(a->id.key(), b->id.key()); };
    size_t begin = 0;
    // Bucket b holds rank b - 1. Runs shorter than two need no sort, and the linear is_sorted
    // check spares the sort for runs already in key order.
    for (size_t bucket = 0; bucket + 1 < starts.size(); ++bucket) {
        const size_t end = starts[bucket];
        if (end > begin + 1
            && !std::is_sorted(sorted.begin() + qsizetype(begin), sorted.begin() + qsizetype(end), byKey))
            std::sort(sorted.begin() + qsizetype(begin), sorted.begin() + qsizetype(end), byKey);
        begin = end;
    }
    m_ordered.swap(sorted);
}

std::vector<Entry *>::iterator InventoryEntries::placeOf(const Entry &entry)
{
    // Needs m_ordered sorted by before; gives the first entry that is not before this one, which
    // is where an entry with equal rank and key starts.
    return std::lower_bound(m_ordered.begin(), m_ordered.end(), &entry, before);
}

// The entry of the values, its currency codes shared with every other entry's: a handful of codes over the
// whole collection, held once.
Entry InventoryEntries::read(const ObjectID &id, const std::vector<StoredValue> &values)
{
    Entry entry = InventoryRows::entryOf(id, values);
    // Both codes take the same path, through pointers to the two optional fields; an absent code
    // is left absent.
    for (std::optional<QString> *code : { &entry.priceCurrency, &entry.disposalCurrency }) {
        if (!*code)
            continue;
        auto known = m_codes.constFind(**code);
        if (known == m_codes.constEnd())
            known = m_codes.insert(**code);
        *code = *known;
    }
    return entry;
}

InventoryEntries::~InventoryEntries()
{
    // m_entries owns every entry; m_ordered only borrows them.
    qDeleteAll(m_entries);
}

InventoryEntries::Retired InventoryEntries::load(
    std::vector<Context::ValueRow> copies, std::vector<Context::ValueRow> sets)
{
    Retired retired;
    // Entries still point into the old facts until they are relinked below; moving the Sets into
    // Retired keeps the vector's buffer, so those pointers stay valid until Retired is released.
    retired.sets.push_back(std::exchange(m_sets, readSets(std::move(sets))));
    QHash<ObjectID, Entry *> kept;
    kept.reserve(qsizetype(copies.size()));
    m_ordered.clear();
    m_ordered.reserve(copies.size());
    m_temporary.clear();
    for (const Context::ValueRow &row : copies) {
        // Reusing the entry already held keeps its address for row lists. Whatever is left in
        // m_entries after the loop is a copy no longer fetched.
        Entry *entry = m_entries.take(row.id);
        if (!entry)
            entry = new Entry;
        *entry = read(row.id, row.values);
        link(*entry); // a link to a set that is gone counts as none, as in the store's order
        m_ordered.push_back(entry);
        kept.insert(row.id, entry);
        if (row.id.isTemporary())
            m_temporary.insert(row.id);
    }
    for (Entry *entry : std::as_const(m_entries))
        retired.entries.emplace_back(entry);
    m_entries.swap(kept);
    // One sort after every entry is read, rather than a binary-search insert per copy.
    sortAll();
    return retired;
}

InventoryEntries::SetsRead InventoryEntries::reloadSets(std::vector<Context::ValueRow> rows, Retired &retired)
{
    Sets sets = readSets(std::move(rows));
    const auto sameAsBefore = [this, &sets](qint64 key, int index) {
        const auto old = m_sets.byKey.constFind(key);
        return old != m_sets.byKey.constEnd() && m_sets.facts[size_t(*old)].sameFacts(sets.facts[size_t(index)]);
    };
    // Unchanged only when the counts match and every new key had equal facts under the same key
    // before.
    bool same = sets.facts.size() == m_sets.facts.size();
    for (auto it = sets.byKey.cbegin(); same && it != sets.byKey.cend(); ++it)
        same = sameAsBefore(it.key(), it.value());
    if (same)
        return SetsRead::unchanged;
    retired.sets.push_back(std::exchange(m_sets, std::move(sets)));
    bool linked = true;
    // link is called before the && so every entry is relinked, even after one has failed.
    for (Entry *entry : m_ordered)
        linked = link(*entry) && linked;
    // The entries whose sets are gone are left with no facts and the order is not rebuilt; only
    // load() puts them right.
    if (!linked)
        return SetsRead::linkLost;
    sortAll();
    return SetsRead::changed;
}

bool InventoryEntries::put(const ObjectID &id, const std::vector<StoredValue> &values, Entry **placed)
{
    Entry fresh = read(id, values);
    // link runs first, so a false return leaves every member as it was.
    if (!link(fresh))
        return false;
    // operator[] inserts a null slot for an ID not held yet.
    Entry *&slot = m_entries[id];
    if (slot) {
        // unplace must run before the overwrite: it searches by the entry's old rank and key.
        unplace(*slot);
    } else {
        slot = new Entry;
        if (id.isTemporary())
            m_temporary.insert(id);
    }
    *slot = std::move(fresh);
    m_ordered.insert(placeOf(*slot), slot);
    if (placed)
        *placed = slot;
    return true;
}

void InventoryEntries::remove(const ObjectID &id, Retired &retired)
{
    Entry *entry = m_entries.take(id);
    if (!entry)
        return;
    unplace(*entry);
    retired.entries.emplace_back(entry);
    m_temporary.erase(id);
}

void InventoryEntries::rekey(const ObjectID &from, const ObjectID &to)
{
    Entry *entry = m_entries.take(from);
    if (!entry)
        return;
    // Taken out before the ID changes, since placeOf searches by the old key; the new ID is not
    // added to m_temporary.
    unplace(*entry);
    entry->id = to;
    m_entries.insert(to, entry);
    m_temporary.erase(from);
    m_ordered.insert(placeOf(*entry), entry);
}

void InventoryEntries::unplace(const Entry &entry)
{
    // placeOf finds the first entry with equal rank and key; the scan goes on from there to this
    // very pointer.
    const auto at = std::find(placeOf(entry), m_ordered.end(), &entry);
    Q_ASSERT(at != m_ordered.end());
    if (at != m_ordered.end())
        m_ordered.erase(at);
}

bool InventoryEntries::contains(const ObjectID &id) const
{
    return m_entries.contains(id);
}

std::vector<ObjectID> InventoryEntries::temporaryIDs() const
{
    // The order follows the unordered_set, so it is unspecified.
    return { m_temporary.begin(), m_temporary.end() };
}

} // namespace Kestrova
