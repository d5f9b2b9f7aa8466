#pragma once

#include <ViewModels/SidebarItem.h>
#include <ViewModels/ViewModelEnvironment.h>

#include <QWidget>

#include <optional>

class QSplitter;
class QStackedWidget;

namespace Kestrova {

class CatalogSetDetailView;
class CatalogSyncService;
class Container;
class Context;
class ImageCacheService;
class EmptyStateView;
class InventoryFilterView;
class InventorySpreadsheetView;
class Settings;
class LegoInstructionsService;
class ObjectID;
class SetDetailView;
class SetListView;
class SetListViewModel;
class SidebarCountsViewModel;
class SidebarView;
class SidebarViewModel;
class TrashDetailView;
class TrashListView;
class ThemeBrowserView;
class ThemeBrowserViewModel;
class WindowSelection;
class WishlistListView;
class WishlistModel;

// The content of one main window: three columns (sidebar, content, detail) side by side, the window's two
// view models and its selections. The sidebar selection decides what the content column shows (the set
// list for the smart lists and the catalog, the inventory filter for the inventory), and together with
// the selected owned copy and catalog set what the detail column shows (the catalog set detail, or an
// empty state). Every change of the sidebar selection clears both set selections, except the one copy
// handed over by "view in collection".
//
// The trash list is made each time the trash is shown, the inventory spreadsheet each time it enters the
// detail column, and the trash detail for each copy, so each starts with fresh state. A selected owned
// copy shows its set detail (SetDetailView), whose inventory and parts tabs are made when first opened.
//
// GUI thread only; the container and the sync service must outlive the view.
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

    ContentView(Container &container, Context &viewContext, CatalogSyncService &sync, ImageCacheService &images,
        LegoInstructionsService &instructions, const ViewModelEnvironment &environment, QWidget *parent = nullptr);
    ~ContentView() override;

    SidebarViewModel &sidebarViewModel() const { return *m_sidebarViewModel; }
    SetListViewModel &listViewModel() const { return *m_listViewModel; }
    WindowSelection &selection() const { return *m_selection; }
    SidebarCountsViewModel &sidebarCounts() const { return *m_sidebarCounts; }
    ThemeBrowserViewModel &themeBrowserViewModel() const { return *m_themeBrowserViewModel; }
    WishlistModel &wishlistModel() const { return *m_wishlistModel; }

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
    void showDetailPlaceholder(
        DetailKind kind, const QString &symbol, const QString &title, const QString &description);

    Container &m_container;
    Context &m_context;
    CatalogSyncService &m_sync;
    ImageCacheService &m_images;
    Settings &m_settings;
    LegoInstructionsService &m_instructions;
    ViewModelEnvironment::CatalogProvider m_catalog;
    ViewModelEnvironment m_environment;
    SidebarViewModel *m_sidebarViewModel;
    SetListViewModel *m_listViewModel;
    WindowSelection *m_selection;
    SidebarCountsViewModel *m_sidebarCounts;
    ThemeBrowserViewModel *m_themeBrowserViewModel;
    WishlistModel *m_wishlistModel;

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
