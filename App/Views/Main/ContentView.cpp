/*
 * Binds the three columns of one main window (sidebar, content, detail) to the window's view
 * models and keeps them in step with the sidebar selection and the selected owned copy and catalog
 * set. A change of the sidebar selection goes through onSidebarSelectionChanged, which resets the
 * selections and the list model, then updateContent picks the content column's view and
 * updateDetail picks the detail column's view. The detail views other than the placeholder, and
 * the trash list, are made when needed and discarded when left, always after the keyboard on them
 * has been handed to the content column. While the inventory is shown, fitColumns keeps the column
 * widths to return to in m_sizesOutsideInventory.
 */
#include "ContentView.h"

#include "Views/Checklist/PartsTab.h"
#include "Views/Common/EmptyStateView.h"
#include "Views/Common/KeyboardHandOff.h"
#include "Views/Detail/CatalogSetDetailView.h"
#include "Views/Detail/Inventory/InventoryTab.h"
#include "Views/Detail/SetDetailView.h"
#include "Views/Inventory/InventorySpreadsheetView.h"
#include "Views/SetList/SetGridView.h"
#include "Views/SetList/SetListView.h"
#include "Views/SetList/SetTableView.h"
#include "Views/Sidebar/InventoryFilterView.h"
#include "Views/Sidebar/SidebarView.h"
#include "Views/ThemeBrowser/ThemeBrowserView.h"
#include "Views/Trash/TrashDetailView.h"
#include "Views/Trash/TrashListView.h"
#include "Views/Wishlist/WishlistListView.h"
#include "WindowSelection.h"

#include <Models/BrickSet.h>
#include <Models/CatalogSet.h>
#include <ViewModels/CatalogSetDetailViewModel.h>
#include <ViewModels/InventorySpreadsheetViewModel.h>
#include <ViewModels/InventoryViewModel.h>
#include <ViewModels/PartsTabViewModel.h>
#include <ViewModels/SetDetailViewModel.h>
#include <ViewModels/SetListViewModel.h>
#include <ViewModels/SidebarViewModel.h>
#include <ViewModels/TrashDetailViewModel.h>
#include <ViewModels/TrashListViewModel.h>

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QSplitter>
#include <QTableView>

#include <QStackedWidget>
#include <utility>

namespace Kestrova {

namespace {

using Kind = SidebarItem::Kind;

// False when nothing is selected in the sidebar.
bool isKind(const std::optional<SidebarItem> &item, Kind kind)
{
    return item && item->kind() == kind;
}

// Takes a view out of its column and deletes it.
template <typename View> void discard(QStackedWidget *column, View *&view)
{
    // A null view is left alone. The pointer is reset so that the next use makes a fresh view, and
    // deleteLater defers the deletion until control returns to the event loop.
    if (!view)
        return;
    column->removeWidget(view);
    view->deleteLater();
    view = nullptr;
}

} // namespace

// The content column's four fixed views live for the whole window; the trash list is added to the
// same stack only while the trash is shown.
ContentView::ContentView(const MainWindowModels &models, QWidget *parent)
    : QWidget(parent)
    , m_models(models)
    , m_images(models.services().images)
    , m_splitter(new QSplitter(Qt::Horizontal, this))
{
    setObjectName(QStringLiteral("contentView"));
    const MainWindowServices &services = models.services();
    m_sidebar = new SidebarView(models.sidebar(), models.sidebarCounts(), services.environment.settings, m_splitter);
    m_content = new QStackedWidget(m_splitter);
    m_setList = new SetListView(models.ownedSets(), models.list(), models.selection(), m_images, m_content);
    m_inventoryFilter = new InventoryFilterView(services.environment.settings, m_content);
    m_wishlist = new WishlistListView(models.wishlist(), models.list(), models.selection(), m_images, m_content);
    m_themeBrowser = new ThemeBrowserView(models.themeBrowser(), m_content);
    m_content->addWidget(m_setList);
    m_content->addWidget(m_inventoryFilter);
    m_content->addWidget(m_wishlist);
    m_content->addWidget(m_themeBrowser);
    m_detail = new QStackedWidget(m_splitter);
    // Its symbol and texts are set each time by showDetailPlaceholder.
    m_detailPlaceholder = new EmptyStateView(QString(), QString(), QString(), m_detail);
    m_detail->addWidget(m_detailPlaceholder);

    m_splitter->addWidget(m_sidebar);
    m_splitter->addWidget(m_content);
    m_splitter->addWidget(m_detail);
    // The sidebar and the detail column may be dragged shut, but the content column cannot.
    m_splitter->setChildrenCollapsible(true);
    m_splitter->setCollapsible(1, false);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 3);
    m_splitter->setStretchFactor(2, 2);
    // The starting widths; a window may replace them through setColumnSizes.
    m_splitter->setSizes({ 230, 700, 420 });
    m_sidebar->setMinimumWidth(180);
    m_detail->setMinimumWidth(300);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);

    connect(&models.sidebar(), &SidebarViewModel::selectedItemChanged, this, &ContentView::onSidebarSelectionChanged);
    connect(&models.selection(), &WindowSelection::ownedCopyChanged, this, &ContentView::updateDetail);
    connect(&models.selection(), &WindowSelection::catalogSetChanged, this, &ContentView::updateDetail);
    connect(m_setList, &SetListView::titleChanged, this, [this] { emit titleChanged(title()); });

    // The columns are filled once here for the initial selection, since the connections only react
    // to later changes.
    updateContent();
    updateDetail();
}

