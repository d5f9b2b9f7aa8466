#pragma once

#include <QMenu>
#include <QPointer>
#include <QWidget>

class QStackedWidget;
class QToolButton;

namespace Kestrova {

class EmptyStateView;
class ImageCacheService;
class PlainLabel;
class SetGridView;
class SetListViewModel;
class SetTableView;
class WindowSelection;
class WishlistModel;

// The content column while the sidebar shows the wishlist: every wished-for set as a catalog tile in a grid
// or as a row of a table (no column sorts), one grid-or-list choice with the set list (the list view
// model's isGridView). A click on a tile, or a row picked in the table, makes the set the window's catalog
// selection, whose catalog detail the detail column shows; clearing the table's row clears it. A tile's
// context menu removes the set from the wishlist (clearing the selection when it showed that set); a failed
// removal is shown in a message. While a change of the set's entry waits for the store (a removal made here
// or a change of its catalog detail), the menu shows that change as the detail's wishlist button does, and
// takes no second one. An empty wishlist shows the "wishlist.empty.title" empty state without title or picker.
//
// The table's row highlight is its own: it starts empty whenever the table is shown, and selections made
// elsewhere do not move it. GUI thread only; the models, the selection and the image cache must outlive the
// view.
class WishlistListView : public QWidget
{
    Q_OBJECT

public:
    WishlistListView(WishlistModel &model, SetListViewModel &listViewModel, WindowSelection &selection,
        ImageCacheService &images, QWidget *parent = nullptr);

    enum class Page { empty, grid, table };
    Page page() const;

    SetGridView *grid() const { return m_grid; }
    SetTableView *table() const { return m_table; }
    EmptyStateView *emptyState() const { return m_emptyState; }
    QWidget *header() const { return m_header; }
    QToolButton *gridButton() const { return m_gridButton; }
    QToolButton *listButton() const { return m_listButton; }

    // Opens the context menu of the tile at `position` in the grid's viewport.
    void showTileMenu(const QPoint &position);
    // The context menu of the last tile asked for, while it is open.
    QMenu *tileMenu() const { return m_menu; }
    // The tile context menu's action: clears the selections showing the set, then removes it. False, and
    // nothing changes, while a change of the set's entry waits.
    bool removeFromWishlist(const QString &setNum);

private:
    QWidget *makeHeader();
    void updatePage();
    // Highlights the row of the window's selected set (none when it has no row).
    void followTableHighlight();
    void onTableRowSelected();

    WishlistModel &m_model;
    SetListViewModel &m_listViewModel;
    WindowSelection &m_selection;
    QWidget *m_header = nullptr;
    PlainLabel *m_title = nullptr;
    QToolButton *m_gridButton = nullptr;
    QToolButton *m_listButton = nullptr;
    QStackedWidget *m_stack;
    EmptyStateView *m_emptyState;
    SetGridView *m_grid;
    SetTableView *m_table;
    QPointer<QMenu> m_menu;
    bool m_changingRows = false;
    bool m_syncingTable = false;
};

} // namespace Kestrova
