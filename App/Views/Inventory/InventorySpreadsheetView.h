#pragma once

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;

namespace Kestrova {

class InventorySpreadsheetViewModel;
class OptionalDatePicker;
class PlainLabel;

// The inventory spreadsheet of the detail column: a title with the search field, the date-range bar
// (only while open), the read-only table of the rows, a divider and the footer (row count, in-stock and
// disposed counts when not zero, the date-range button, the totals paid and sold per currency when not
// zero; it rises above a notice that lies over the window's bottom edge, StripRoom). It binds to its view
// model, which it owns; every edit of the search filters at once.
//
// The view is made afresh each time the spreadsheet enters the detail column, so search, bounds and the
// bar start anew. GUI thread only.
class InventorySpreadsheetView : public QWidget
{
    Q_OBJECT

public:
    // Takes ownership of the view model.
    explicit InventorySpreadsheetView(
        std::unique_ptr<InventorySpreadsheetViewModel> viewModel, QWidget *parent = nullptr);
    ~InventorySpreadsheetView() override;

    InventorySpreadsheetViewModel &viewModel() const { return *m_viewModel; }
    QTableView *table() const { return m_table; }
    QLineEdit *searchField() const { return m_search; }
    QToolButton *dateButton() const { return m_dateButton; }
    // The date-range bar and its parts while it is open, else null.
    QWidget *dateBar() const { return m_dateBar; }
    OptionalDatePicker *fromPicker() const { return m_fromPicker; }
    OptionalDatePicker *toPicker() const { return m_toPicker; }
    QPushButton *clearButton() const { return m_clearButton; }
    // The footer's labels (hidden ones are not shown).
    QLabel *itemCountLabel() const;
    QLabel *inStockLabel() const;
    QLabel *disposedLabel() const;
    QLabel *totalPaidLabel() const;
    QLabel *totalSoldLabel() const;
    QLabel *errorLabel() const;

private:
    void updateFooter();
    void updateDateBar();
    void updateClearButton();

    std::unique_ptr<InventorySpreadsheetViewModel> m_viewModel;
    QLineEdit *m_search;
    QWidget *m_dateBar = nullptr;
    OptionalDatePicker *m_fromPicker = nullptr;
    OptionalDatePicker *m_toPicker = nullptr;
    QPushButton *m_clearButton = nullptr;
    QTableView *m_table;
    PlainLabel *m_error;
    PlainLabel *m_itemCount;
    PlainLabel *m_inStock;
    PlainLabel *m_disposed;
    QToolButton *m_dateButton;
    PlainLabel *m_totalPaid;
    PlainLabel *m_totalSold;
};

} // namespace Kestrova
