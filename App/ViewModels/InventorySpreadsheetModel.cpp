/*
 * Shows a list of entry pointers as a Qt table with one row per entry and a fixed set of columns.
 * setRows hands the new list and m_rows to RowListDiff::apply. refreshAll and refreshEntries only
 * emit dataChanged for rows already shown, so callers use them after entries change in place. data
 * finds the entry through entryAt and dispatches by role to cellText or cellStyle, which read the
 * entry and its set's facts. The model does not own the entries.
 */
#include "InventorySpreadsheetModel.h"

#include "Formatters.h"
#include "Models/VocabularyAttribute.h"
#include "Store/RowListDiff.h"

#include <QSet>

#include <KestrovaCore/ConditionVocabulary.h>
#include <KestrovaCore/SetNumberNormalizer.h>

namespace Kestrova {

namespace {

using Style = InventorySpreadsheetModel::CellStyle;

const QString &dash()
{
    static const QString text = QStringLiteral("-");
    return text;
}

QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

bool hasBadge(const InventorySpreadsheetModel::Entry &copy)
{
    return copy.overallCondition.has_value();
}

bool hasDate(const std::optional<QDateTime> &date)
{
    // A date counts only when present and valid; an invalid one is shown as a dash.
    return date && date->isValid();
}

} // namespace

InventorySpreadsheetModel::InventorySpreadsheetModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void InventorySpreadsheetModel::setRows(const QList<Entry *> &rows)
{
    RowListDiff::apply(*this, m_rows, rows);
}

void InventorySpreadsheetModel::refreshAll()
{
    // Guarded because index(-1, …) on an empty model would make an invalid range.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, columnCountValue - 1));
}

void InventorySpreadsheetModel::refreshEntries(const QList<Entry *> &entries)
{
    if (entries.isEmpty())
        return;
    // Held as a set so the rows are scanned once; each matching row gets its own dataChanged, even
    // when the rows are adjacent.
    const QSet<const Entry *> wanted(entries.begin(), entries.end());
    for (int row = 0; row < m_rows.size(); ++row)
        if (wanted.contains(m_rows[row]))
            emit dataChanged(index(row, 0), index(row, columnCountValue - 1));
}

const InventorySpreadsheetModel::Entry *InventorySpreadsheetModel::entryAt(int row) const
{
    // Out-of-range rows give null, which data turns into an empty QVariant.
    return row >= 0 && row < m_rows.size() ? m_rows[row] : nullptr;
}

int InventorySpreadsheetModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int InventorySpreadsheetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnCountValue;
}

QString InventorySpreadsheetModel::cellText(const Entry &copy, int column)
{
    const InventoryRows::SetFacts *set = copy.set;
    switch (column) {
    case setNumberColumn:
        // The stored number passes through std::string for displayNumber; without a set the cell
        // is empty.
        return set
            ? QString::fromStdString(KestrovaCore::SetNumberNormalizer::displayNumber(set->setNumber.toStdString()))
            : QString();
    case nameColumn:
        return set ? set->name : QString();
    case yearColumn:
        // Without a set the year is 0 and is shown as "0", not as a dash.
        return QString::number(set ? set->year : 0);
    case conditionColumn:
        if (copy.overallCondition)
            return fromView(KestrovaCore::displayName(*copy.overallCondition));
        return dash();
    case builtColumn:
        if (copy.builtStatus)
            return fromView(KestrovaCore::displayName(*copy.builtStatus));
        // An em dash here, unlike the "-" of dash() in the other columns.
        return QStringLiteral("\u2014");
    case paidColumn:
        return copy.pricePaid ? Formatters::formatPrice(copy.pricePaid, copy.priceCurrency) : dash();
    case acquiredColumn:
        return hasDate(copy.acquisitionDate) ? Formatters::shortDate(*copy.acquisitionDate) : dash();
    case disposalColumn:
        // The order decides which one shows: not disposed gives a dash, then a price wins over a
        // type, then the plain word. A disposed copy with both a price and a type shows the price.
        if (!copy.isDisposed)
            return dash();
        if (copy.disposalPrice)
            return Formatters::formatPrice(copy.disposalPrice, copy.disposalCurrency);
        if (copy.disposalType)
            return fromView(KestrovaCore::displayName(*copy.disposalType));
        //% "Disposed"
        return qtTrId("inventory.disposed.yes");
    case disposalDateColumn:
        return hasDate(copy.disposalDate) ? Formatters::shortDate(*copy.disposalDate) : dash();
    case addedColumn:
        return Formatters::shortDate(copy.dateAdded);
    default:
        return QString();
    }
}

InventorySpreadsheetModel::CellStyle InventorySpreadsheetModel::cellStyle(const Entry &copy, int column)
{
    switch (column) {
    case setNumberColumn:
        return Style::monospaced;
    case conditionColumn:
        return hasBadge(copy) ? Style::conditionBadge : Style::placeholder;
    case builtColumn:
        return Style::caption;
    case paidColumn:
        return copy.pricePaid ? Style::money : Style::placeholder;
    case acquiredColumn:
        return hasDate(copy.acquisitionDate) ? Style::secondaryCaption : Style::placeholder;
    case disposalColumn:
        if (!copy.isDisposed)
            return Style::placeholder;
        // Follows the same branches as cellText, so the style matches the text shown.
        return copy.disposalPrice ? Style::money : Style::disposalWord;
    case disposalDateColumn:
        return hasDate(copy.disposalDate) ? Style::secondaryCaption : Style::placeholder;
    case addedColumn:
        return Style::secondaryCaption;
    default:
        return Style::plain;
    }
}

QVariant InventorySpreadsheetModel::data(const QModelIndex &index, int role) const
{
    const Entry *copy = index.isValid() ? entryAt(index.row()) : nullptr;
    if (!copy || index.column() < 0 || index.column() >= columnCountValue)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return cellText(*copy, index.column());
    case Qt::TextAlignmentRole:
        // Only the year is right-aligned; every other column keeps the view's default.
        return index.column() == yearColumn ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    case ObjectIDRole:
        return QVariant::fromValue(copy->id);
    case CellStyleRole:
        return int(cellStyle(*copy, index.column()));
    case ConditionRole:
        // The raw stored text of the condition, and only in the condition column of a copy that
        // has one.
        if (index.column() == conditionColumn && hasBadge(*copy))
            return rawString(*copy->overallCondition);
        return {};
    default:
        return {};
    }
}

QVariant InventorySpreadsheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and other roles go to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case setNumberColumn:
        //% "Set Number"
        return qtTrId("table.column.setNumber");
    case nameColumn:
        //% "Name"
        return qtTrId("table.column.name");
    case yearColumn:
        //% "Year"
        return qtTrId("table.column.year");
    case conditionColumn:
        //% "Condition"
        return qtTrId("table.column.condition");
    case builtColumn:
        //% "Built"
        return qtTrId("table.column.built");
    case paidColumn:
        //% "Paid"
        return qtTrId("table.column.paid");
    case acquiredColumn:
        //% "Acquired"
        return qtTrId("table.column.acquired");
    case disposalColumn:
        //% "Disposed"
        return qtTrId("table.column.disposed");
    case disposalDateColumn:
        //% "Disposal Date"
        return qtTrId("table.column.disposedDate");
    case addedColumn:
        //% "Added"
        return qtTrId("table.column.added");
    default:
        return {};
    }
}

} // namespace Kestrova
