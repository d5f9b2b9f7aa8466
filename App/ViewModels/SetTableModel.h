#pragma once

#include "ViewModels/SetListViewModel.h"

#include <QAbstractTableModel>
#include <QLocale>
#include <QStringList>

#include <functional>
#include <optional>
#include <span>

namespace Kestrova {

// How a set table sorts by one of its columns: which of them sort, and by which comparator key path.
struct SetTableColumn
{
    std::optional<SetListViewModel::SortColumn> sortColumn; // none: the column does not sort
    const char *keyPath; // the comparator written by a header click; null when the column does not sort
};

// The one vocabulary of the set lists (the owned sets, the catalog results, the wishlist): their columns, in
// this order, and their roles, declared here once. A model shows the leading columns it has (the catalog
// results and the wishlist end with the pieces column) and answers the roles it has; any other role reads
// as an invalid variant. The views of sets (the grid's tiles, the set tables) read these columns and roles.
//
// A flat table model of sets whose sortable headers write a SetListViewModel sort order instead of
// sorting themselves: sort() makes a one-comparator list of the column's key path, and the view model
// maps it back to its sort column and direction and re-orders the rows. Columns that do not sort ignore
// sort(). A header should show sortIndicatorColumn() / sortIndicatorOrder(), set before sorting is
// switched on, so that switching it on writes back the same order instead of overwriting it.
class SetTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // The columns; titled by the string-catalog keys "table.column.*" (the thumbnail column has no title).
    enum Column {
        thumbnailColumn,
        setNumberColumn, // the display form of the set number
        nameColumn,
        themeColumn,
        yearColumn,
        piecesColumn, // the last column of the catalog results and the wishlist
        conditionColumn, // owned sets only from here on
        valueColumn,
        addedColumn,
        columnCountValue
    };

    // The roles. "Owned" marks the roles only the owned sets answer.
    enum Role {
        ObjectIDRole = Qt::UserRole + 1, // owned: the representing copy's ObjectID
        CopyUUIDRole, // owned: BrickSet.id
        SetNumberRole, // the set number as stored ("75192-1"); owned: empty without a catalog set
        NameRole, // owned: name, else set number, else "Unknown Set"
        ImageURLRole, // the picture's address, or an invalid variant
        YearRole, // owned: 0 without a catalog set
        PieceCountRole, // owned: 0 without a catalog set
        CopyCountRole, // owned: copies linked to the catalog set, trashed ones included; 1 without
        IsFavoriteRole, // owned: bool, of the representing copy
        ConditionRole, // owned: the stored overallCondition text, or an invalid variant
        DateAddedRole, // owned: QDateTime
        ThemeIDRole, // catalog results only: the theme id
        ThemeNameRole, // the theme's name (owned: an invalid variant without one), as the theme column shows it
        IsOwnedRole, // the set number is among the owned ones (never for a wished-for set)
    };

    // Whether a header click on the column sorts.
    bool isSortable(int column) const;
    // The column and order the header shows for the view model's current sort.
    int sortIndicatorColumn() const;
    Qt::SortOrder sortIndicatorOrder() const;

    // What a screen reader reads for a row shown as a tile (Qt::AccessibleTextRole of its first column):
    // the view that draws the tiles words it. None until a view sets it; an empty function removes it.
    using AccessibleText = std::function<QString(const QModelIndex &)>;
    void setAccessibleText(AccessibleText text) { m_accessibleText = std::move(text); }

    // The display texts a cell of the column can take, for a view that sizes the column without reading a
    // row: every fixed text of the column (the condition names and "-", the price of each offered currency
    // and "N/A", the date of each month and "Unknown") with its numbers at their longest usual length, in
    // `locale`. A view puts its font's widest digit in place of each digit. The set number column: a number
    // of seven characters with a two-digit variant (a longer one is cut short); the pieces: five digits. None
    // for the columns of free texts (thumbnail, name, theme), which are cut short instead.
    static QStringList cellTextForms(int column, const QLocale &locale = QLocale());
    // Whether the set number column draws the in-collection mark (IsOwnedRole) after the number.
    virtual bool marksOwnedSets() const { return false; }

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

protected:
    // `columns`: how each of the model's leading columns sorts (at most columnCountValue of them).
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

    // The condition column's text of a stored overallCondition: its display name, "-" when absent or unknown.
    static QString conditionText(const std::optional<QString> &raw);

    // The accessible text of a cell, or an invalid variant without one; data() answers
    // Qt::AccessibleTextRole with it.
    QVariant accessibleTextData(const QModelIndex &index) const;

    // A cell of a row that shows a catalog set's facts (the catalog results, the wishlist): the display texts
    // of the columns up to the pieces column and the roles of the facts (set number, name, picture, year,
    // pieces, theme name). `themeName` gives the theme's name; it is asked only for a cell that shows it.
    // Any other role (ThemeIDRole, IsOwnedRole, ...) reads as an invalid variant: the model answers those.
    static QVariant catalogSetData(const SetListViewModel::CatalogSetResult &result, int column, int role,
        const std::function<QString()> &themeName);

private:
    std::span<const SetTableColumn> m_columns;
    AccessibleText m_accessibleText;
};

} // namespace Kestrova
