#pragma once

#include <Services/Catalog/RebrickableCatalog.h>
#include <ViewModels/ViewModelEnvironment.h>

#include <QObject>

#include <memory>

namespace Kestrova {

class AppUpdateService;
class CatalogDatabaseService;
class CatalogSetDetailViewModel;
class CatalogSyncService;
class CatalogUpdateNoticeModel;
class CollectionExchangeViewModel;
class Container;
class Context;
class ImageCacheService;
class InventorySpreadsheetViewModel;
class InventoryViewModel;
class LegoInstructionsService;
class ObjectID;
class OwnedSetsModel;
class PartsTabViewModel;
class PendingActionsNoticeModel;
class SetDetailViewModel;
class SetListViewModel;
class Settings;
class SidebarCountsViewModel;
class SidebarViewModel;
class ThemeBrowserViewModel;
class TickingClock;
class TrashDetailViewModel;
class TrashListViewModel;
class WindowSelection;
class WishlistModel;

// What one main window is made from: the services it reaches, by reference.
struct MainWindowServices
{
    Container &container; // the collection store
    Context &viewContext; // the container's view context, the window's
    CatalogSyncService &sync;
    CatalogDatabaseService &catalogDatabase;
    AppUpdateService &updater;
    Settings &settings;
    ImageCacheService &images;
    // What the window's view models read: settings, notifications, the current catalog reader.
    ViewModelEnvironment environment;
    LegoInstructionsService &instructions;
};

// The one place that makes the view models of a main window, from the window's services.
//
// The window's own view models are made with it, as children of this object (itself a child of the window),
// and live as long as the window: the sidebar, the set list with its owned sets, the window's selections, the sidebar
// counts, the theme browser, the wishlist, the catalog update notice, the notice of pending actions and the collection
// file exchange. The set list follows the sidebar from the start, so a restored catalog theme is the scope of the first
// catalog search.
//
// The view models of the views that come and go with the selection (the trash list and detail, the inventory
// spreadsheet, an owned copy's detail with its inventory and parts tabs, a catalog set's detail) are made
// by the make functions, each new one handed to the view that shows it, which owns it.
//
// GUI thread only; the services must outlive it. Views keep references to the window's view models: they
// go before this object does.
class MainWindowModels : public QObject
{
    Q_OBJECT

public:
    using CatalogSetResult = RebrickableCatalog::CatalogSetResult;

    explicit MainWindowModels(const MainWindowServices &services, QObject *parent = nullptr);
    ~MainWindowModels() override;

    SidebarViewModel &sidebar() const { return *m_sidebar; }
    SetListViewModel &list() const { return *m_list; }
    // The owned copies the set list shows, over the window's view context.
    OwnedSetsModel &ownedSets() const { return *m_ownedSets; }
    WindowSelection &selection() const { return *m_selection; }
    SidebarCountsViewModel &sidebarCounts() const { return *m_sidebarCounts; }
    ThemeBrowserViewModel &themeBrowser() const { return *m_themeBrowser; }
    WishlistModel &wishlist() const { return *m_wishlist; }
    CatalogUpdateNoticeModel &catalogUpdateNotice() const { return *m_catalogUpdateNotice; }
    PendingActionsNoticeModel &pendingActionsNotice() const { return *m_pendingActionsNotice; }
    CollectionExchangeViewModel &exchange() const { return *m_exchange; }

    // The trash list selects into the window's owned-copy selection.
    std::unique_ptr<TrashListViewModel> makeTrashList() const;
    // `trash`: the window's trash list, which tells the outcomes that come back after the detail went.
    std::unique_ptr<TrashDetailViewModel> makeTrashDetail(const ObjectID &copy, TrashListViewModel *trash) const;
    std::unique_ptr<InventorySpreadsheetViewModel> makeInventorySpreadsheet() const;
    std::unique_ptr<SetDetailViewModel> makeSetDetail(const ObjectID &copy) const;
    // The inventory tab of a copy's detail; the parts tab of a catalog set (an empty number for none).
    std::unique_ptr<InventoryViewModel> makeInventory(const ObjectID &copy) const;
    std::unique_ptr<PartsTabViewModel> makePartsTab(const QString &setNum) const;
    std::unique_ptr<CatalogSetDetailViewModel> makeCatalogSetDetail(const CatalogSetResult &set) const;

    const MainWindowServices &services() const { return m_services; }

private:
    MainWindowServices m_services;
    SidebarViewModel *m_sidebar;
    SetListViewModel *m_list;
    OwnedSetsModel *m_ownedSets;
    WindowSelection *m_selection;
    SidebarCountsViewModel *m_sidebarCounts;
    ThemeBrowserViewModel *m_themeBrowser;
    WishlistModel *m_wishlist;
    CatalogUpdateNoticeModel *m_catalogUpdateNotice;
    PendingActionsNoticeModel *m_pendingActionsNotice;
    CollectionExchangeViewModel *m_exchange;
    TickingClock *m_clock; // what the trash list and its detail tell their relative dates against
};

} // namespace Kestrova
