/*
 * Supplies the shared parts of the set tables: translated column titles, the mapping between table
 * columns and the view model's sort columns, sample cell texts, condition names and the cells of a
 * catalog result. A table is described by a list of SetTableColumn entries, and a column index is
 * a position in that list; its entry's key path decides whether the column sorts and its sort
 * column ties it to SetListViewModel::SortColumn. A header click goes through sort() to
 * writeSortOrder(), and the indicator is read back through currentSortColumn() and
 * currentSortAscending().
 */
#include "SetTableModel.h"

#include "Formatters.h"

#include <KestrovaCore/ConditionVocabulary.h>
#include <KestrovaCore/SetNumberNormalizer.h>

#include <QLocale>

namespace Kestrova {

namespace {

QString tableColumnTitle(SetTableModel::Column column)
{
    // The thumbnail column and the count value have no title; the return after the switch covers
    // values outside the enum.
    switch (column) {
    case SetTableModel::thumbnailColumn:
    case SetTableModel::columnCountValue:
        return QString();
    case SetTableModel::setNumberColumn:
        //% "Set Number"
        return qtTrId("table.column.setNumber");
    case SetTableModel::nameColumn:
        //% "Name"
        return qtTrId("table.column.name");
    case SetTableModel::themeColumn:
        //% "Theme"
        return qtTrId("table.column.theme");
    case SetTableModel::yearColumn:
        //% "Year"
        return qtTrId("table.column.year");
    case SetTableModel::piecesColumn:
        //% "Pieces"
        return qtTrId("table.column.pieces");
    case SetTableModel::conditionColumn:
        //% "Condition"
        return qtTrId("table.column.condition");
    case SetTableModel::valueColumn:
        //% "Value"
        return qtTrId("table.column.value");
    case SetTableModel::addedColumn:
        //% "Added"
        return qtTrId("table.column.added");
    }
    return {};
}

} // namespace

SetTableModel::SetTableModel(std::span<const SetTableColumn> columns, QObject *parent)
    : QAbstractTableModel(parent)
    , m_columns(columns)
{
    // headerData() casts a position to Column, so the list must not be longer than the enum.
    Q_ASSERT(columns.size() <= size_t(columnCountValue));
}

bool SetTableModel::isSortable(int column) const
{
    // A column sorts only if it exists and its entry has a key path; sort() ignores any other
    // column.
    return column >= 0 && size_t(column) < m_columns.size() && m_columns[size_t(column)].keyPath;
}

std::optional<SetListViewModel::SortColumn> SetTableModel::sortColumnIn(
    std::span<const SetTableColumn> columns, int column)
{
    // An index outside the list gives nullopt, as does an entry without a sort column.
    return column >= 0 && size_t(column) < columns.size() ? columns[size_t(column)].sortColumn : std::nullopt;
}

int SetTableModel::columnIn(std::span<const SetTableColumn> columns, SetListViewModel::SortColumn sortColumn)
{
    // Returns the first column whose entry names the sort column, or -1 when the table has none,
    // so no indicator is shown for it.
    for (size_t column = 0; column < columns.size(); ++column)
        if (columns[column].sortColumn == sortColumn)
            return int(column);
    return -1;
}

QStringList SetTableModel::cellTextForms(int column, const QLocale &locale)
{
    // Gathers the texts a column's cells can show: a long set number, a four-digit year, a
    // five-digit count, every condition plus the placeholder, a large price in each supported
    // currency plus the empty price, and a date in each month plus the empty date. Any other
    // column gives an empty list.
    QStringList texts;
    switch (column) {
    case setNumberColumn:
        texts << QString::fromStdString(KestrovaCore::SetNumberNormalizer::displayNumber("0000000-00"));
        break;
    case yearColumn:
        texts << QString::number(2000);
        break;
    case piecesColumn:
        texts << locale.toString(99999);
        break;
    case conditionColumn:
        for (const auto condition : KestrovaCore::allCases<KestrovaCore::OverallCondition>())
            texts << conditionText(QString::fromUtf8(KestrovaCore::rawValue(condition)));
        texts << conditionText(std::nullopt);
        break;
    case valueColumn:
        for (const QString &code : Formatters::supportedCurrencyCodes())
            texts << Formatters::formatPrice(KestrovaCore::Decimal::fromParts(99999999, 2), code, locale);
        texts << Formatters::formatPrice(std::nullopt, {}, locale);
        break;
    case addedColumn:
        for (int month = 1; month <= 12; ++month)
            texts << Formatters::formatDate(QDateTime(QDate(2000, month, 28), QTime(12, 0)), locale);
        texts << Formatters::formatDate(std::nullopt, locale);
        break;
    default:
        break;
    }
    return texts;
}

QString SetTableModel::conditionText(const std::optional<QString> &raw)
{
    if (raw) {
        // A raw value that names no condition falls through to "-", like a missing one.
        const auto condition = KestrovaCore::fromRawValue<KestrovaCore::OverallCondition>(raw->toStdString());
        if (condition) {
            const std::string_view name = KestrovaCore::displayName(*condition);
            return QString::fromUtf8(name.data(), qsizetype(name.size()));
        }
    }
    return QStringLiteral("-");
}

int SetTableModel::sortIndicatorColumn() const
{
    return columnIn(m_columns, currentSortColumn());
}

Qt::SortOrder SetTableModel::sortIndicatorOrder() const
{
    return currentSortAscending() ? Qt::AscendingOrder : Qt::DescendingOrder;
}

int SetTableModel::columnCount(const QModelIndex &parent) const
{
    // Only the invisible root has columns, which keeps the model a flat table.
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant SetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers, other roles and sections outside the column list are left to the base
    // class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || size_t(section) >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return tableColumnTitle(Column(section));
}

void SetTableModel::sort(int column, Qt::SortOrder order)
{
    if (!isSortable(column))
        return;
    const auto direction
        = order == Qt::AscendingOrder ? SortDescriptor::Order::ascending : SortDescriptor::Order::descending;
    // The order written holds one comparator, replacing any longer order; for example, sorting the
    // year column descending writes that column's key path with the descending direction.
    writeSortOrder({ SortDescriptor(QLatin1String(m_columns[size_t(column)].keyPath), direction) });
}

QVariant SetTableModel::accessibleTextData(const QModelIndex &index) const
{
    // The first column holds the tile (in a table, the picture): the other cells read their own text.
    return m_accessibleText && index.column() == 0 ? QVariant(m_accessibleText(index)) : QVariant();
}

QVariant SetTableModel::catalogSetData(
    const SetListViewModel::CatalogSetResult &result, int column, int role, const std::function<QString()> &themeName)
{
    // Display text depends on the column, while the named roles give raw values whatever the
    // column. The theme name comes from the callback, which is called only when that cell or role
    // is asked for. Piece counts use the default locale, so 1234 reads "1,234" in an English
    // locale.
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case setNumberColumn:
            return QString::fromStdString(
                KestrovaCore::SetNumberNormalizer::displayNumber(result.setNum.toStdString()));
        case nameColumn:
            return result.name;
        case themeColumn:
            return themeName();
        case yearColumn:
            return QString::number(result.year);
        case piecesColumn:
            return QLocale().toString(result.numParts);
        default:
            return {};
        }
    case SetNumberRole:
        return result.setNum;
    case NameRole:
        return result.name;
    case ImageURLRole:
        // A result without an image URL gives an invalid QVariant.
        return result.imgURL ? QVariant(*result.imgURL) : QVariant();
    case YearRole:
        return result.year;
    case PieceCountRole:
        return result.numParts;
    case ThemeNameRole:
        return themeName();
    default:
        return {};
    }
}

} // namespace Kestrova
