#pragma once

#include "PartLine.h"
#include "Store/ObjectID.h"
#include "Store/StoreError.h"
#include "ViewModels/ViewModelEnvironment.h"

#include <KestrovaCore/Expected.h>

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace Kestrova {

class BrickSet;
class CatalogColor;
class CatalogPart;
class Container;
class Context;
class PartInventoryEntry;

// The parts checklist of one owned copy: the lines of its catalog set's newest inventory (spares left out),
// how many of each the collector found for this copy, and the filters, search, sort and grouping the
// checklist window shows them through.
//
// Owned counts are the copy's PartInventoryEntry objects, by line key; an entry exists from a line's first
// count until its count falls back to 0. The view context holds the stored entries only. Every change of a
// count (increment, decrement, markAllComplete, resetAll) is handed to the container's pending changes
// (key "counts <copy URI>"), stored off the GUI thread, and raises `revision` by one. Until the store
// takes them the changed counts are pending: ownedCount() and the totals show them, hasUnsavedCounts() and
// isUnsaved() mark them, and every checklist of the copy (one opened later included) sees them. A failed
// save is logged under "persistence", its text is `saveError` (empty once stored), and it is retried
// until stored.
//
// Derived lists (filteredItems, availableColors, availableCategories) and the totals are computed at every
// call from the current state; nothing of them is kept.
//
// A copy deleted meanwhile (the trash emptied while the checklist is open) leaves the checklist with
// nothing to count: isCopyGone() turns true, every count reads 0 and the count changes do nothing.
//
// Counts that cannot be read (the store is locked by another program, an I/O error) are never taken for
// none: `readError` says so, the counts read before stay shown, no count change is taken (a change made
// over counts it has not read would store over the real ones), and the counts are read again every
// readRetryMs and at each change of the view context until they read. Until a first read succeeds there is
// no count to show: hasCounts() is false and a line shows only what it needs (its pending count excepted).
//
// GUI thread only. The copy must be an object of `viewContext`; both outlive the view model. Each view
// model holds its own state: two checklists never share anything but the store.
class PartsChecklistViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(qint64 revision READ revision NOTIFY revisionChanged)
    Q_PROPERTY(QString saveError READ saveError NOTIFY saveErrorChanged)
    Q_PROPERTY(bool isCopyGone READ isCopyGone NOTIFY copyGoneChanged)
    Q_PROPERTY(QString readError READ readError NOTIFY readErrorChanged)

public:
    using ChecklistItem = PartLine;

    struct ColorInfo
    {
        qint64 colorID = 0;
        QString name;
        QString hexCode;
        friend bool operator==(const ColorInfo &, const ColorInfo &) = default;
    };

    enum class FilterMode { all, incomplete, complete };
    using GroupMode = PartGroupMode;
    using SortMode = PartSortMode;

    // The raw strings the pickers show, and every case in declaration order.
    static QString rawValue(FilterMode mode);
    static QString rawValue(GroupMode mode) { return PartLines::rawValue(mode); }
    static QString rawValue(SortMode mode) { return PartLines::rawValue(mode); }
    static const QList<FilterMode> &allFilterModes();
    static const QList<GroupMode> &allGroupModes() { return PartLines::allGroupModes(); }
    static const QList<SortMode> &allSortModes();

    // The wait before counts that could not be read are read again.
    static constexpr int readRetryMs = 2000;

    static inline const QString noCatalogSetMessage
        = QStringLiteral("BrickSet has no catalogSet — cannot create inventory entry");

    PartsChecklistViewModel(
        BrickSet &brickSet, Container &container, const ViewModelEnvironment &environment, QObject *parent = nullptr);
    ~PartsChecklistViewModel() override;

    BrickSet &brickSet() const { return m_brickSet; }
    // The key of a copy's pending counts ("counts <copy URI>"), and the start every such key has.
    static QString pendingKey(const ObjectID &copyID);
    static QString pendingKindPrefix();
    // The copy's catalog set name, else its set number, else "Unknown Set".
    QString title() const;

    // Fills the lines from the catalog and the entries from the store; isLoading is true until it ends. The
    // catalog is read on the environment's catalog pool and the lines arrive later, from the event loop, with
    // the entries (a load made meanwhile replaces it); without a catalog or a catalog set the load ends at
    // once, the lines and entries staying as they were.
    void load();

    const std::vector<ChecklistItem> &items() const { return m_items; }
    bool isLoading() const { return m_isLoading; }
    qint64 revision() const { return m_revision; }
    const QHash<QString, PartInventoryEntry *> &entriesByKey() const { return m_entriesByKey; }
    const QString &saveError() const { return m_saveError; }
    // The copy was deleted from the store: nothing is counted any more.
    bool isCopyGone() const { return m_copyGone; }
    // Why the copy's counts cannot be read now; empty once they were read.
    const QString &readError() const { return m_readError; }
    // Whether the counts take changes: the copy is there and its counts were read.
    bool canCount() const { return !m_copyGone && m_readError.isEmpty(); }
    // Whether there are counts to show: false only while the counts cannot be read and never were.
    bool hasCounts() const { return m_countsRead || m_readError.isEmpty(); }

    const QString &searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    SortMode sortBy() const { return m_sortBy; }
    void setSortBy(SortMode mode);
    GroupMode groupBy() const { return m_groupBy; }
    void setGroupBy(GroupMode mode);
    FilterMode filterMode() const { return m_filterMode; }
    void setFilterMode(FilterMode mode);
    const QSet<qint64> &selectedColors() const { return m_selectedColors; }
    void setSelectedColors(const QSet<qint64> &colors);
    const QSet<QString> &selectedCategories() const { return m_selectedCategories; }
    void setSelectedCategories(const QSet<QString> &categories);

    // The owned count of a line (the pending one, else the stored one; 0 without an entry) and whether it
    // is complete.
    qint32 ownedCount(const ChecklistItem &item) const;
    // Counts of the copy are not stored yet; the line's count is one of them.
    bool hasUnsavedCounts() const;
    bool isUnsaved(const ChecklistItem &item) const;
    bool isComplete(const ChecklistItem &item) const;
    // Whether the line's owned count is known: there are counts, or its count is pending.
    bool hasCount(const ChecklistItem &item) const { return hasCounts() || isUnsaved(item); }
    // What a line's count reads: "owned of required" ("1 of 3"), marked "(unsaved)" while a failed save
    // holds it; only what it needs ("×3") while its count is not known.
    QString countText(const ChecklistItem &item) const;

    int totalRequired() const;
    int totalOwned() const;
    int completedCount() const;
    // The completion percent, min(owned, required) * 100 / required in integers; 0 without required pieces.
    static int completionPercent(qint64 owned, qint64 required);
    int completionPercent() const { return completionPercent(totalOwned(), totalRequired()); }

    // The lines to show, filtered and sorted; each points into items().
    QList<const ChecklistItem *> filteredItems() const;
    void sortItems(QList<const ChecklistItem *> &items) const;
    QList<ColorInfo> availableColors() const;
    QStringList availableCategories() const;
    // The identity of the shown list: it changes with the colour and category selections, the status filter
    // and the search text, not with the grouping, the sort order or a count.
    QString listKey() const;

    void toggleColor(qint64 colorID);
    void toggleCategory(const QString &category);
    void clearFilters();

    // Each saves and raises revision when it changed a count (markAllComplete and resetAll always); none
    // does anything while canCount() is false.
    void increment(const ChecklistItem &item);
    void decrement(const ChecklistItem &item);
    void markAllComplete();
    void resetAll();

    // A new entry of a line for the copy, with its part, colour and inventory line found or created in
    // `context` (not saved); null when the copy has no catalog set (logged).
    static PartInventoryEntry *findOrCreateEntry(Context &context, BrickSet &copy, const ChecklistItem &item);
    static CatalogPart *findOrCreatePart(Context &context, const QString &partNum, const QString &partName);
    static CatalogColor *findOrCreateColor(
        Context &context, qint64 colorID, const QString &name, const QString &hexCode);

    // The picture address of a line (its own, else one made from the part-image base address).
    QString imageURL(const ChecklistItem &item) const;

signals:
    void itemsChanged();
    void searchTextChanged();
    void sortByChanged();
    void groupByChanged();
    void filterModeChanged();
    void selectedColorsChanged();
    void selectedCategoriesChanged();
    void isLoadingChanged();
    void revisionChanged();
    void entriesByKeyChanged();
    void saveErrorChanged();
    // hasUnsavedCounts() or isUnsaved() may differ.
    void unsavedChanged();
    void copyGoneChanged();
    void readErrorChanged();
    // After revisionChanged: the keys of the lines whose counts changed; empty when any may have.
    void ownedCountsChanged(const QStringList &keys);

private:
    struct CatalogLines;

    // Reads the copy's stored counts; a read that fails sets readError() and keeps the entries held.
    void loadEntries();
    KestrovaCore::Expected<QHash<QString, PartInventoryEntry *>, StoreError> readEntries();
    void setReadError(const QString &error);
    // Notes a deletion of the copy or counts not read: true when no count may change.
    bool refusesCounts();
    // Hands the counts to the pending changes; false when none could change (no catalog set).
    bool setCounts(const QList<std::pair<const ChecklistItem *, qint32>> &counts, bool resetAll);
    qint32 ownedCount(const QString &key) const;
    QString savedStateError() const;
    void pendingChanged(const QString &key);
    // Notes a deletion of the copy; true when it is gone.
    bool checkCopyGone();
    void raiseRevision(const QStringList &keys);
    void setLoading(bool loading);
    void setEntries(QHash<QString, PartInventoryEntry *> entries);
    bool passesFilters(qsizetype index, const QString &foldedQuery) const;
    QList<ColorInfo> colorsOf(const QSet<QString> &categories) const;
    QStringList categoriesOf(const QSet<qint64> &colors) const;

    BrickSet &m_brickSet;
    Container &m_container;
    Context &m_viewContext;
    ViewModelEnvironment::CatalogProvider m_catalog;
    QThreadPool &m_catalogPool;
    QFuture<std::shared_ptr<CatalogLines>> m_catalogRead; // of the last load
    quint64 m_loads = 0;
    QString m_catalogHost; // "host[:port]" of the part pictures
    QString m_partImageBase;
    QString m_pendingKey;

    std::vector<ChecklistItem> m_items;
    PartLines::LineIndex m_index; // of m_items
    QString m_searchText;
    SortMode m_sortBy = SortMode::name;
    GroupMode m_groupBy = GroupMode::color;
    FilterMode m_filterMode = FilterMode::all;
    QSet<qint64> m_selectedColors;
    QSet<QString> m_selectedCategories;
    bool m_isLoading = true;
    qint64 m_revision = 0;
    QHash<QString, PartInventoryEntry *> m_entriesByKey;
    QString m_saveError;
    bool m_copyGone = false;
    QString m_readError;
    bool m_countsRead = false; // a read of the counts succeeded once
    QTimer m_readRetryTimer;
};

} // namespace Kestrova
