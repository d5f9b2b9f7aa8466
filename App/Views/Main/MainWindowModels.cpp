/*
 * Builds and keeps the view models of one main window. The constructor makes the long-lived ones
 * as Qt children of this object, links the set list to the sidebar, and feeds the list its
 * owned-set rows. The make functions build a fresh view model on each call, from the stored
 * service references, and the caller owns it. The trash list and trash detail both read the one
 * ticking clock made here.
 */
#include "MainWindowModels.h"

#include "WindowSelection.h"

#include <ViewModels/CatalogSetDetailViewModel.h>
#include <ViewModels/CatalogUpdateNoticeModel.h>
#include <ViewModels/CollectionExchangeViewModel.h>
#include <ViewModels/InventorySpreadsheetViewModel.h>
#include <ViewModels/InventoryViewModel.h>
#include <ViewModels/ObjectSelection.h>
#include <ViewModels/OwnedSetsModel.h>
#include <ViewModels/PartsTabViewModel.h>
#include <ViewModels/PendingActionsNoticeModel.h>
#include <ViewModels/SetDetailViewModel.h>
#include <ViewModels/SetListViewModel.h>
#include <ViewModels/SidebarCountsViewModel.h>
#include <ViewModels/SidebarViewModel.h>
#include <ViewModels/ThemeBrowserViewModel.h>
#include <ViewModels/TickingClock.h>
#include <ViewModels/TrashDetailViewModel.h>
#include <ViewModels/TrashListViewModel.h>
#include <ViewModels/WishlistModel.h>

namespace Kestrova {

// Members are set up in declaration order, so the theme browser can take the sidebar already made.
// The owned sets start null because they need the finished set list.
MainWindowModels::MainWindowModels(const MainWindowServices &services, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_sidebar(new SidebarViewModel(&services.viewContext, services.environment, this))
    , m_list(new SetListViewModel(services.environment, this))
    , m_ownedSets(nullptr)
    , m_selection(new WindowSelection(std::make_unique<ObjectSelection>(services.viewContext),
          std::make_unique<ObjectSelection>(services.viewContext), this))
    , m_sidebarCounts(new SidebarCountsViewModel(services.viewContext, {}, &services.container, this))
    , m_themeBrowser(new ThemeBrowserViewModel(*m_sidebar, services.environment, this))
    , m_wishlist(new WishlistModel(services.container, services.environment, this))
    , m_catalogUpdateNotice(new CatalogUpdateNoticeModel(services.catalogDatabase, this))
    , m_pendingActionsNotice(new PendingActionsNoticeModel(services.container, this))
    , m_exchange(new CollectionExchangeViewModel(services.container, services.environment.catalog, this))
    , m_clock(new TickingClock({}, this))
{
    // Done in the body, once every member exists.
    m_list->followSidebar(*m_sidebar);
    // A search with a single result selects it: the view model reads the owned sets' rows to decide.
    m_ownedSets = new OwnedSetsModel(services.viewContext, *m_list, this);
    // The list gets the owned-sets model only after that model, which reads the list, is built.
    m_list->setOwnedResults(m_ownedSets);
}

// The QObject base deletes the child view models after this body runs. No member is deleted by
// hand.
MainWindowModels::~MainWindowModels() = default;

// A new list on each call, bound to the window's owned-copy selection, so picking a trashed copy
// moves that selection.
std::unique_ptr<TrashListViewModel> MainWindowModels::makeTrashList() const
{
    return std::make_unique<TrashListViewModel>(m_services.container, m_selection->ownedCopy(), *m_clock);
}

// Uses the same clock as the list, so both tell relative dates against one time.
std::unique_ptr<TrashDetailViewModel> MainWindowModels::makeTrashDetail(
    const ObjectID &copy, TrashListViewModel *trash) const
{
    return std::make_unique<TrashDetailViewModel>(m_services.container, copy, *m_clock, trash);
}

std::unique_ptr<InventorySpreadsheetViewModel> MainWindowModels::makeInventorySpreadsheet() const
{
    return std::make_unique<InventorySpreadsheetViewModel>(m_services.viewContext, m_services.environment.settings);
}

// Each call makes an independent detail; two calls for one copy give two view models.
std::unique_ptr<SetDetailViewModel> MainWindowModels::makeSetDetail(const ObjectID &copy) const
{
    return std::make_unique<SetDetailViewModel>(copy, m_services.container, m_services.sync, m_services.instructions);
}

std::unique_ptr<InventoryViewModel> MainWindowModels::makeInventory(const ObjectID &copy) const
{
    return std::make_unique<InventoryViewModel>(m_services.container, m_services.environment.settings, copy);
}

std::unique_ptr<PartsTabViewModel> MainWindowModels::makePartsTab(const QString &setNum) const
{
    return std::make_unique<PartsTabViewModel>(setNum, m_services.environment);
}

// The set result is passed through with the catalog reader that the window's environment holds at
// this call.
std::unique_ptr<CatalogSetDetailViewModel> MainWindowModels::makeCatalogSetDetail(const CatalogSetResult &set) const
{
    return std::make_unique<CatalogSetDetailViewModel>(
        set, m_services.container, m_services.sync, m_services.instructions, m_services.environment.catalog);
}

} // namespace Kestrova
