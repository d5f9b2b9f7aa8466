#pragma once

#include "ViewModels/SetListViewModel.h"

#include <QAbstractTableModel>

#include <functional>
#include <optional>
#include <span>

namespace Kestrova {

// The columns shared by the collection and catalog set tables: their titles (string-catalog keys
// "table.column.*"), which of them sort, and by which comparator key path.
enum class TableColumnTitle { setNumber, name, theme, year, pieces, condition, value, added };

struct SetTableColumn
{
    std::optional<TableColumnTitle> title; // none: an untitled column (the thumbnail)
    std::optional<SetListViewModel::SortColumn> sortColumn; // none: the column does not sort
    const char *keyPath; // the comparator written by a header click; null when the column does not sort
};

// A flat table model of sets whose sortable headers write a SetListViewModel sort order instead of
// sorting themselves: sort() makes a one-comparator list of the column's key path, and the view model
// maps it back to its sort column and direction and re-orders the rows. Columns that do not sort ignore
// sort(). A header should show sortIndicatorColumn() / sortIndicatorOrder(), set before sorting is
// switched on, so that switching it on writes back the same order instead of overwriting it.
class SetTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // The column and order the header shows for the view model's current sort.
    int sortIndicatorColumn() const;
    Qt::SortOrder sortIndicatorOrder() const;

    // What a screen reader reads for a row shown as a tile (Qt::AccessibleTextRole of its first column):
    // the view that draws the tiles words it. None until a view sets it; an empty function removes it.
    using AccessibleText = std::function<QString(const QModelIndex &)>;
    void setAccessibleText(AccessibleText text) { m_accessibleText = std::move(text); }

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

protected:
    SetTableModel(std::span<const SetTableColumn> columns, QObject *parent);

    // The view model's sort column of a column of the table (none for columns that do not sort), and the
    // column that shows a sort column (-1 when none does).
    static std::optional<SetListViewModel::SortColumn> sortColumnIn(
        std::span<const SetTableColumn> columns, int column);
    static int columnIn(std::span<const SetTableColumn> columns, SetListViewModel::SortColumn sortColumn);

    // The view model's current sort of this table, and how a header click is written to it.
    virtual SetListViewModel::SortColumn currentSortColumn() const = 0;
    virtual bool currentSortAscending() const = 0;
    virtual void writeSortOrder(const QList<SortDescriptor> &order) = 0;

    // The accessible text of a cell, or an invalid variant without one; data() answers
    // Qt::AccessibleTextRole with it.
    QVariant accessibleTextData(const QModelIndex &index) const;

private:
    std::span<const SetTableColumn> m_columns;
    AccessibleText m_accessibleText;
};

} // namespace Kestrova
