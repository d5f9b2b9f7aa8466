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
class ObjectID;
class SetListView;
class SetListViewModel;
class SidebarView;
class SidebarViewModel;
class WindowSelection;

// The content of one main window: three columns (sidebar, content, detail) side by side, the window's two
// view models and its selections. The sidebar selection decides what the content column shows (the set
// list for the smart lists and the catalog, the inventory filter for the inventory), and together with
// the selected owned copy and catalog set what the detail column shows (the catalog set detail, or an
// empty state). Every change of the sidebar selection clears both set selections, except the one copy
// handed over by "view in collection".
//
// Views of later versions (the owned copy's set detail, the trash, the wishlist, the theme browser, the
// inventory spreadsheet) show an empty state where they will go.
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

    ContentView(Container &container, CatalogSyncService &sync, ImageCacheService &images,
        const ViewModelEnvironment &environment, QWidget *parent = nullptr);
    ~ContentView() override;

    SidebarViewModel &sidebarViewModel() const { return *m_sidebarViewModel; }
    SetListViewModel &listViewModel() const { return *m_listViewModel; }
    WindowSelection &selection() const { return *m_selection; }

    SidebarView *sidebarView() const { return m_sidebar; }
    SetListView *setListView() const { return m_setList; }
    QSplitter *splitter() const { return m_splitter; }
    ContentKind contentKind() const { return m_contentKind; }
    DetailKind detailKind() const { return m_detailKind; }
    // The catalog set detail shown, or null.
    CatalogSetDetailView *catalogSetDetail() const { return m_catalogDetail; }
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

private:
    void onSidebarSelectionChanged();
    void updateContent();
    void updateDetail();
    void showDetailPlaceholder(
        DetailKind kind, const QString &symbol, const QString &title, const QString &description);

    Container &m_container;
    Context &m_context;
    CatalogSyncService &m_sync;
    ImageCacheService &m_images;
    ViewModelEnvironment::CatalogProvider m_catalog;
    SidebarViewModel *m_sidebarViewModel;
    SetListViewModel *m_listViewModel;
    WindowSelection *m_selection;

    QSplitter *m_splitter;
    SidebarView *m_sidebar;
    QStackedWidget *m_content;
    SetListView *m_setList;
    InventoryFilterView *m_inventoryFilter;
    EmptyStateView *m_contentPlaceholder;
    QStackedWidget *m_detail;
    EmptyStateView *m_detailPlaceholder;
    CatalogSetDetailView *m_catalogDetail = nullptr;
    ContentKind m_contentKind = ContentKind::setList;
    DetailKind m_detailKind = DetailKind::placeholder;
};

} // namespace Kestrova
