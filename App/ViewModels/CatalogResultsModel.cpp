/*
 * Presents the set list view model's catalog search results as a six-column table on top of
 * SetTableModel. It keeps a copy of the result rows and replaces them wholesale, with a model
 * reset, whenever the view model announces new results; a change to the owned set numbers or the
 * cached theme names only repaints one column. The sort order is read from the view model and
 * written back to it, and the kColumns table maps view columns to sort columns.
 */
#include "CatalogResultsModel.h"

namespace Kestrova {

namespace {

using SortColumn = SetListViewModel::SortColumn;

// For each view column, the sort column and its key string, or nullopt and null where the column
// cannot be sorted.
const SetTableColumn kColumns[] = {
    { std::nullopt, nullptr }, // thumbnail
    { SortColumn::setNumber, "setNum" },
    { SortColumn::name, "name" },
    { std::nullopt, nullptr }, // theme
    { SortColumn::year, "year" },
    { SortColumn::pieces, "numParts" },
};
// Keeps exactly one entry per column up to piecesColumn, so a column added to SetTableModel stops
// the build until it is listed here.
static_assert(std::size(kColumns) == SetTableModel::piecesColumn + 1);

} // namespace

CatalogResultsModel::CatalogResultsModel(SetListViewModel &viewModel, QObject *parent)
    : SetTableModel(kColumns, parent)
    , m_viewModel(viewModel)
    , m_rows(viewModel.catalogResults())
{
    connect(&m_viewModel, &SetListViewModel::catalogResultsChanged, this, &CatalogResultsModel::resultsChanged);
    connect(&m_viewModel, &SetListViewModel::ownedSetNumbersChanged, this, [this] { columnChanged(setNumberColumn); });
    // Theme names that a cell asked for arrive later from the catalog pool: the column repaints then.
    connect(&m_viewModel, &SetListViewModel::themeNameCacheChanged, this, [this] { columnChanged(themeColumn); });
}

void CatalogResultsModel::resultsChanged()
{
    // The whole list is replaced, so a reset is used instead of row inserts and removals.
    beginResetModel();
    m_rows = m_viewModel.catalogResults();
    endResetModel();
}

void CatalogResultsModel::columnChanged(int column)
{
    // With no rows, index(-1, column) would be invalid, so nothing is emitted.
    if (!m_rows.empty())
        emit dataChanged(index(0, column), index(int(m_rows.size()) - 1, column));
}

std::optional<SetListViewModel::CatalogSetResult> CatalogResultsModel::resultAt(int row) const
{
    // Returns a copy, or nullopt for a row outside 0 to size - 1.
    if (row < 0 || size_t(row) >= m_rows.size())
        return std::nullopt;
    return m_rows[size_t(row)];
}

int CatalogResultsModel::rowOf(const QString &setNum) const
{
    // Linear scan; the first row with that set number wins, and -1 means none.
    for (size_t row = 0; row < m_rows.size(); ++row)
        if (m_rows[row].setNum == setNum)
            return int(row);
    return -1;
}

int CatalogResultsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CatalogResultsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == Qt::AccessibleTextRole)
        return accessibleTextData(index);
    const SetListViewModel::CatalogSetResult &result = m_rows[size_t(index.row())];
    switch (role) {
    case ThemeIDRole:
        return result.themeID;
    case IsOwnedRole:
        // Read from the view model's current set on each call, so it follows
        // ownedSetNumbersChanged without a copy here.
        return m_viewModel.ownedSetNumbers().contains(result.setNum);
    default:
        return catalogSetData(result, index.column(), role, [&] { return m_viewModel.themeName(result.themeID); });
    }
}

std::optional<SetListViewModel::SortColumn> CatalogResultsModel::sortColumnOf(int column)
{
    return sortColumnIn(kColumns, column);
}

int CatalogResultsModel::columnOf(SetListViewModel::SortColumn sortColumn)
{
    return columnIn(kColumns, sortColumn);
}

SetListViewModel::SortColumn CatalogResultsModel::currentSortColumn() const
{
    return m_viewModel.catalogSortColumn();
}

bool CatalogResultsModel::currentSortAscending() const
{
    return m_viewModel.catalogSortAscending();
}

void CatalogResultsModel::writeSortOrder(const QList<SortDescriptor> &order)
{
    m_viewModel.setCatalogSortOrder(order);
}

} // namespace Kestrova
