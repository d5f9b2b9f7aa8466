#include "InventorySpreadsheetModel.h"

#include "Formatters.h"
#include "Models/BrickSet.h"
#include "Models/CatalogSet.h"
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

bool hasBadge(const BrickSet *copy)
{
    return copy->overallConditionValue().has_value();
}

} // namespace

InventorySpreadsheetModel::InventorySpreadsheetModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void InventorySpreadsheetModel::setRows(const QList<BrickSet *> &rows)
{
    RowListDiff::apply(*this, m_rows, rows);
}

void InventorySpreadsheetModel::refreshAll()
{
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, columnCountValue - 1));
}

void InventorySpreadsheetModel::refreshCopies(const QList<BrickSet *> &copies)
{
    if (copies.isEmpty())
        return;
    const QSet<const BrickSet *> wanted(copies.begin(), copies.end());
    for (int row = 0; row < m_rows.size(); ++row)
        if (wanted.contains(m_rows[row]))
            emit dataChanged(index(row, 0), index(row, columnCountValue - 1));
}

BrickSet *InventorySpreadsheetModel::copyAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row] : nullptr;
}

int InventorySpreadsheetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int InventorySpreadsheetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnCountValue;
}

QString InventorySpreadsheetModel::cellText(const BrickSet *copy, int column)
{
    const CatalogSet *set = copy->catalogSet();
    switch (column) {
    case setNumberColumn:
        return set
            ? QString::fromStdString(KestrovaCore::SetNumberNormalizer::displayNumber(set->setNumber().toStdString()))
            : QString();
    case nameColumn:
        return set ? set->name().value_or(QString()) : QString();
    case yearColumn:
        return QString::number(set ? set->year() : 0);
    case conditionColumn:
        if (const auto condition = copy->overallConditionValue())
            return fromView(KestrovaCore::displayName(*condition));
        return dash();
    case builtColumn:
        if (const auto built = copy->builtStatusValue())
            return fromView(KestrovaCore::displayName(*built));
        return QStringLiteral("\u2014");
    case paidColumn:
        return copy->pricePaid() ? Formatters::formatPrice(copy->pricePaid(), copy->priceCurrency()) : dash();
    case acquiredColumn:
        return copy->acquisitionDate() && copy->acquisitionDate()->isValid()
            ? Formatters::shortDate(*copy->acquisitionDate())
            : dash();
    case disposalColumn:
        if (!copy->isDisposed())
            return dash();
        if (copy->disposalPrice())
            return Formatters::formatPrice(copy->disposalPrice(), copy->disposalCurrency());
        if (const auto type = copy->disposalTypeValue())
            return fromView(KestrovaCore::displayName(*type));
        //% "Disposed"
        return qtTrId("inventory.disposed.yes");
    case disposalDateColumn:
        return copy->disposalDate() && copy->disposalDate()->isValid() ? Formatters::shortDate(*copy->disposalDate())
                                                                       : dash();
    case addedColumn:
        return Formatters::shortDate(copy->dateAdded());
    default:
        return QString();
    }
}

InventorySpreadsheetModel::CellStyle InventorySpreadsheetModel::cellStyle(const BrickSet *copy, int column)
{
    switch (column) {
    case setNumberColumn:
        return Style::monospaced;
    case conditionColumn:
        return hasBadge(copy) ? Style::conditionBadge : Style::placeholder;
    case builtColumn:
        return Style::caption;
    case paidColumn:
        return copy->pricePaid() ? Style::money : Style::placeholder;
    case acquiredColumn:
        return copy->acquisitionDate() && copy->acquisitionDate()->isValid() ? Style::secondaryCaption
                                                                             : Style::placeholder;
    case disposalColumn:
        if (!copy->isDisposed())
            return Style::placeholder;
        return copy->disposalPrice() ? Style::money : Style::disposalWord;
    case disposalDateColumn:
        return copy->disposalDate() && copy->disposalDate()->isValid() ? Style::secondaryCaption : Style::placeholder;
    case addedColumn:
        return Style::secondaryCaption;
    default:
        return Style::plain;
    }
}

QVariant InventorySpreadsheetModel::data(const QModelIndex &index, int role) const
{
    const BrickSet *copy = index.isValid() ? copyAt(index.row()) : nullptr;
    if (!copy || index.column() < 0 || index.column() >= columnCountValue)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return cellText(copy, index.column());
    case Qt::TextAlignmentRole:
        return index.column() == yearColumn ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    case ObjectIDRole:
        return QVariant::fromValue(copy->objectID());
    case CellStyleRole:
        return int(cellStyle(copy, index.column()));
    case ConditionRole:
        if (index.column() == conditionColumn && hasBadge(copy))
            return *copy->overallCondition();
        return {};
    default:
        return {};
    }
}

QVariant InventorySpreadsheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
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
