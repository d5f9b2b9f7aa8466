#pragma once

#include "ViewModels/SetTableModel.h"
#include <QHash>
#include <QList>
#include <QSet>

#include <memory>

namespace Kestrova {

class BrickSet;
class CatalogSet;
class Context;
class FetchedResultsModel;
class ManagedObject;
class ObjectID;

// The owned copies that the set list shows, one row per set number, live over the view context: a live
// fetch of SetListViewModel::fetchRequest() for the list's sidebar item (so a deleted copy leaves at once).
// Its rows follow the fetch by removes, inserts and moves, never a reset, so a view keeps its selection. Each set
// number is represented by the copy that comes first in the collection sort; copies without a catalog set are rows of
// their own. Serves the grid (roles) and the collection table (columns). A change that only edits copies (none
// inserted, removed, moved or linked to another set) keeps the grouping and costs nothing per copy; any other
// change groups the fetched copies again (one pass).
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
    // How many copies the fetch returned, before de-duplication.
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

    void applyFetch();
    void applySort();
    void rebuildRows();
    bool groupsChanged() const;

    Context &m_context;
    SetListViewModel &m_viewModel;
    std::unique_ptr<FetchedResultsModel> m_fetch;
    QList<BrickSet *> m_rows;
    // What the fetch reported since the rows were last brought up to date: rows inserted, removed or moved
    // (or every row's data changed), else the copies whose data changed.
    bool m_fetchRowsChanged = true;
    QList<ManagedObject *> m_changedCopies;
    // The catalog set each fetched copy was grouped by at the last regrouping (null: a row of its own).
    QHash<const ManagedObject *, const CatalogSet *> m_groupOf;
};

} // namespace Kestrova