ContentView::~ContentView() = default;

EmptyStateView *ContentView::detailPlaceholder() const
{
    // Null while the placeholder is in the stack but another view is shown.
    return m_detail->currentWidget() == m_detailPlaceholder ? m_detailPlaceholder : nullptr;
}

QString ContentView::title() const
{
    // While an owned copy's detail is up, the window is titled by its set.
    if (m_detailKind == DetailKind::ownedSetDetail && m_setDetail)
        return m_setDetail->title();
    if (m_contentKind == ContentKind::setList)
        return m_setList->title();
    // For the other content kinds the sidebar item names the window; with no item the set list's
    // title is the fallback.
    const auto &item = m_models.sidebar().selectedItem();
    return item ? item->title() : m_setList->title();
}

void ContentView::onSidebarSelectionChanged()
{
    // The pending copy (from "view in collection") is the one selection that survives the change.
    m_models.selection().ownedCopy().setObjectID(m_models.selection().pendingCopy().objectID());
    // Cleared after being copied, so it survives one sidebar change only; an empty pending copy
    // also clears the owned copy.
    m_models.selection().pendingCopy().clear();
    m_models.selection().setCatalogSet(std::nullopt);

    const auto &item = m_models.sidebar().selectedItem();
    SetListViewModel &list = m_models.list();
    // The catalog items reload the catalog list for their theme (none for "all"), with the search
    // emptied first so the refresh is not filtered by an old query.
    if (isKind(item, Kind::catalogTheme) || isKind(item, Kind::catalogAll)) {
        list.setCurrentCatalogThemeID(isKind(item, Kind::catalogTheme) ? std::optional(item->themeID()) : std::nullopt);
        list.setSearchText(QString());
        list.refreshCatalog();
    } else if (isKind(item, Kind::catalogAllThemes)) {
        // The theme browser shows no set list, so only the catalog results are dropped and the
        // theme and search stay.
        list.setCatalogResults({});
    } else {
        // Any other item leaves the catalog, so the catalog state is reset in full.
        list.setCurrentCatalogThemeID(std::nullopt);
        list.setCatalogResults({});
        list.setSearchText(QString());
    }
    // Content first, so that updateDetail and title() see the new content kind.
    updateContent();
    updateDetail();
}

