#pragma once

#include "ViewModels/SetTableModel.h"

#include <optional>
#include <vector>

namespace Kestrova {

// The catalog browser's results (SetListViewModel::catalogResults) as a table model, in the view model's
// order, for the catalog grid (roles) and the catalog table (columns). Reset when the results change;
// the owned marks and theme names update in place. A click on a sortable header (sort()) writes the view
// model's catalog sort order, which re-sorts the results.
//
// GUI thread only; the view model must outlive the model.
class CatalogResultsModel : public SetTableModel
{
    Q_OBJECT

public:
    explicit CatalogResultsModel(SetListViewModel &viewModel, QObject *parent = nullptr);

    // The result of a row, or none.
    std::optional<SetListViewModel::CatalogSetResult> resultAt(int row) const;
    // The first row with that set number, or -1.
    int rowOf(const QString &setNum) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // The view model's sort column of a table column (none for the columns that do not sort), and the
    // column that shows a sort column (-1 when none does).
    static std::optional<SetListViewModel::SortColumn> sortColumnOf(int column);
    static int columnOf(SetListViewModel::SortColumn sortColumn);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool marksOwnedSets() const override { return true; }

protected:
    SetListViewModel::SortColumn currentSortColumn() const override;
    bool currentSortAscending() const override;
    void writeSortOrder(const QList<SortDescriptor> &order) override;

private:
    void resultsChanged();
    void columnChanged(int column);

    SetListViewModel &m_viewModel;
    std::vector<SetListViewModel::CatalogSetResult> m_rows; // a copy, so that a change is one reset
};

} // namespace Kestrova
