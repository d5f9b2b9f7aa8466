#pragma once

#include "Store/ObjectID.h"
#include "Store/StoreError.h"
#include "ViewModels/InventoryEntries.h"
#include "ViewModels/InventoryRows.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace Kestrova {

class Context;
class InventorySpreadsheetModel;
class Settings;
struct ObjectChanges;

// The state of the inventory spreadsheet: the copies not in the trash, live over the view context (by set
// number), the status filter of the setting "inventoryStatusFilter" (followed as it changes), the search
// text, the two optional date bounds and whether the date-range bar is open; and, over the rows these give
// (InventoryRows), the table model, the counts and the money totals of the footer. Totals are one per
// currency: amounts in different currencies are never added up into one figure.
//
// It reads only what the rows and cells show (Context::fetchValues of every copy not in the trash and of
// every catalog set, unsaved changes included), never whole objects, and orders the copies in memory as the
// store would (InventoryEntries). A keystroke filters what was read, without touching the store.
//
// Every change of the copies (an edit here, or a save merged from another context), of the setting, the
// search text or a bound recomputes the rows and emits rowsChanged: an edit here at once, merged saves
// together when the event loop comes back. Copies edited, added, trashed, restored or deleted are read one
// by one (each becomes a store object, as an edited copy is anyway) and only their rows change or repaint;
// a change of catalog sets reads the sets' values again, and changes only when what the rows show of a set
// changed. A refresh of the context, or more copies at once than kMaxCopiesReadOneByOne, reads everything
// again.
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

    // More copies changed at once than this are read with everything else in one pass.
    static constexpr int kMaxCopiesReadOneByOne = 256;

    // The copies shown, in order.
    const QList<InventoryRows::Entry *> &rows() const;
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
    void contextDidChange(const ObjectChanges &changes);
    void applyChanges();
    // Reads every copy and every set; a failed read leaves no rows and tells why (errorText).
    void reload();
    // Read the catalog sets again, and the changed copies one by one: false when everything has to be read.
    bool readSets(InventoryEntries::Retired &retired);
    bool readCopies(QList<InventoryRows::Entry *> &changed, InventoryEntries::Retired &retired);
    void rekeySavedCopies();
    void setError(std::optional<StoreError> error);
    void applyFilter();

    Context &m_context;
    Settings &m_settings;
    InventorySpreadsheetModel *m_table;
    InventoryEntries m_entries;
    std::optional<StoreError> m_error;
    // What changed in the context and was not taken in yet: copies (inserted, edited or deleted), whether
    // catalog sets did, and whether everything is to be read again (a refresh, too many copies).
    QSet<ObjectID> m_changedCopies;
    QSet<ObjectID> m_deletedCopies;
    bool m_setsChanged = false;
    bool m_reloadAll = false;
    bool m_applyScheduled = false;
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
