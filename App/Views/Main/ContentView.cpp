#include "ContentView.h"

#include "Views/Common/EmptyStateView.h"
#include "Views/Detail/CatalogSetDetailView.h"
#include "Views/SetList/SetListView.h"
#include "Views/Sidebar/InventoryFilterView.h"
#include "Views/Sidebar/SidebarView.h"
#include "WindowSelection.h"

#include <Models/BrickSet.h>
#include <Models/CatalogSet.h>
#include <Store/Container.h>
#include <ViewModels/CatalogSetDetailViewModel.h>
#include <ViewModels/SetListViewModel.h>
#include <ViewModels/SidebarViewModel.h>

#include <QHBoxLayout>
#include <QSplitter>
#include <QStackedWidget>

namespace Kestrova {

namespace {

using Kind = SidebarItem::Kind;

bool isKind(const std::optional<SidebarItem> &item, Kind kind)
{
    return item && item->kind() == kind;
}

QString notYetThereDescription()
{
    //% "This part of Kestrova comes in a later version."
    return qtTrId("placeholder.notYetThere.description");
}

// The name an owned copy is shown by: its set's name, else its set number, else "Unknown Set".
QString displayName(const BrickSet *copy)
{
    const CatalogSet *set = copy ? copy->catalogSet() : nullptr;
    if (!set)
        return QStringLiteral("Unknown Set");
    return set->name().value_or(set->setNumber());
}

} // namespace

ContentView::ContentView(Container &container, CatalogSyncService &sync, ImageCacheService &images,
    const ViewModelEnvironment &environment, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_context(container.viewContext())
    , m_sync(sync)
    , m_images(images)
    , m_catalog(environment.catalog)
    , m_sidebarViewModel(new SidebarViewModel(&m_context, environment, this))
    , m_listViewModel(new SetListViewModel(environment, this))
    , m_selection(new WindowSelection(m_context, this))
    , m_splitter(new QSplitter(Qt::Horizontal, this))
{
    setObjectName(QStringLiteral("contentView"));
    // The list follows the sidebar from the start: a restored catalog theme is the scope of the first
    // catalog search.
    m_listViewModel->followSidebar(*m_sidebarViewModel);

    m_sidebar = new SidebarView(*m_sidebarViewModel, environment.settings, m_splitter);
    m_content = new QStackedWidget(m_splitter);
    m_setList = new SetListView(m_context, *m_listViewModel, *m_selection, images, m_content);
    m_inventoryFilter = new InventoryFilterView(environment.settings, m_content);
    m_contentPlaceholder = new EmptyStateView(QString(), QString(), QString(), m_content);
    m_content->addWidget(m_setList);
    m_content->addWidget(m_inventoryFilter);
    m_content->addWidget(m_contentPlaceholder);
    m_detail = new QStackedWidget(m_splitter);
    m_detailPlaceholder = new EmptyStateView(QString(), QString(), QString(), m_detail);
    m_detail->addWidget(m_detailPlaceholder);

    m_splitter->addWidget(m_sidebar);
    m_splitter->addWidget(m_content);
    m_splitter->addWidget(m_detail);
    m_splitter->setChildrenCollapsible(true);
    m_splitter->setCollapsible(1, false);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 3);
    m_splitter->setStretchFactor(2, 2);
    m_splitter->setSizes({ 230, 700, 420 });
    m_sidebar->setMinimumWidth(180);
    m_detail->setMinimumWidth(300);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);

    connect(m_sidebarViewModel, &SidebarViewModel::selectedItemChanged, this, &ContentView::onSidebarSelectionChanged);
    connect(m_selection, &WindowSelection::ownedCopyChanged, this, &ContentView::updateDetail);
    connect(m_selection, &WindowSelection::catalogSetChanged, this, &ContentView::updateDetail);
    connect(m_setList, &SetListView::titleChanged, this, [this] { emit titleChanged(title()); });

    updateContent();
    updateDetail();
}

ContentView::~ContentView() = default;

EmptyStateView *ContentView::detailPlaceholder() const
{
    return m_detail->currentWidget() == m_detailPlaceholder ? m_detailPlaceholder : nullptr;
}

QString ContentView::title() const
{
    if (m_contentKind == ContentKind::setList)
        return m_setList->title();
    const auto &item = m_sidebarViewModel->selectedItem();
    return item ? item->title() : m_setList->title();
}

void ContentView::onSidebarSelectionChanged()
{
    // The pending copy (from "view in collection") is the one selection that survives the change.
    m_selection->ownedCopy().setObjectID(m_selection->pendingCopy().objectID());
    m_selection->pendingCopy().clear();
    m_selection->setCatalogSet(std::nullopt);

    const auto &item = m_sidebarViewModel->selectedItem();
    SetListViewModel &list = *m_listViewModel;
    if (isKind(item, Kind::catalogTheme) || isKind(item, Kind::catalogAll)) {
        list.setCurrentCatalogThemeID(isKind(item, Kind::catalogTheme) ? std::optional(item->themeID()) : std::nullopt);
        list.setSearchText(QString());
        list.refreshCatalog();
    } else if (isKind(item, Kind::catalogAllThemes)) {
        list.setCatalogResults({});
    } else {
        list.setCurrentCatalogThemeID(std::nullopt);
        list.setCatalogResults({});
        list.setSearchText(QString());
    }
    updateContent();
    updateDetail();
}