void ContentView::updateContent()
{
    const auto &item = m_models.sidebar().selectedItem();
    if (isKind(item, Kind::inventory)) {
        m_contentKind = ContentKind::inventoryFilter;
        m_content->setCurrentWidget(m_inventoryFilter);
    } else if (isKind(item, Kind::trash)) {
        m_contentKind = ContentKind::trashList;
        // Made on entering the trash and discarded below on leaving it, so each visit starts with
        // fresh state.
        if (!m_trashList) {
            m_trashList = new TrashListView(m_models.makeTrashList(), m_content);
            m_content->addWidget(m_trashList);
        }
        m_content->setCurrentWidget(m_trashList);
    } else if (isKind(item, Kind::wishlist)) {
        m_contentKind = ContentKind::wishlist;
        m_content->setCurrentWidget(m_wishlist);
    } else if (isKind(item, Kind::catalogAllThemes)) {
        m_contentKind = ContentKind::themeBrowser;
        m_content->setCurrentWidget(m_themeBrowser);
    } else {
        m_contentKind = ContentKind::setList;
        m_content->setCurrentWidget(m_setList);
    }
    if (m_contentKind != ContentKind::trashList)
        discard(m_content, m_trashList);
    // Called on every update; fitColumns itself ignores a call that asks for the state it is
    // already in.
    fitColumns(m_contentKind == ContentKind::inventoryFilter);
    emit titleChanged(title());
}

QList<int> ContentView::columnSizes() const
{
    // While the filter column is narrowed, the saved widths are reported, not the current ones.
    return m_sizesOutsideInventory.isEmpty() ? m_splitter->sizes() : m_sizesOutsideInventory;
}

void ContentView::setColumnSizes(const QList<int> &sizes)
{
    // A non-empty saved list means the inventory narrowing is in force. It is cleared so that
    // fitColumns narrows again from the new widths, which then become the widths to return to.
    const bool inventory = !m_sizesOutsideInventory.isEmpty();
    m_sizesOutsideInventory.clear();
    m_splitter->setSizes(sizes);
    fitColumns(inventory);
}

void ContentView::fitColumns(bool inventory)
{
    // The invariant is that m_sizesOutsideInventory is non-empty exactly while the columns are
    // narrowed, so a repeated request returns here.
    if (inventory == !m_sizesOutsideInventory.isEmpty())
        return;
    if (!inventory) {
        m_content->setMaximumWidth(QWIDGETSIZE_MAX);
        // std::exchange restores the saved widths and empties the list in one step, which ends the
        // narrowed state.
        m_splitter->setSizes(std::exchange(m_sizesOutsideInventory, {}));
        return;
    }
    QList<int> sizes = m_splitter->sizes();
    // Saved before the change, so that leaving the inventory restores the user's widths.
    m_sizesOutsideInventory = sizes;
    // The filter column stays as narrow as its rows also when the window grows.
    const int filter = m_inventoryFilter->sizeHint().width();
    m_content->setMaximumWidth(filter);
    // The maximum width still applies; a collapsed content column or an unexpected column count is
    // not resized here.
    if (sizes.size() != 3 || sizes[1] <= 0)
        return;
    // Only the content column's surplus goes to the detail column. For example, with {230, 700,
    // 420} and a filter width of 260, the result is {230, 260, 860}.
    const int width = std::min(sizes[1], filter);
    sizes[2] += sizes[1] - width;
    sizes[1] = width;
    m_splitter->setSizes(sizes);
}

void ContentView::showDetailPlaceholder(
    DetailKind kind, const QString &symbol, const QString &title, const QString &description)
{
    m_detailKind = kind;
    m_detailPlaceholder->setContent(symbol, title, description);
    showInDetailColumn(m_detailPlaceholder);
    // The placeholder is shown before the views are removed, so the keyboard leaves the current
    // view while it still exists; nullptr removes all four detail views.
    removeDetailViews(nullptr);
}

QWidget *ContentView::contentList() const
{
    switch (m_contentKind) {
    case ContentKind::setList:
        switch (m_setList->page()) {
        case SetListView::Page::collectionGrid:
            return m_setList->ownedGrid();
        case SetListView::Page::collectionTable:
            return m_setList->ownedTable();
        case SetListView::Page::catalogGrid:
            return m_setList->catalogGrid();
        case SetListView::Page::catalogTable:
            return m_setList->catalogTable();
        // An empty page has no list, so the search field stands in for it.
        case SetListView::Page::collectionEmpty:
        case SetListView::Page::catalogEmpty:
            return m_setList->searchField();
        }
        break;
    case ContentKind::wishlist:
        switch (m_wishlist->page()) {
        case WishlistListView::Page::grid:
            return m_wishlist->grid();
        case WishlistListView::Page::table:
            return m_wishlist->table();
        case WishlistListView::Page::empty:
            break;
        }
        break;
    case ContentKind::trashList:
        return m_trashList ? m_trashList->list() : nullptr;
    case ContentKind::themeBrowser:
        return m_themeBrowser->table();
    case ContentKind::inventoryFilter:
        return m_inventoryFilter->list();
    }
    return nullptr;
}

