#pragma once

#include <QWidget>

#include <memory>

class QListView;
class QMessageBox;
class QPushButton;

namespace Kestrova {

class EmptyStateView;
class PlainLabel;
class TrashListViewModel;

// The trash in the content column: the trashed copies, most recently trashed first, each row its name
// over its set number and when it was trashed. The list's highlight is the window's selected copy (by
// object ID): a click selects that copy, clearing the highlight clears the selection, and a copy that
// leaves the list does not change the selection by itself.
//
// While the list is empty an empty state lies over it; otherwise a bar at the bottom offers "Empty Trash",
// which asks first (the number of copies on the destructive button, and cancel); the bar rises above a notice
// that lies over the window's bottom edge (StripRoom). A failed action's text shows above the bar. Binds to
// its view model, which it owns. GUI thread only.
class TrashListView : public QWidget
{
    Q_OBJECT

public:
    // Takes ownership of the view model.
    explicit TrashListView(std::unique_ptr<TrashListViewModel> viewModel, QWidget *parent = nullptr);
    ~TrashListView() override;

    TrashListViewModel &viewModel() const { return *m_viewModel; }
    QListView *list() const { return m_list; }
    EmptyStateView *emptyState() const { return m_emptyState; }
    QWidget *bottomBar() const { return m_bottomBar; }
    QPushButton *emptyButton() const { return m_emptyButton; }
    PlainLabel *errorLabel() const { return m_error; }
    // The open confirmation, or null.
    QMessageBox *confirmation() const { return m_confirmation; }
    QPushButton *confirmButton() const { return m_confirmButton; }

    // Opens the confirmation (the bar's button does).
    void askToEmpty();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateState();
    void followSelection();
    void onListSelectionChanged();

    std::unique_ptr<TrashListViewModel> m_viewModel;
    QListView *m_list;
    EmptyStateView *m_emptyState;
    QWidget *m_bottomBar;
    QPushButton *m_emptyButton;
    PlainLabel *m_error;
    QMessageBox *m_confirmation = nullptr;
    QPushButton *m_confirmButton = nullptr; // its destructive button
    bool m_syncing = false;
};

} // namespace Kestrova