void ContentView::updateContent()
{
    const auto &item = m_sidebarViewModel->selectedItem();
    auto showPlaceholder = [this](ContentKind kind, const QString &symbol, const QString &title) {
        m_contentKind = kind;
        m_contentPlaceholder->setContent(symbol, title, notYetThereDescription());
        m_content->setCurrentWidget(m_contentPlaceholder);
    };
    if (isKind(item, Kind::inventory)) {
        m_contentKind = ContentKind::inventoryFilter;
        m_content->setCurrentWidget(m_inventoryFilter);
    } else if (isKind(item, Kind::trash)) {
        showPlaceholder(ContentKind::trashList, QStringLiteral("trash"), item->title());
    } else if (isKind(item, Kind::wishlist)) {
        showPlaceholder(ContentKind::wishlist, QStringLiteral("heart"), item->title());
    } else if (isKind(item, Kind::catalogAllThemes)) {
        showPlaceholder(ContentKind::themeBrowser, QStringLiteral("folder.badge.gearshape"), item->title());
    } else {
        m_contentKind = ContentKind::setList;
        m_content->setCurrentWidget(m_setList);
    }
    emit titleChanged(title());
}

void ContentView::showDetailPlaceholder(
    DetailKind kind, const QString &symbol, const QString &title, const QString &description)
{
    m_detailKind = kind;
    m_detailPlaceholder->setContent(symbol, title, description);
    m_detail->setCurrentWidget(m_detailPlaceholder);
    if (m_catalogDetail) {
        m_detail->removeWidget(m_catalogDetail);
        m_catalogDetail->deleteLater();
        m_catalogDetail = nullptr;
    }
}

void ContentView::updateDetail()
{
    const auto &item = m_sidebarViewModel->selectedItem();
    BrickSet *copy = m_selection->ownedCopy().object<BrickSet>();
    const auto &catalogSet = m_selection->catalogSet();

    if (isKind(item, Kind::inventory)) {
        //% "Inventory Spreadsheet"
        showDetailPlaceholder(DetailKind::inventorySpreadsheet, QStringLiteral("tablecells"),
            qtTrId("placeholder.inventorySpreadsheet.title"), notYetThereDescription());
    } else if (isKind(item, Kind::trash) && copy) {
        showDetailPlaceholder(
            DetailKind::trashDetail, QStringLiteral("trash"), displayName(copy), notYetThereDescription());
    } else if (isKind(item, Kind::trash)) {
        showDetailPlaceholder(DetailKind::trashPlaceholder, QStringLiteral("trash"),
            //% "No Set Selected"
            qtTrId("trash.placeholder.title"),
            //% "Select a set in the trash to restore it or delete it for good."
            qtTrId("trash.placeholder.description"));
    } else if (copy) {
        showDetailPlaceholder(DetailKind::ownedSetDetail, QStringLiteral("square.grid.2x2"), displayName(copy),
            //% "The full detail of owned sets comes in a later version of Kestrova."
            qtTrId("placeholder.ownedSetDetail.description"));
    } else if (catalogSet) {
        m_detailKind = DetailKind::catalogSetDetail;
        if (m_catalogDetail && m_catalogDetail->catalogSet().setNum == catalogSet->setNum)
            return;
        if (m_catalogDetail) {
            m_detail->removeWidget(m_catalogDetail);
            m_catalogDetail->deleteLater();
        }
        m_catalogDetail = new CatalogSetDetailView(
            new CatalogSetDetailViewModel(*catalogSet, m_container, m_sync, m_catalog), m_images, m_detail);
        connect(m_catalogDetail, &CatalogSetDetailView::viewInCollectionRequested, this,
            &ContentView::showCopyInCollection);
        connect(m_catalogDetail, &CatalogSetDetailView::dismissRequested, this, &ContentView::dismissCatalogDetail);
        m_detail->addWidget(m_catalogDetail);
        m_detail->setCurrentWidget(m_catalogDetail);
    } else if (isKind(item, Kind::catalogAllThemes)) {
        showDetailPlaceholder(DetailKind::selectThemePlaceholder, QStringLiteral("folder"),
            //% "Select a Theme"
            qtTrId("detail.placeholder.selectTheme"),
            //% "Choose a theme to see its sets."
            qtTrId("detail.placeholder.selectThemeDescription"));
    } else {
        showDetailPlaceholder(DetailKind::placeholder, QStringLiteral("square.grid.2x2"),
            //% "No Set Selected"
            qtTrId("detail.placeholder.title"),
            //% "Select a set to see its details."
            qtTrId("detail.placeholder.description"));
    }
}

void ContentView::showCopyInCollection(const ObjectID &copy)
{
    m_selection->setCatalogSet(std::nullopt);
    const auto &item = m_sidebarViewModel->selectedItem();
    if (!item || item->isCollectionItem()) {
        m_selection->ownedCopy().setObjectID(copy);
        return;
    }
    m_selection->pendingCopy().setObjectID(copy);
    m_sidebarViewModel->setSelectedItem(SidebarItem(Kind::allSets));
}

void ContentView::dismissCatalogDetail()
{
    m_selection->setCatalogSet(std::nullopt);
}

} // namespace Kestrova