QWidget *ContentView::keyboardHome() const
{
    QWidget *list = contentList();
    // A hidden or disabled list cannot take the keyboard, so the column itself takes it instead.
    return list && list->isVisible() && list->isEnabled() ? list : m_content;
}

void ContentView::keepKeyboardFrom(QWidget *going)
{
    // Qt hands the keyboard of a control that goes to the next one of the window, the sidebar first, where the
    // next arrow key would change the smart list. It goes to the content column instead: to its list, where the
    // collector chose what the detail showed, or to the column itself while it shows no list.
    if (going)
        KeyboardHandOff::handOver(going, keyboardHome());
}

void ContentView::showInDetailColumn(QWidget *view)
{
    // The keyboard is handed over only when the view really changes; showing the same view again
    // leaves it where it is.
    if (m_detail->currentWidget() != view)
        keepKeyboardFrom(m_detail->currentWidget());
    m_detail->setCurrentWidget(view);
}

void ContentView::removeDetailViews(QWidget *keep)
{
    // Keyboard hand-off runs for every view that goes, before any is removed, while each still
    // holds its focus; null entries are ignored by keepKeyboardFrom.
    for (QWidget *view :
        std::initializer_list<QWidget *> { m_catalogDetail, m_setDetail, m_trashDetail, m_spreadsheet })
        if (view != keep)
            keepKeyboardFrom(view);
    if (m_catalogDetail != keep)
        discard(m_detail, m_catalogDetail);
    if (m_setDetail != keep)
        discard(m_detail, m_setDetail);
    if (m_trashDetail != keep)
        discard(m_detail, m_trashDetail);
    if (m_spreadsheet != keep)
        discard(m_detail, m_spreadsheet);
}

void ContentView::showSetDetail(const ObjectID &copy)
{
    m_detailKind = DetailKind::ownedSetDetail;
    // The same copy keeps its open view, with its tabs and state, and is only brought to the
    // front.
    if (m_setDetail && m_setDetail->viewModel().brickSetID() == copy) {
        showInDetailColumn(m_setDetail);
        return;
    }
    // A different copy replaces every detail view.
    removeDetailViews(nullptr);
    // The tabs are passed as factories, so the inventory and parts view models are made only when
    // SetDetailView builds the tab; copy and setNum are captured by value.
    auto inventoryTab = [this, copy](QWidget *parent) -> QWidget * {
        auto *tab = new InventoryTab(m_models.makeInventory(copy), parent);
        connect(tab, &InventoryTab::checklistRequested, this, &ContentView::partsChecklistRequested);
        return tab;
    };
    std::unique_ptr<SetDetailViewModel> viewModel = m_models.makeSetDetail(copy);
    // The parts tab lists the parts of the copy's catalog set; a copy without one gets an empty set number.
    const CatalogSet *catalogSet = viewModel->catalogSet();
    const QString setNum = catalogSet ? catalogSet->setNumber() : QString();
    auto partsTab = [this, setNum](QWidget *parent) -> QWidget * {
        return new PartsTab(m_models.makePartsTab(setNum), m_images, parent);
    };
    // The catalog set pointer was read above, before the view model moved into the view; the move
    // does not change the object it points into.
    m_setDetail = new SetDetailView(std::move(viewModel), m_images, inventoryTab, partsTab, m_detail);
    connect(m_setDetail, &SetDetailView::titleChanged, this, [this] { emit titleChanged(title()); });
    m_detail->addWidget(m_setDetail);
    showInDetailColumn(m_setDetail);
}

