#pragma once

#include "Store/ObjectID.h"
#include "ViewModels/InventoryRows.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace Kestrova {

class Context;
class FetchedResultsModel;
class InventorySpreadsheetModel;
class Settings;
struct ObjectChanges;

// The state of the inventory spreadsheet: a live fetch of the copies not in the trash (by set number), the
// status filter of the setting "inventoryStatusFilter" (followed as it changes), the search text, the two
// optional date bounds and whether the date-range bar is open; and, over the rows these give
// (InventoryRows), the table model, the counts and the money totals of the footer. Totals are one per
// currency: amounts in different currencies are never added up into one figure.
//
// Every change of the fetch (a save here or merged from another context), the setting, the search text
// or a bound recomputes the rows at once and emits rowsChanged. What the rows read of each copy is taken
// once, so a keystroke filters without touching the store; an edit of copies that stay in the fetch with
// their set numbers reads again only those copies and repaints only their rows, anything else (copies
// added, removed or trashed, a catalog set changed) reads every copy again.
//
// It only reads: the store is never written. GUI thread only; the context and the settings must outlive
// the view model.
class InventorySpreadsheetViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString statusFilter READ statusFilter NOTIFY rowsChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool showDateFilter READ showDateFilter NOTIFY showDateFilterChanged)
    Q_PROPERTY(int inStockCount READ inStockCount NOTIFY rowsChanged)
    Q_PROPERTY(int disposedCount READ disposedCount NOTIFY rowsChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

public:
    using CurrencyTotal = InventoryRows::CurrencyTotal;

    InventorySpreadsheetViewModel(Context &context, Settings &settings, QObject *parent = nullptr);
    ~InventorySpreadsheetViewModel() override;

    InventorySpreadsheetModel *tableModel() const { return m_table; }

    // The stored text of "inventoryStatusFilter" ("all" when absent).
    QString statusFilter() const;
    const QString &searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    const std::optional<QDateTime> &filterDateFrom() const { return m_from; }
    const std::optional<QDateTime> &filterDateTo() const { return m_to; }
    void setFilterDateFrom(const std::optional<QDateTime> &date);
    void setFilterDateTo(const std::optional<QDateTime> &date);
    bool showDateFilter() const { return m_showDateFilter; }

    // The copies shown, in order.
    const QList<BrickSet *> &rows() const;
    int rowCount() const;
    int inStockCount() const { return m_inStock; }
    int disposedCount() const { return m_disposed; }
    // Per currency, ascending by code; empty when nothing is to be shown (every total zero).
    const QList<CurrencyTotal> &totalPaid() const { return m_totalPaid; }
    const QList<CurrencyTotal> &totalSold() const { return m_totalSold; }
    // The footer's money texts: each currency's total as its price text, joined; empty when not shown.
    static QString totalsText(const QList<CurrencyTotal> &totals);

    // Why the copies could not be read, or empty.
    QString errorText() const;

    // Opens or closes the date-range bar; closing clears both bounds.
    void toggleDateFilter();
    // Clears both bounds; the bar stays open.
    void clearDateFilter();

signals:
    void rowsChanged();
    void searchTextChanged();
    void filterDatesChanged();
    void showDateFilterChanged();
    void errorTextChanged();

private:
    void noteChanges(const ObjectChanges &changes);
    void fetchDidChange();
    bool updateEntries(QList<BrickSet *> &edited);
    void rebuildEntries();
    void applyFilter();

    Context &m_context;
    Settings &m_settings;
    std::unique_ptr<FetchedResultsModel> m_fetch;
    InventorySpreadsheetModel *m_table;
    QList<InventoryRows::Entry> m_entries;
    QHash<const BrickSet *, qsizetype> m_entryIndex; // the copy's place in m_entries
    // What changed in the context since the fetch last changed: copies edited, and whether anything else
    // (copies inserted or deleted, other entities, a refresh) did.
    QSet<ObjectID> m_editedCopies;
    bool m_otherChanges = false;
    QString m_searchText;
    std::optional<QDateTime> m_from;
    std::optional<QDateTime> m_to;
    bool m_showDateFilter = false;
    int m_inStock = 0;
    int m_disposed = 0;
    QList<CurrencyTotal> m_totalPaid;
    QList<CurrencyTotal> m_totalSold;
};

} // namespace Kestrova
