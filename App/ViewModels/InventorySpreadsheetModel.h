#pragma once

#include "ViewModels/InventoryRows.h"

#include <QAbstractTableModel>
#include <QList>

namespace Kestrova {

// The read-only table of the inventory spreadsheet: one row per copy of the rows it is given, ten columns
// (set number, name, year, condition, built state, price paid, acquired, disposal, disposal date, added).
// Headers do not sort. Display texts are final; CellStyleRole tells the view how to draw a cell, and
// ConditionRole carries the stored condition text for the condition badge.
//
// Each row is what the spreadsheet read of one copy (InventoryRows::Entry), so painting touches no store
// object. setRows() brings the rows to a new list by removes, inserts and moves (never a reset), so a view
// keeps its scroll position. refreshAll() repaints every row after their entries changed, refreshEntries()
// the rows of some. GUI thread only; the entries must stay alive while they are rows.
class InventorySpreadsheetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        setNumberColumn,
        nameColumn,
        yearColumn,
        conditionColumn,
        builtColumn,
        paidColumn,
        acquiredColumn,
        disposalColumn,
        disposalDateColumn,
        addedColumn,
        columnCountValue
    };

    // How a cell is drawn.
    enum class CellStyle {
        plain, // body text
        monospaced, // body text, monospaced digits
        caption, // caption text
        secondaryCaption, // caption text, dimmed
        placeholder, // "-" in the faint (tertiary) style
        money, // a price, monospaced digits
        disposalWord, // caption text, red
        conditionBadge, // a condition badge of ConditionRole
    };

    enum Role {
        ObjectIDRole = Qt::UserRole + 1, // the copy's ObjectID
        CellStyleRole, // CellStyle as int
        ConditionRole, // the stored overallCondition text, or an invalid variant
    };

    explicit InventorySpreadsheetModel(QObject *parent = nullptr);

    using Entry = InventoryRows::Entry;

    const QList<Entry *> &rows() const { return m_rows; }
    void setRows(const QList<Entry *> &rows);
    void refreshAll();
    // Repaints the rows of these entries (those that are rows).
    void refreshEntries(const QList<Entry *> &entries);
    const Entry *entryAt(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The text and style of one cell of a copy (also for tests).
    static QString cellText(const Entry &copy, int column);
    static CellStyle cellStyle(const Entry &copy, int column);

private:
    friend class RowListDiff;

    QList<Entry *> m_rows;
};

} // namespace Kestrova
