#pragma once

#include "Store/ObjectChanges.h"
#include "Store/ObjectID.h"
#include "Store/StoreError.h"
#include "ViewModels/SidebarItem.h"
#include "ViewModels/SmartListRules.h"

#include <KestrovaCore/Expected.h>

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QTimer;

namespace Kestrova {

class BrickSet;
class CatalogSet;
class Container;
class Context;

// The numbers of the sidebar's count badges, kept over the window's view context:
//
//   allSets, favorites, unknownAcquisition, unknownCondition, retired   distinct set numbers of the copies
//       not in the trash that the list selects (favourite; acquisition or condition unknown by
//       SmartListRules; catalog set's last-available date before now)
//   noPricing        distinct set numbers of copies not in the trash whose catalog set has no price guide
//   outdatedPricing  the same for sets with a guide that SmartListRules calls outdated
//   wishlist, trash  wishlist items and trashed copies, as objects
//   every other item 0 (no badge)
//
// Copies without a catalog set count in no distinct-set number. "Now" is the clock's time of each count.
//
// The counts follow the context: the start reads a few values of every copy, catalog set and price guide
// (not whole objects); after that, local edits, merged saves of other contexts and batch deletes update an
// index of the copies and catalog sets they concern (not a refetch), and each set number keeps how many of
// its catalog sets are in each list, so an edit costs the same whatever the collection's size. A timer
// recounts every set when the clock reaches the next moment at which a set retires or a price guide ages
// past seven days. countsChanged() is sent only when a number changed.
//
// Given the container of the context, the view model reads on the container's pool (the window shows at once;
// the badges follow when the read is in), unless the context holds unsaved changes, which only it can see.
// Changes announced while such a read runs are applied to its result when it arrives.
//
// GUI thread only; the context (and the container) must outlive the view model. A failed read of the store
// leaves the last numbers and sets errorText() until a read succeeds.
class SidebarCountsViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

public:
    using Clock = std::function<QDateTime()>;
    using Kind = SidebarItem::Kind;

    // Seven days: a price guide older than this is outdated.
    static constexpr qint64 outdatedAfterMs = SmartListRules::outdatedAfterMs;
    // The longest wait of the recount timer, so a clock that jumps (a suspended machine) is caught up soon.
    static constexpr qint64 longestTimerWaitMs = qint64(10) * 60 * 1000;

    explicit SidebarCountsViewModel(
        Context &context, Clock clock = {}, Container *backgroundReads = nullptr, QObject *parent = nullptr);
    ~SidebarCountsViewModel() override;

    // The badge number of a row; 0 draws no badge.
    int count(Kind kind) const;
    QString errorText() const { return m_errorText; }

    // Counts every set again at the clock's current time (the timer calls it; tests call it after moving
    // their clock).
    void recount();
    // Reads every copy, catalog set and price guide again (the start, and after a failed read).
    void reload();
    // A read on the container's pool has not come back yet.
    bool isReading() const { return m_reading; }
    // When the timer recounts next, in ms from the last count; none when no set or guide is waiting to
    // change its lists.
    std::optional<qint64> nextRecountDelay() const { return m_nextDelay; }

signals:
    void countsChanged();
    void errorTextChanged();

private:
    struct CopyFacts
    {
        bool trashed = false;
        bool favorite = false;
        bool acquisitionUnknown = false;
        bool conditionUnknown = false;
        // Its catalog set; after that set's deletion the ID finds no entry (the store never gives a key again).
        std::optional<ObjectID> set;
    };
    struct SetFacts
    {
        QString setNumber;
        std::optional<qint64> lastAvailableMs;
        int guideCount = 0;
        bool hasUndatedGuide = false;
        std::optional<qint64> oldestFetchMs;
        // Copies not in the trash linked to the set, and of those the favourite and unknown ones.
        int active = 0;
        int favorite = 0;
        int acquisitionUnknown = 0;
        int conditionUnknown = 0;
        // The lists (bits of the distinct-set lists) the set is counted in now.
        uint lists = 0;
    };
    // Per set number: how many of its catalog sets are in each distinct-set list.
    struct NumberLists
    {
        std::array<int, 7> sets {};
    };

    // What a read of the store gives: the index of every copy, catalog set and guide, before any count.
    struct Snapshot
    {
        std::unordered_map<ObjectID, CopyFacts> copies;
        std::unordered_map<ObjectID, SetFacts> sets;
        std::unordered_map<ObjectID, ObjectID> guideSets;
        int trashed = 0;
        int wishlist = 0;
    };
    // Reads the snapshot through the context given (any thread's own context).
    static KestrovaCore::Expected<Snapshot, StoreError> readSnapshot(Context &context);
    void readInBackground();
    void finishRead(KestrovaCore::Expected<Snapshot, StoreError> read);
    void install(Snapshot snapshot);

    void contextDidChange(const ObjectChanges &changes);
    void contextDidSave(const ObjectChanges &changes);
    void setCopy(const ObjectID &id, const BrickSet *copy);
    void removeCopy(const ObjectID &id);
    void addToSet(const CopyFacts &facts, int sign);
    static void countCopy(SetFacts &set, const CopyFacts &facts, int sign);
    uint listsOf(const SetFacts &set, qint64 now, std::optional<qint64> &nextChange) const;
    void placeSet(SetFacts &set, uint lists);
    void settle();
    void publish(qint64 now, std::optional<qint64> nextChange);
    SetFacts &setEntry(const CatalogSet *set);
    void readSet(const CatalogSet *set, SetFacts &facts);
    void refreshSet(const ObjectID &id);
    void removeSet(const ObjectID &id);
    void updateWishlistCount();
    void setError(const QString &text);
    qint64 nowMs() const;

    Context &m_context;
    Clock m_clock;
    Container *m_backgroundReads;
    bool m_reading = false;
    bool m_readAgain = false;
    // Changes the context announced while a background read ran, applied to its result in order.
    std::vector<ObjectChanges> m_arrivedWhileReading;
    QTimer *m_timer;
    std::unordered_map<ObjectID, CopyFacts> m_copies;
    std::unordered_map<ObjectID, SetFacts> m_sets;
    std::unordered_map<ObjectID, ObjectID> m_guideSets; // price guide -> its catalog set
    std::unordered_set<ObjectID> m_touched; // catalog sets whose lists may have changed since the last count
    QHash<QString, NumberLists> m_numbers;
    std::array<int, 7> m_listSizes {}; // set numbers in each distinct-set list
    std::optional<qint64> m_nextChangeMs; // when a set retires or a guide ages next
    std::vector<int> m_counts;
    int m_trashed = 0;
    int m_wishlist = 0;
    std::optional<qint64> m_nextDelay;
    QString m_errorText;
};

} // namespace Kestrova
