#include "MainWindowModels.h"

#include "WindowSelection.h"

#include <ViewModels/CatalogSetDetailViewModel.h>
#include <ViewModels/CatalogUpdateNoticeModel.h>
#include <ViewModels/CollectionExchangeViewModel.h>
#include <ViewModels/InventorySpreadsheetViewModel.h>
#include <ViewModels/InventoryViewModel.h>
#include <ViewModels/PartsTabViewModel.h>
#include <ViewModels/SetDetailViewModel.h>
#include <ViewModels/SetListViewModel.h>
#include <ViewModels/SidebarCountsViewModel.h>
#include <ViewModels/SidebarViewModel.h>
#include <ViewModels/ThemeBrowserViewModel.h>
#include <ViewModels/TrashDetailViewModel.h>
#include <ViewModels/TrashListViewModel.h>
#include <ViewModels/WishlistModel.h>

namespace Kestrova {

MainWindowModels::MainWindowModels(const MainWindowServices &services)
    : m_services(services)
    , m_sidebar(std::make_unique<SidebarViewModel>(&services.viewContext, services.environment))
    , m_list(std::make_unique<SetListViewModel>(services.environment))
    , m_selection(std::make_unique<WindowSelection>(services.viewContext))
    , m_sidebarCounts(std::make_unique<SidebarCountsViewModel>(services.viewContext))
    , m_themeBrowser(std::make_unique<ThemeBrowserViewModel>(*m_sidebar, services.environment))
    , m_wishlist(std::make_unique<WishlistModel>(services.container, services.environment))
    , m_catalogUpdateNotice(std::make_unique<CatalogUpdateNoticeModel>(services.catalogDatabase))
    , m_exchange(std::make_unique<CollectionExchangeViewModel>(services.container, services.environment.catalog))
{
    m_list->followSidebar(*m_sidebar);
}

MainWindowModels::~MainWindowModels() = default;

std::unique_ptr<TrashListViewModel> MainWindowModels::makeTrashList() const
{
    return std::make_unique<TrashListViewModel>(m_services.container, m_selection->ownedCopy());
}

std::unique_ptr<TrashDetailViewModel> MainWindowModels::makeTrashDetail(const ObjectID &copy) const
{
    return std::make_unique<TrashDetailViewModel>(m_services.container, copy);
}

std::unique_ptr<InventorySpreadsheetViewModel> MainWindowModels::makeInventorySpreadsheet() const
{
    return std::make_unique<InventorySpreadsheetViewModel>(m_services.viewContext, m_services.environment.settings);
}

std::unique_ptr<SetDetailViewModel> MainWindowModels::makeSetDetail(const ObjectID &copy) const
{
    return std::make_unique<SetDetailViewModel>(copy, m_services.viewContext, m_services.sync, m_services.instructions);
}

std::unique_ptr<InventoryViewModel> MainWindowModels::makeInventory(const ObjectID &copy) const
{
    return std::make_unique<InventoryViewModel>(m_services.container, m_services.environment.settings, copy);
}

std::unique_ptr<PartsTabViewModel> MainWindowModels::makePartsTab(const QString &setNum) const
{
    return std::make_unique<PartsTabViewModel>(setNum, m_services.environment);
}

std::unique_ptr<CatalogSetDetailViewModel> MainWindowModels::makeCatalogSetDetail(const CatalogSetResult &set) const
{
    return std::make_unique<CatalogSetDetailViewModel>(
        set, m_services.container, m_services.sync, m_services.instructions, m_services.environment.catalog);
}

} // namespace Kestrova
