#pragma once

#include "Store/Context.h"
#include "ViewModels/InventoryRows.h"

#include <QHash>
#include <QSet>

#include <memory>
#include <unordered_set>
#include <vector>

namespace Kestrova {

// What the inventory spreadsheet read of the collection: the facts of every catalog set and the entry of
// every copy not in the trash, with the entries in the spreadsheet's order: by the set number of their
// catalog set as the store orders it (none first, then texts by code point), ties in the store's order of
// the copies (keyBefore). It is filled from value rows (Context::fetchValues of InventoryRows::copyColumns()
// and setColumns()) and follows single copies by their values, without reading the store itself.
//
// An entry keeps its address while its copy stays (a reload reuses it), so row lists that point at entries
// keep their rows. Entries and facts that leave are handed back as Retired: keep that until every list
// that pointed at them has let go. Plain data; use it on one thread.
class InventoryEntries
{
public:
    using Entry = InventoryRows::Entry;
    using SetFacts = InventoryRows::SetFacts;
    // The facts of the sets read (an entry points at its set's), and their places by the sets' keys.
    struct Sets
    {
        std::vector<SetFacts> facts;
        QHash<qint64, int> byKey;
    };

    struct Retired
    {
        std::vector<std::unique_ptr<Entry>> entries;
        std::vector<Sets> sets;
    };

    InventoryEntries() = default;
    ~InventoryEntries();
    InventoryEntries(const InventoryEntries &) = delete;
    InventoryEntries &operator=(const InventoryEntries &) = delete;

    // Every copy and every catalog set anew.
    Retired load(std::vector<Context::ValueRow> copies, std::vector<Context::ValueRow> sets);
    // Every catalog set anew, the copies as they were: unchanged (and nothing changed) when no set differs in
    // what the rows read of it, or in being there; linkLost when a copy's set is no longer among them (it
    // was deleted, or saved under a new key): then only a load() of every copy puts the entries right.
    enum class SetsRead { unchanged, changed, linkLost };
    SetsRead reloadSets(std::vector<Context::ValueRow> sets, Retired &retired);
    // A copy read anew (new or changed), put in its place; false (and nothing changed) when its catalog set
    // is not among the sets read. The entry, when placed, through `placed`.
    bool put(const ObjectID &id, const std::vector<StoredValue> &values, Entry **placed = nullptr);
    // Takes a copy out (nothing when it is not in).
    void remove(const ObjectID &id, Retired &retired);
    // A copy saved since it was read moves from its temporary ID to its permanent one.
    void rekey(const ObjectID &from, const ObjectID &to);

    bool contains(const ObjectID &id) const;
    const std::vector<Entry *> &ordered() const { return m_ordered; }
    qsizetype setCount() const { return qsizetype(m_sets.facts.size()); }
    // The IDs of the entries still under a temporary ID.
    std::vector<ObjectID> temporaryIDs() const;

private:
    static Sets readSets(std::vector<Context::ValueRow> rows);
    Entry read(const ObjectID &id, const std::vector<StoredValue> &values);
    bool link(Entry &entry) const;
    void sortAll();
    std::vector<Entry *>::iterator placeOf(const Entry &entry);
    void unplace(const Entry &entry);

    Sets m_sets;
    QHash<ObjectID, Entry *> m_entries; // owned
    std::vector<Entry *> m_ordered;
    std::unordered_set<ObjectID> m_temporary; // the entries under a temporary ID
    QSet<QString> m_codes; // the currency codes read
};

} // namespace Kestrova
