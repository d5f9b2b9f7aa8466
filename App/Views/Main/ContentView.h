#pragma once

#include "MainWindowModels.h"

#include <ViewModels/SidebarItem.h>

#include <QWidget>

#include <optional>

class QSplitter;
class QStackedWidget;

namespace Kestrova {

class CatalogSetDetailView;
class EmptyStateView;
class InventoryFilterView;
class InventorySpreadsheetView;
class ObjectID;
class SetDetailView;
class SetListView;
class SidebarView;
class TrashDetailView;
class TrashListView;
class ThemeBrowserView;
class WishlistListView;

// The content of one main window: three columns (sidebar, content, detail) side by side, bound to the
// window's view models and its selections (made and owned by the window's MainWindowModels). The sidebar selection
// decides what the content column shows (the set list for the smart lists and the catalog, the inventory filter for the
// inventory), and together with the selected owned copy and catalog set what the detail column shows (the catalog set
// detail, or an empty state). Every change of the sidebar selection clears both set selections, except the one copy
// handed over by "view in collection".
//
// The trash list is made each time the trash is shown, the inventory spreadsheet each time it enters the
// detail column, and the trash detail for each copy, so each starts with fresh state. A selected owned
// copy shows its set detail (SetDetailView), whose inventory and parts tabs are made when first opened.
//
// Every view model it binds to comes from `models`, which must outlive the view. GUI thread only.
class ContentView : public QWidget
{
    Q_OBJECT

public:
    enum class ContentKind { setList, inventoryFilter, trashList, wishlist, themeBrowser };
    enum class DetailKind {
        inventorySpreadsheet,
        trashDetail,
        trashPlaceholder,
        ownedSetDetail,
        catalogSetDetail,
        selectThemePlaceholder,
        placeholder,
    };

    explicit ContentView(const MainWindowModels &models, QWidget *parent = nullptr);
    ~ContentView() override;

    SidebarViewModel &sidebarViewModel() const { return m_models.sidebar(); }
    SetListViewModel &listViewModel() const { return m_models.list(); }
    WindowSelection &selection() const { return m_models.selection(); }
    SidebarCountsViewModel &sidebarCounts() const { return m_models.sidebarCounts(); }
    ThemeBrowserViewModel &themeBrowserViewModel() const { return m_models.themeBrowser(); }
    WishlistModel &wishlistModel() const { return m_models.wishlist(); }

    SidebarView *sidebarView() const { return m_sidebar; }
    SetListView *setListView() const { return m_setList; }
    WishlistListView *wishlistView() const { return m_wishlist; }
    ThemeBrowserView *themeBrowserView() const { return m_themeBrowser; }
    QSplitter *splitter() const { return m_splitter; }
    // The widths of the three columns as the user set them. While the inventory is shown, the filter
    // column narrows to its content and the spreadsheet takes the rest; these are then the widths the
    // columns go back to afterwards (and the ones a window stores).
    QList<int> columnSizes() const;
    void setColumnSizes(const QList<int> &sizes);
    ContentKind contentKind() const { return m_contentKind; }
    DetailKind detailKind() const { return m_detailKind; }
    // The catalog set detail shown, or null.
    CatalogSetDetailView *catalogSetDetail() const { return m_catalogDetail; }
    // The trash list, the trash detail and the inventory spreadsheet while shown, else null.
    TrashListView *trashList() const { return m_trashList; }
    TrashDetailView *trashDetail() const { return m_trashDetail; }
    InventorySpreadsheetView *inventorySpreadsheet() const { return m_spreadsheet; }
    // The owned copy's set detail shown, or null.
    SetDetailView *setDetail() const { return m_setDetail; }
    // The empty state shown in the detail column, or null.
    EmptyStateView *detailPlaceholder() const;

    // Where the keyboard goes when what it was on goes: the list of the content column, or the column itself
    // while it shows no list.
    QWidget *keyboardHome() const;

    // The window's title for what the content column shows.
    QString title() const;

    // The catalog detail's "view in collection": shows the copy in the collection.
    void showCopyInCollection(const ObjectID &copy);
    // The catalog detail's dismissal: clears the catalog selection.
    void dismissCatalogDetail();

signals:
    void titleChanged(const QString &title);
    // The set detail's inventory tab asks for a copy's parts checklist.
    void partsChecklistRequested(const Kestrova::ObjectID &copy);

private:
    void onSidebarSelectionChanged();
    void updateContent();
    void updateDetail();
    // Narrows the filter column for the inventory, or gives the columns their widths back.
    void fitColumns(bool inventory);
    void showSetDetail(const ObjectID &copy);
    void removeDetailViews(QWidget *keep);
    // Shows a view of the detail column; the keyboard on the view it hides moves to the content column.
    void showInDetailColumn(QWidget *view);
    // The list of the content column shown (a grid, a table, the trash's or the filter's list), its search
    // field while it shows no set, or null.
    QWidget *contentList() const;
    // The keyboard on `going`, or inside it, moves to the content column before `going` is hidden or removed.
    void keepKeyboardFrom(QWidget *going);
    void showDetailPlaceholder(
        DetailKind kind, const QString &symbol, const QString &title, const QString &description);

    const MainWindowModels &m_models;
    ImageCacheService &m_images;

    QSplitter *m_splitter;
    QList<int> m_sizesOutsideInventory; // while the inventory is shown: the widths to go back to
    SidebarView *m_sidebar;
    QStackedWidget *m_content;
    SetListView *m_setList;
    InventoryFilterView *m_inventoryFilter;
    WishlistListView *m_wishlist;
    ThemeBrowserView *m_themeBrowser;
    QStackedWidget *m_detail;
    EmptyStateView *m_detailPlaceholder;
    CatalogSetDetailView *m_catalogDetail = nullptr;
    TrashListView *m_trashList = nullptr;
    TrashDetailView *m_trashDetail = nullptr;
    InventorySpreadsheetView *m_spreadsheet = nullptr;
    SetDetailView *m_setDetail = nullptr;
    ContentKind m_contentKind = ContentKind::setList;
    DetailKind m_detailKind = DetailKind::placeholder;
};

} // namespace Kestrova
