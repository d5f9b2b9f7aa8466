#pragma once

#include <QWidget>

class QToolButton;

namespace Kestrova {

class SetListViewModel;

// The grid-or-list switch of the centre column: two checkable symbol buttons ("square.grid.2x2" for the
// grid, "list.bullet" for the list) bound to the list view model's isGridView, so that every list that
// shows one switches together. GUI thread only; the view model must outlive the picker.
class GridListPicker : public QWidget
{
    Q_OBJECT

public:
    // `accessibleName` labels the pair ("setList.viewPicker", "wishlist.viewPicker").
    GridListPicker(SetListViewModel &viewModel, const QString &accessibleName, QWidget *parent = nullptr);

    QToolButton *gridButton() const { return m_gridButton; }
    QToolButton *listButton() const { return m_listButton; }

private:
    QToolButton *m_gridButton;
    QToolButton *m_listButton;
};

} // namespace Kestrova
