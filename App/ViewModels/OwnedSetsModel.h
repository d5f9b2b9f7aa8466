#pragma once

#include "Store/FetchRequest.h"
#include "Store/ObjectID.h"
#include "Store/StoredValue.h"
#include "ViewModels/SetTableModel.h"

#include <QList>
#include <QStringList>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace Kestrova {

class BrickSet;
class CatalogSet;
class Context;
struct ObjectChanges;

// The owned copies that the set list shows, one row per set number, live over the view context: the copies
// that SetListViewModel::fetchRequest() selects for the list's sidebar item, in its order (so a deleted copy
// leaves at once). Its rows follow by removes, inserts and moves, never a reset, so a view keeps its
// selection. Each set number is represented by the copy that comes first in the collection sort; copies
// without a catalog set are rows of their own. Serves the grid (roles) and the collection table (columns).
//
// It reads only what groups and orders the rows (Context::fetchValues: the catalog set and sort columns of
// every selected copy, the number and sort columns of every catalog set, unsaved changes included), not
// whole objects, orders the copies as the store would and keeps only the representing ones. Everything a
// cell shows comes from the row's copy and catalog set objects, loaded only for the rows a view asks about.
// An edit of a few copies (here or merged) reads only the copies of the sets they belong to, or belonged
// to, and places those sets' rows again; price guides only repaint; any other change of copies or catalog
// sets reads the values again (one pass).
//
// It follows the view model: a new sidebar item, and in collection mode a new search text, re-applies the
// fetch; a new collection sort column or direction rebuilds the view model's comparator list and
// re-applies the fetch. After every fetch it hands the set numbers of the fetched copies to
// SetListViewModel::setOwnedSetNumbers (in catalog mode these are all copies not in the trash).
//
// A click on a sortable header (sort()) writes the view model's collection sort order; the rows then come
// back in the new order. GUI thread only; the context and the view model must outlive the model.
class OwnedSetsModel : public SetTableModel
{
    Q_OBJECT

public:
    OwnedSetsModel(Context &context, SetListViewModel &viewModel, QObject *parent = nullptr);
    ~OwnedSetsModel() override;

    // The representing copy of a row, or null.
    BrickSet *brickSetAt(int row) const;
    // The row of a copy, or -1 (a copy that does not represent its set has no row).
    int rowOf(const ObjectID &id) const;
    // The row that shows a copy's set: the copy's own row, else the row of the set number the copy belongs to
    // (another copy represents it; this one may have left the list, as a copy moved to the trash does); -1
    // when the set is not listed or the copy no longer exists.
    int rowOfSet(const ObjectID &id) const;
    // Whether the list stands for a copy: the copy represents its row, or the list's request still selects it
    // (not trashed, not deleted, matching the list and its search; unsaved changes count as in a fetch) and its
    // set's row is listed. A copy without a row of its own costs a read of its set's copies in the store.
    bool listsCopy(const ObjectID &id) const;
    // How many copies the list's request selects, before de-duplication (a count in the store).
    int fetchedCount() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // The view model's sort column of a table column (none for the columns that do not sort), and the
    // column that shows a sort column (-1 when none does).
    static std::optional<SetListViewModel::SortColumn> sortColumnOf(int column);
    static int columnOf(SetListViewModel::SortColumn sortColumn);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

signals:
    // After every fetch (also when the rows stayed the same).
    void resultsChanged();

protected:
    SetListViewModel::SortColumn currentSortColumn() const override;
    bool currentSortAscending() const override;
    void writeSortOrder(const QList<SortDescriptor> &order) override;

private:
    friend class RowListDiff;

    // One selected copy: its ID, the values of m_copyColumns and those of its catalog set (none without one).
    struct CopyRow
    {
        ObjectID id;
        std::vector<StoredValue> values;
        const std::vector<StoredValue> *set = nullptr;
    };
    // A value the order compares: a column of the copy or of its catalog set.
    struct SortKey
    {
        bool onSet = false;
        int column = 0;
        bool ascending = true;
    };

    void applyFetch();
    void applySort();
    void contextDidChange(const ObjectChanges &changes);
    bool followCopies(const ObjectChanges &changes);
    bool orderedBefore(const ObjectID &a, const std::vector<StoredValue> &aValues, const std::vector<StoredValue> *aSet,
        const ObjectID &b, const std::vector<StoredValue> &bValues, const std::vector<StoredValue> *bSet) const;
    bool rowBefore(const CopyRow &a, const CopyRow &b) const;
    void reload();
    // Saves of other contexts merged one after another read the list once, when the event loop comes back.
    void scheduleReload();
    bool m_reloadScheduled = false;
    void rekeySavedCopies();
    const StoredValue &setValue(const CopyRow &row, int column) const;
    std::optional<qint64> setKeyOf(const CopyRow &row) const;
    CatalogSet *catalogSetOf(const CopyRow &row) const;
    // The copy of an ID while it exists (not deleted), or null.
    const BrickSet *existingCopy(const ObjectID &id) const;
    // The row of a set number, or -1.
    int rowOfNumber(const QString &number) const;
    // The list's request narrowed to the copies of one catalog set.
    FetchRequest requestForSet(const ObjectID &set) const;

    // What the last fetch was made for: the list (no item reads as All Sets), the search text and the order.
    struct Scope
    {
        SidebarItem item;
        QString searchText;
        QList<std::pair<QString, bool>> order;

        bool operator==(const Scope &other) const = default;
    };
    Scope currentScope() const;

    Context &m_context;
    SetListViewModel &m_viewModel;
    std::optional<Scope> m_scope;
    FetchRequest m_request;
    QStringList m_copyColumns;
    QStringList m_setColumns;
    std::vector<SortKey> m_sortKeys;
    // The representing copies by ID (a row keeps its address while its copy represents the set), and the
    // rows in order.
    std::unordered_map<ObjectID, CopyRow> m_copies;
    QList<CopyRow *> m_rows;
    // The values of m_setColumns of every catalog set, and the index there of each set's key.
    std::vector<std::vector<StoredValue>> m_sets;
    std::unordered_map<qint64, int> m_setIndex;
    // Two catalog sets share a set number: an edit then reads the whole list (the rows group by number).
    bool m_sharedNumbers = false;
};

} // namespace Kestrova