void ContentView::updateDetail()
{
    const auto &item = m_models.sidebar().selectedItem();
    BrickSet *copy = m_models.selection().ownedCopy().object<BrickSet>();
    const auto &catalogSet = m_models.selection().catalogSet();

    // The inventory takes precedence over any selected copy or catalog set; an existing
    // spreadsheet is kept and the other detail views are removed.
    if (isKind(item, Kind::inventory)) {
        m_detailKind = DetailKind::inventorySpreadsheet;
        removeDetailViews(m_spreadsheet);
        if (!m_spreadsheet) {
            m_spreadsheet = new InventorySpreadsheetView(m_models.makeInventorySpreadsheet(), m_detail);
            m_detail->addWidget(m_spreadsheet);
        }
        showInDetailColumn(m_spreadsheet);
    } else if (isKind(item, Kind::trash) && copy) {
        // A detail for each copy: another copy gets a fresh one.
        m_detailKind = DetailKind::trashDetail;
        // The trash detail is reused only for the same copy ID; any other copy discards it and
        // makes a new one below.
        const bool sameCopy = m_trashDetail && m_trashDetail->viewModel().copyID() == copy->objectID();
        removeDetailViews(sameCopy ? m_trashDetail : nullptr);
        if (!m_trashDetail) {
            // The detail gets the trash list's view model when the list exists, else null.
            TrashListViewModel *trash = m_trashList ? &m_trashList->viewModel() : nullptr;
            m_trashDetail = new TrashDetailView(m_models.makeTrashDetail(copy->objectID(), trash), m_images, m_detail);
            m_detail->addWidget(m_trashDetail);
        }
        showInDetailColumn(m_trashDetail);
    } else if (isKind(item, Kind::trash)) {
        showDetailPlaceholder(DetailKind::trashPlaceholder, QStringLiteral("trash"),
            //% "No Set Selected"
            qtTrId("trash.placeholder.title"),
            //% "Select a set in the trash to restore it or delete it for good."
            qtTrId("trash.placeholder.description"));
    } else if (copy) {
        // Reached for a selected copy in any sidebar item other than the inventory and the trash;
        // showSetDetail sets the detail kind itself.
        showSetDetail(copy->objectID());
    } else if (catalogSet) {
        m_detailKind = DetailKind::catalogSetDetail;
        // The same catalog set keeps its view; this early return skips the title signal, since
        // nothing changed.
        if (m_catalogDetail && m_catalogDetail->catalogSet().setNum == catalogSet->setNum)
            return;
        removeDetailViews(nullptr);
        m_catalogDetail = new CatalogSetDetailView(m_models.makeCatalogSetDetail(*catalogSet), m_images, m_detail);
        connect(m_catalogDetail, &CatalogSetDetailView::viewInCollectionRequested, this,
            &ContentView::showCopyInCollection);
        connect(m_catalogDetail, &CatalogSetDetailView::dismissRequested, this, &ContentView::dismissCatalogDetail);
        m_detail->addWidget(m_catalogDetail);
        showInDetailColumn(m_catalogDetail);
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
    // Each branch that changes the detail kind, except the unchanged catalog set, ends by
    // re-announcing the title, which may now come from the set detail.
    emit titleChanged(title());
}

void ContentView::showCopyInCollection(const ObjectID &copy)
{
    m_models.selection().setCatalogSet(std::nullopt);
    const auto &item = m_models.sidebar().selectedItem();
    // Within a collection item, the copy is selected in place, without changing the sidebar.
    if (!item || item->isCollectionItem()) {
        m_models.selection().ownedCopy().setObjectID(copy);
        return;
    }
    // Outside the collection, the copy is parked as the pending copy and the sidebar moves to all
    // sets; onSidebarSelectionChanged then turns the pending copy into the owned-copy selection.
    m_models.selection().pendingCopy().setObjectID(copy);
    m_models.sidebar().setSelectedItem(SidebarItem(Kind::allSets));
}

// Only the selection is cleared here; the view is not touched directly.
void ContentView::dismissCatalogDetail()
{
    m_models.selection().setCatalogSet(std::nullopt);
}

} // namespace Kestrova
