#include "Views/ViewTestSupport.h"

#include "ViewModels/CatalogResultsModel.h"
#include "ViewModels/InventoryViewModel.h"
#include "ViewModels/OwnedSetsModel.h"
#include "ViewModels/PartsTabViewModel.h"
#include "ViewModels/SetListViewModel.h"
#include "ViewModels/SidebarViewModel.h"
#include "ViewModels/TrashDetailViewModel.h"
#include "ViewModels/WishlistModel.h"
#include "Views/Checklist/PartsTab.h"
#include "Views/Common/EmptyStateView.h"
#include "Views/Detail/CatalogSetDetailView.h"
#include "Views/Detail/Inventory/InventoryEditor.h"
#include "Views/Detail/Inventory/InventoryTab.h"
#include "Views/Detail/SetDetailView.h"
#include "Views/Exchange/CollectionFileExchange.h"
#include "Views/Inventory/InventorySpreadsheetView.h"
#include "Views/Main/ContentView.h"
#include "Views/Main/WindowSelection.h"
#include "Views/SetList/SetGridView.h"
#include "Views/SetList/SetListView.h"
#include "Views/SetList/SetTableView.h"
#include "Views/Settings/SettingsWindow.h"
#include "Views/SettingsWindowSupport.h"
#include "Views/Setup/CatalogSetupView.h"
#include "Views/Sidebar/SidebarView.h"
#include "Views/ThemeBrowser/ThemeBrowserView.h"
#include "Views/Trash/TrashDetailView.h"
#include "Views/Wishlist/WishlistListView.h"

#include "QtPrinters.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QWindow>

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

using Kind = SidebarItem::Kind;

class MainWindowTest : public ViewFixture
{
protected:
    static ContentView &content(MainWindow *window) { return *window->contentView(); }

    static void select(MainWindow *window, const SidebarItem &item)
    {
        content(window).sidebarViewModel().setSelectedItem(item);
        drainEvents();
    }

    static bool waitForCatalogResults(MainWindow *window)
    {
        return waitUntil([&] { return !content(window).listViewModel().catalogResults().empty(); });
    }

    static std::vector<QString> resultNumbers(MainWindow *window)
    {
        std::vector<QString> numbers;
        for (const auto &result : content(window).listViewModel().catalogResults())
            numbers.push_back(result.setNum);
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }
};

// At 1600 by 1000 the inventory spreadsheet gets the width: the filter column narrows to its three rows,
// every column of the table shows whole, and leaving the inventory gives the columns their widths back.
TEST_F(MainWindowTest, TheInventorySpreadsheetGetsTheWidth)
{
    for (int i = 0; i < 12; ++i)
        copyOf(catalogSet(QStringLiteral("%1-1").arg(10000 + i), QStringLiteral("A set with a long name %1").arg(i)));
    save();
    MainWindow *window = makeWindow();
    window->resize(1600, 1000);
    drainEvents();
    ContentView &view = content(window);
    const QList<int> before = view.splitter()->sizes();

    select(window, SidebarItem(Kind::inventory));
    drainEvents();
    const QList<int> sizes = view.splitter()->sizes();
    InventorySpreadsheetView *spreadsheet = view.inventorySpreadsheet();
    ASSERT_TRUE(spreadsheet);
    EXPECT_LE(sizes[1], 260) << "the filter column narrows to its content";
    EXPECT_GT(sizes[2], 2 * sizes[1]);
    QTableView *table = spreadsheet->table();
    int columns = 0;
    for (int c = 0; c < table->model()->columnCount(); ++c)
        columns += table->columnWidth(c);
    EXPECT_LE(columns, table->viewport()->width()) << "no column is cut";
    EXPECT_FALSE(table->horizontalScrollBar()->isVisible());
    saveScreenshot(window, QStringLiteral("inventory-spreadsheet-1600x1000"));

    EXPECT_EQ(view.columnSizes(), before) << "what the window stores: the widths outside the inventory";
    select(window, SidebarItem(Kind::allSets));
    EXPECT_EQ(view.splitter()->sizes(), before);
}

TEST_F(MainWindowTest, StartsOnAllSetsWithTheGeneralPlaceholder)
{
    MainWindow *window = makeWindow();
    ContentView &view = content(window);
    ASSERT_TRUE(view.sidebarViewModel().selectedItem().has_value());
    EXPECT_EQ(view.sidebarViewModel().selectedItem()->kind(), Kind::allSets);
    EXPECT_EQ(view.contentKind(), ContentView::ContentKind::setList);
    EXPECT_EQ(view.detailKind(), ContentView::DetailKind::placeholder);
    ASSERT_TRUE(view.detailPlaceholder());
    EXPECT_EQ(view.detailPlaceholder()->title(), qtTrId("detail.placeholder.title"));
    EXPECT_EQ(view.detailPlaceholder()->symbolName(), QStringLiteral("square.grid.2x2"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("All Sets"));
}

// A theme selected before a restart is the scope of the first catalog search after it.
TEST_F(MainWindowTest, RestoredThemeScopesTheFirstCatalogSearch)
{
    Settings::shared().setValue(SettingKeys::sidebarLastSelectedItem.name, QStringLiteral("catalog_theme_2"));
    MainWindow *window = makeWindow();
    ASSERT_TRUE(waitForCatalogResults(window));
    EXPECT_EQ(resultNumbers(window), (std::vector<QString> { QStringLiteral("60215-1"), QStringLiteral("60246-1") }));
    EXPECT_EQ(content(window).listViewModel().currentCatalogThemeID(), std::optional<qint64>(2));
}

TEST_F(MainWindowTest, DetailColumnFollowsTheSelections)
{
    CatalogSet *set = catalogSet(QStringLiteral("60246-1"), QStringLiteral("Police Station"));
    BrickSet *copy = copyOf(set);
    BrickSet *trashed = copyOf(set, true);
    save();
    MainWindow *window = makeWindow();
    ContentView &view = content(window);
    using Detail = ContentView::DetailKind;

    select(window, SidebarItem(Kind::inventory));
    EXPECT_EQ(view.contentKind(), ContentView::ContentKind::inventoryFilter);
    EXPECT_EQ(view.detailKind(), Detail::inventorySpreadsheet);

    select(window, SidebarItem(Kind::trash));
    EXPECT_EQ(view.detailKind(), Detail::trashPlaceholder);
    EXPECT_EQ(view.detailPlaceholder()->title(), qtTrId("trash.placeholder.title"));
    EXPECT_EQ(view.detailPlaceholder()->symbolName(), QStringLiteral("trash"));
    view.selection().ownedCopy().setObject(trashed);
    EXPECT_EQ(view.detailKind(), Detail::trashDetail);

    select(window, SidebarItem(Kind::catalogAllThemes));
    EXPECT_EQ(view.detailKind(), Detail::selectThemePlaceholder);
    EXPECT_EQ(view.detailPlaceholder()->title(), qtTrId("detail.placeholder.selectTheme"));
    EXPECT_EQ(view.detailPlaceholder()->symbolName(), QStringLiteral("folder"));

    select(window, SidebarItem(Kind::catalogAll));
    ASSERT_TRUE(waitForCatalogResults(window));
    view.selection().setCatalogSet(view.listViewModel().catalogResults().front());
    EXPECT_EQ(view.detailKind(), Detail::catalogSetDetail);
    ASSERT_TRUE(view.catalogSetDetail());
    // The owned copy wins over the catalog set.
    view.selection().ownedCopy().setObject(copy);
    EXPECT_EQ(view.detailKind(), Detail::ownedSetDetail);
    ASSERT_TRUE(view.setDetail());
    EXPECT_EQ(view.setDetail()->title(), QStringLiteral("Police Station"));
}

TEST_F(MainWindowTest, TheOwnedCopysDetailHostsItsInventoryAndPartsTabs)
{
    BrickSet *copy = copyOf(catalogSet(QStringLiteral("60246-1"), QStringLiteral("Police Station")));
    save();
    MainWindow *window = makeWindow();
    ContentView &view = content(window);
    view.selection().ownedCopy().setObject(copy);
    ASSERT_TRUE(view.setDetail());
    QTabWidget *tabs = view.setDetail()->tabs();
    ASSERT_EQ(tabs->count(), 3);

    tabs->setCurrentIndex(1);
    drainEvents();
    auto *inventory = tabs->widget(1)->findChild<InventoryTab *>();
    ASSERT_TRUE(inventory);
    tabs->setCurrentIndex(2);
    drainEvents();
    auto *parts = tabs->widget(2)->findChild<PartsTab *>();
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->viewModel().setNum(), QStringLiteral("60246-1"));

    // The inventory tab's checklist request reaches the window, which the application opens.
    QSignalSpy asked(window, &MainWindow::partsChecklistRequested);
    emit inventory->checklistRequested(copy->objectID());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.front().front().value<ObjectID>(), copy->objectID());
}

// At the window's default size the copy editor's form fits: no field is cut and nothing needs a splitter
// dragged first.
TEST_F(MainWindowTest, TheCopyEditorFitsAtTheDefaultWindowSize)
{
    BrickSet *copy = copyOf(catalogSet(QStringLiteral("60246-1"), QStringLiteral("Police Station")));
    save();
    MainWindow *window = makeWindow();
    window->resize(MainWindow::defaultSize);
    drainEvents();
    ContentView &view = content(window);
    view.selection().ownedCopy().setObject(copy);
    ASSERT_TRUE(view.setDetail());
    QTabWidget *tabs = view.setDetail()->tabs();
    tabs->setCurrentIndex(1);
    auto *inventory = tabs->widget(1)->findChild<InventoryTab *>();
    ASSERT_TRUE(inventory);
    ASSERT_TRUE(waitUntil([&] { return inventory->editor()->isVisible(); }));
    drainEvents();
    auto *scroll = inventory->editor()->findChild<QScrollArea *>();
    ASSERT_TRUE(scroll);
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_LE(scroll->widget()->minimumSizeHint().width(), scroll->viewport()->width())
        << "the form is as wide as it needs";
    EXPECT_GE(inventory->listView()->height(), 60) << "the copies stay in view";
    saveScreenshot(window, QStringLiteral("copy-editor-default-size"));
}

TEST_F(MainWindowTest, ChangingTheSidebarClearsBothSetSelections)
{
    BrickSet *copy = copyOf(catalogSet(QStringLiteral("60246-1"), QStringLiteral("Police Station")));
    save();
    MainWindow *window = makeWindow();
    ContentView &view = content(window);
    view.selection().ownedCopy().setObject(copy);
    view.selection().setCatalogSet(RebrickableCatalog::shared()->lookupSet(QStringLiteral("60215-1")));
    ASSERT_EQ(view.detailKind(), ContentView::DetailKind::ownedSetDetail);

    select(window, SidebarItem(Kind::favorites));
    EXPECT_TRUE(view.selection().ownedCopy().isEmpty());
    EXPECT_FALSE(view.selection().catalogSet().has_value());
    EXPECT_EQ(view.detailKind(), ContentView::DetailKind::placeholder);
}

// Adding from a theme's list, then "view in collection": the sidebar moves to All Sets (remembered), the
// new copy is selected and the theme's results are cleared.
TEST_F(MainWindowTest, AddFromAThemeThenViewTheCopyInTheCollection)
{
    MainWindow *window = makeWindow();
    ContentView &view = content(window);
    select(window, SidebarItem::catalogTheme(2, QStringLiteral("city")));
    ASSERT_TRUE(waitForCatalogResults(window));

    SetGridView *grid = view.setListView()->catalogGrid();
    ASSERT_TRUE(grid->isVisible());
    const int row = view.setListView()->catalogModel()->rowOf(QStringLiteral("60246-1"));
    ASSERT_GE(row, 0);
    click(grid, grid->model()->index(row, 0));
    ASSERT_TRUE(view.selection().catalogSet().has_value());
    EXPECT_EQ(view.selection().catalogSet()->setNum, QStringLiteral("60246-1"));

    CatalogSetDetailView *detail = view.catalogSetDetail();
    ASSERT_TRUE(detail);
    ASSERT_FALSE(detail->isOwned());
    detail->addButton()->click();
    ASSERT_TRUE(waitUntil([&] { return detail->isOwned() && !detail->isAdding(); }));
    const auto copies = context().fetch<BrickSet>(BrickSet::fetchRequest());
    ASSERT_TRUE(copies.has_value());
    ASSERT_EQ(copies->size(), 1);
    BrickSet *copy = copies->front();
    EXPECT_EQ(copy->acquisitionType(), std::optional<QString>(QStringLiteral("unknown")));

    detail->viewInCollectionButton()->click();
    drainEvents();
    ASSERT_TRUE(view.sidebarViewModel().selectedItem().has_value());
    EXPECT_EQ(view.sidebarViewModel().selectedItem()->kind(), Kind::allSets);
    EXPECT_EQ(Settings::shared().string(SettingKeys::sidebarLastSelectedItem.name), QStringLiteral("all_sets"));
    EXPECT_EQ(view.selection().ownedCopy().objectID(), std::optional<ObjectID>(copy->objectID()));
    EXPECT_TRUE(view.listViewModel().catalogResults().empty());
    EXPECT_EQ(view.detailKind(), ContentView::DetailKind::ownedSetDetail);
    // The new copy is listed in All Sets.
    EXPECT_EQ(view.setListView()->ownedModel()->rowCount(), 1);
}

// The wishlist's table keeps the row the user picked while the window shows the catalog; a set put on the
// wishlist there moves that row, which is no pick of the user's: the detail stays on the set whose button was
// pressed, and the list's highlight with it.
TEST_F(MainWindowTest, AddingToTheWishlistKeepsTheDetailOnItsSet)
{
    MainWindow *window = makeWindow();
    ContentView &view = content(window);
    view.listViewModel().setGridView(false);
    select(window, SidebarItem(Kind::catalogAll));
    ASSERT_TRUE(waitForCatalogResults(window));
    view.selection().setCatalogSet(RebrickableCatalog::shared()->lookupSet(QStringLiteral("60215-1")));
    ASSERT_TRUE(view.catalogSetDetail());
    view.catalogSetDetail()->wishlistButton()->click();
    ASSERT_TRUE(waitUntil([&] { return view.wishlistModel().rowCount() == 1; }));
    drainEvents();

    // The wishlist, its one row picked in the table, then back to the catalog.
    select(window, SidebarItem(Kind::wishlist));
    SetTableView *wished = view.wishlistView()->table();
    ASSERT_TRUE(wished->isVisible());
    click(wished, view.wishlistModel().index(0, WishlistModel::nameColumn));
    ASSERT_EQ(view.selection().catalogSet()->setNum, QStringLiteral("60215-1"));
    select(window, SidebarItem(Kind::catalogAll));
    ASSERT_TRUE(waitForCatalogResults(window));

    SetTableView *catalog = view.setListView()->catalogTable();
    ASSERT_TRUE(catalog->isVisible());
    const int row = view.setListView()->catalogModel()->rowOf(QStringLiteral("60246-1"));
    click(catalog, catalog->model()->index(row, CatalogResultsModel::nameColumn));
    ASSERT_TRUE(view.catalogSetDetail());
    ASSERT_EQ(view.catalogSetDetail()->catalogSet().setNum, QStringLiteral("60246-1"));

    view.catalogSetDetail()->wishlistButton()->click();
    ASSERT_TRUE(waitUntil([&] { return view.wishlistModel().rowCount() == 2; }));
    drainEvents();
    ASSERT_TRUE(view.selection().catalogSet().has_value());
    EXPECT_EQ(view.selection().catalogSet()->setNum, QStringLiteral("60246-1"));
    ASSERT_TRUE(view.catalogSetDetail());
    EXPECT_EQ(view.catalogSetDetail()->catalogSet().setNum, QStringLiteral("60246-1"));
    EXPECT_TRUE(view.catalogSetDetail()->isWished());
    const QModelIndexList highlighted = catalog->selectionModel()->selectedRows();
    ASSERT_EQ(highlighted.size(), 1);
    EXPECT_EQ(highlighted.front().data(CatalogResultsModel::SetNumberRole).toString(), QStringLiteral("60246-1"));
}

TEST_F(MainWindowTest, ViewInCollectionFromACollectionItemKeepsTheSidebar)
{
    BrickSet *copy = copyOf(catalogSet(QStringLiteral("60246-1"), QStringLiteral("Police Station")));
    save();
    MainWindow *window = makeWindow();
    ContentView &view = content(window);
    select(window, SidebarItem(Kind::wishlist));
    view.selection().setCatalogSet(RebrickableCatalog::shared()->lookupSet(QStringLiteral("60246-1")));
    ASSERT_TRUE(view.catalogSetDetail());
    ASSERT_TRUE(view.catalogSetDetail()->isOwned());
    view.catalogSetDetail()->viewInCollectionButton()->click();
    drainEvents();
    EXPECT_EQ(view.sidebarViewModel().selectedItem()->kind(), Kind::wishlist);
    EXPECT_EQ(view.selection().ownedCopy().objectID(), std::optional<ObjectID>(copy->objectID()));
    EXPECT_FALSE(view.selection().catalogSet().has_value());
}

// A selection is an object ID: deleting the copy elsewhere empties it and the detail column follows.
TEST_F(MainWindowTest, DeletingTheSelectedCopyClearsTheSelection)
{
    BrickSet *copy = copyOf(catalogSet(QStringLiteral("60246-1"), QStringLiteral("Police Station")));
    save();
    const ObjectID id = copy->objectID();
    MainWindow *window = makeWindow();
    ContentView &view = content(window);
    view.selection().ownedCopy().setObject(copy);
    ASSERT_EQ(view.detailKind(), ContentView::DetailKind::ownedSetDetail);

    auto background = m_container->newBackgroundContext();
    ManagedObject *gone = background->existingObject(id);
    ASSERT_TRUE(gone);
    background->deleteObject(gone);
    ASSERT_TRUE(background->save().has_value());
    ASSERT_TRUE(waitUntil(
        [&] { return view.selection().ownedCopy().isEmpty() && view.setListView()->ownedModel()->rowCount() == 0; }));
    EXPECT_EQ(view.detailKind(), ContentView::DetailKind::placeholder);
}

// The detail, the list's highlight and the window's title follow the data: a copy moved to the trash from
// its own detail, or filtered out of the list by a search, is no longer shown; in the trash, a restored
// or deleted copy leaves the detail.
TEST_F(MainWindowTest, PanesFollowTheData)
{
    CatalogSet *police = catalogSet(QStringLiteral("60246-1"), QStringLiteral("Police Station"));
    BrickSet *first = copyOf(police);
    BrickSet *second = copyOf(catalogSet(QStringLiteral("10497-1"), QStringLiteral("Galaxy Explorer")));
    BrickSet *third = copyOf(catalogSet(QStringLiteral("21330-1"), QStringLiteral("Home Alone")));
    copyOf(catalogSet(QStringLiteral("31139-1"), QStringLiteral("Cozy House Home")));
    save();
    MainWindow *window = makeWindow();
    ContentView &view = content(window);

    // The set detail titles the window.
    view.selection().ownedCopy().setObject(first);
    ASSERT_EQ(view.detailKind(), ContentView::DetailKind::ownedSetDetail);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Police Station"));

    // Moved to the trash from its inventory tab: the detail goes.
    view.setDetail()->tabs()->setCurrentIndex(1);
    drainEvents();
    auto *inventory = view.setDetail()->tabs()->widget(1)->findChild<InventoryTab *>();
    ASSERT_TRUE(inventory);
    inventory->viewModel().moveToTrash(first->objectID());
    ASSERT_TRUE(waitUntil([&] { return view.detailKind() == ContentView::DetailKind::placeholder; }));
    EXPECT_TRUE(view.selection().ownedCopy().isEmpty());
    EXPECT_EQ(window->windowTitle(), view.setListView()->title());

    // A search that filters the shown copy out of the list takes the detail with it.
    view.selection().ownedCopy().setObject(second);
    ASSERT_EQ(view.detailKind(), ContentView::DetailKind::ownedSetDetail);
    view.listViewModel().setSearchText(QStringLiteral("home"));
    ASSERT_TRUE(waitUntil([&] { return view.setListView()->ownedModel()->rowCount() == 2; }));
    EXPECT_TRUE(view.selection().ownedCopy().isEmpty());
    EXPECT_EQ(view.detailKind(), ContentView::DetailKind::placeholder);
    view.listViewModel().setSearchText(QString());
    drainEvents();

    // In the trash: a restored copy leaves the trash detail, and so does one deleted for good.
    third->setIsTrashed(true);
    third->setTrashedDate(QDateTime::currentDateTimeUtc());
    save();
    select(window, SidebarItem(Kind::trash));
    for (BrickSet *copy : { first, third }) {
        view.selection().ownedCopy().setObject(copy);
        ASSERT_EQ(view.detailKind(), ContentView::DetailKind::trashDetail);
    }
    view.selection().ownedCopy().setObject(first);
    view.trashDetail()->viewModel().restoreFromTrash();
    ASSERT_TRUE(waitUntil([&] { return view.detailKind() == ContentView::DetailKind::trashPlaceholder; }));
    EXPECT_TRUE(view.selection().ownedCopy().isEmpty());
    view.selection().ownedCopy().setObject(third);
    ASSERT_EQ(view.detailKind(), ContentView::DetailKind::trashDetail);
    view.trashDetail()->viewModel().deletePermanently();
    ASSERT_TRUE(waitUntil([&] { return view.detailKind() == ContentView::DetailKind::trashPlaceholder; }));
    EXPECT_TRUE(view.selection().ownedCopy().isEmpty());
}

// A copy moved to the trash from the inventory tab with the keyboard, by the editor's button or by its row's
// menu, leaves the keyboard in the tab, on its list of copies: the next arrow key moves in that list, not in
// the sidebar, and the detail stays.
TEST_F(MainWindowTest, MovingACopyToTheTrashKeepsTheKeyboardOnTheListOfCopies)
{
    struct Case
    {
        const char *way;
        std::function<void(InventoryTab *)> trash;
    };
    const Case cases[] = {
        { "the editor's button",
            [](InventoryTab *tab) {
                QPushButton *button = tab->editor()->trashButton();
                button->setFocus(Qt::TabFocusReason);
                ASSERT_TRUE(button->hasFocus());
                QTest::keyClick(button, Qt::Key_Space);
            } },
        { "the row's menu",
            [](InventoryTab *tab) {
                QListView *list = tab->listView();
                list->setFocus(Qt::TabFocusReason);
                ASSERT_TRUE(list->hasFocus());
                const QPoint onRow = list->visualRect(list->currentIndex()).center();
                QContextMenuEvent asked(
                    QContextMenuEvent::Keyboard, onRow, list->viewport()->mapToGlobal(onRow), Qt::NoModifier);
                QApplication::sendEvent(list->viewport(), &asked);
                QMenu *menu = tab->contextMenu();
                ASSERT_TRUE(menu);
                ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
                QTest::keyClick(menu, Qt::Key_Down);
                QTest::keyClick(menu, Qt::Key_Return);
            } },
    };
    int number = 70000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.way);
        // Two copies of a set; the window shows the older, the tab edits the newer.
        CatalogSet *set = catalogSet(QStringLiteral("%1-1").arg(++number), QStringLiteral("Airplane"));
        BrickSet *shown = copyOf(set);
        shown->setDateAdded(QDateTime::currentDateTimeUtc().addDays(-2));
        BrickSet *trashed = copyOf(set);
        save();
        MainWindow *window = makeWindow();
        ContentView &view = content(window);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        // The collector came from the sidebar's All Sets.
        select(window, SidebarItem(Kind::allSets));
        QTreeView *sidebar = view.sidebarView()->treeView();
        const QModelIndexList sidebarRows = sidebar->selectionModel()->selectedRows();
        ASSERT_EQ(sidebarRows.size(), 1);
        click(sidebar, sidebarRows.front());
        ASSERT_EQ(view.sidebarViewModel().selectedItem(), SidebarItem(Kind::allSets));
        view.selection().ownedCopy().setObject(shown);
        ASSERT_TRUE(view.setDetail());
        view.setDetail()->tabs()->setCurrentIndex(1);
        auto *tab = view.setDetail()->tabs()->widget(1)->findChild<InventoryTab *>();
        ASSERT_TRUE(tab);
        ASSERT_TRUE(waitUntil([&] { return tab->isEditorShown(); }));
        click(tab->listView(), tab->viewModel().copies().index(1, 0));
        ASSERT_EQ(tab->viewModel().selectedCopy(), trashed->objectID());

        c.trash(tab);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(waitUntil([&] { return tab->viewModel().count() == 1; }));
        drainEvents();
        ASSERT_EQ(view.detailKind(), ContentView::DetailKind::ownedSetDetail);
        // The window active again, as the window manager leaves it once a menu closed (the offscreen
        // platform leaves none active).
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        EXPECT_EQ(QApplication::focusWidget(), tab->listView());

        QWidget *focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        QTest::keyClick(focused, Qt::Key_Down);
        drainEvents();
        EXPECT_EQ(view.sidebarViewModel().selectedItem(), SidebarItem(Kind::allSets));
        EXPECT_EQ(view.detailKind(), ContentView::DetailKind::ownedSetDetail);
        EXPECT_EQ(view.selection().ownedCopy().objectID(), std::optional<ObjectID>(shown->objectID()));
        window->close();
    }
}

// In list view, Tab and Shift+Tab leave a table for the next and the previous control of the window, and what
// was picked stays: the selected set, its row and its detail, the sidebar's item (the theme browser picks no
// theme on the way). Ctrl+Tab picks nothing; the arrow keys still move between rows.
TEST_F(MainWindowTest, TabAndShiftTabLeaveATableAndWhatWasPickedStays)
{
    for (const char *number : { "60246-1", "60215-1", "6080-1" }) {
        const auto found = RebrickableCatalog::shared()->lookupSet(QString::fromLatin1(number));
        ASSERT_TRUE(found.has_value());
        copyOf(catalogSet(found->setNum, found->name));
        auto *wished = context().insert<WishlistItem>();
        wished->setSetNumber(found->setNum);
        wished->setSetName(found->name);
        wished->setDateAdded(QDateTime::currentDateTimeUtc());
    }
    save();
    MainWindow *window = makeWindow();
    window->resize(MainWindow::defaultSize);
    ContentView &view = content(window);
    view.listViewModel().setGridView(false);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    struct Case
    {
        const char *table;
        SidebarItem item;
        std::function<QTableView *()> view;
        // A row is clicked first; the theme browser's row would replace it by the theme's sets.
        bool picks = true;
    };
    const Case cases[] = {
        { "the collection table", SidebarItem(Kind::allSets), [&] { return view.setListView()->ownedTable(); } },
        { "the catalog table", SidebarItem(Kind::catalogAll), [&] { return view.setListView()->catalogTable(); } },
        { "the wishlist table", SidebarItem(Kind::wishlist), [&] { return view.wishlistView()->table(); } },
        { "the theme browser", SidebarItem(Kind::catalogAllThemes), [&] { return view.themeBrowserView()->table(); },
            false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        select(window, c.item);
        QTableView *table = c.view();
        ASSERT_TRUE(waitUntil([&] { return table->isVisible() && table->model()->rowCount() >= 2; }));
        drainEvents();
        // What the collector picked and sees, as one text.
        const auto picked = [&] {
            QStringList rows;
            for (const QModelIndex &row : table->selectionModel()->selectedRows())
                rows << QString::number(row.row());
            const std::optional<ObjectID> copy = view.selection().ownedCopy().objectID();
            const auto &set = view.selection().catalogSet();
            return QStringLiteral("sidebar %1, copy %2, set %3, rows %4, detail %5")
                .arg(view.sidebarViewModel().selectedItem()->id(),
                    copy ? copy->uriRepresentation().toString() : QString(), set ? set->setNum : QString(),
                    rows.join(u','), QString::number(int(view.detailKind())));
        };
        const auto inTable = [&] {
            QWidget *focused = QApplication::focusWidget();
            return focused && (focused == table || table->isAncestorOf(focused));
        };
        if (c.picks)
            click(table, table->model()->index(0, 1));
        table->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(inTable());
        const QString before = picked();

        QTest::keyClick(table, Qt::Key_Tab);
        EXPECT_FALSE(inTable()) << "Tab leaves the table";
        EXPECT_EQ(picked(), before);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_TRUE(inTable()) << "the table is the control before the next one";

        QTest::keyClick(table, Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_FALSE(inTable()) << "Shift+Tab leaves the table";
        EXPECT_EQ(picked(), before);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(inTable()) << "the table is the control after the previous one";

        QTest::keyClick(table, Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(picked(), before) << "Ctrl+Tab";
        QTest::keyClick(table, Qt::Key_Down);
        EXPECT_NE(picked(), before) << "Down picks the next row";
    }
}

TEST_F(MainWindowTest, FindCommandFocusesTheSearchFieldOfTheSetListOnly)
{
    MainWindow *window = makeWindow();
    ContentView &view = content(window);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QLineEdit *field = view.setListView()->searchField();

    QSignalSpy requests(&view.listViewModel(), &SetListViewModel::searchFocusRequested);
    window->findAction()->trigger();
    EXPECT_EQ(requests.count(), 1);
    EXPECT_TRUE(waitUntil([&] { return field->hasFocus(); }));

    // Elsewhere the request goes unanswered; showing the list afterwards does not focus the field.
    view.sidebarView()->treeView()->setFocus();
    select(window, SidebarItem(Kind::wishlist));
    window->findAction()->trigger();
    window->findAction()->trigger();
    select(window, SidebarItem(Kind::allSets));
    drainEvents();
    EXPECT_FALSE(field->hasFocus());
}

// Texts from data are never read as rich text.
TEST_F(MainWindowTest, NamesFromDataAreShownAsPlainText)
{
    MainWindow *window = makeWindow();
    ContentView &view = content(window);
    const QString name = QStringLiteral("<b>Bold</b> &amp; <a href=\"x\">link</a>");
    view.selection().setCatalogSet(
        RebrickableCatalog::CatalogSetResult { QStringLiteral("9999-1"), name, 2024, 1, 5, {} });
    ASSERT_TRUE(view.catalogSetDetail());
    auto *nameLabel = view.catalogSetDetail()->findChild<QLabel *>(QStringLiteral("setName"));
    ASSERT_TRUE(nameLabel);
    EXPECT_EQ(nameLabel->text(), name);
    EXPECT_EQ(nameLabel->textFormat(), Qt::PlainText);
    EXPECT_TRUE(richTextLabels(window).isEmpty());
}

TEST_F(MainWindowTest, TwoWindowsKeepTheirOwnSelections)
{
    MainWindow *first = makeWindow();
    MainWindow *second = makeWindow();
    select(first, SidebarItem(Kind::favorites));
    EXPECT_EQ(content(second).sidebarViewModel().selectedItem()->kind(), Kind::allSets);
    content(first).selection().setCatalogSet(RebrickableCatalog::shared()->lookupSet(QStringLiteral("6080-1")));
    EXPECT_FALSE(content(second).selection().catalogSet().has_value());
}

// Each main window has its own commands: Ctrl+E and Ctrl+I open the dialogs of the window in front only,
// and do nothing while the settings window is in front.
TEST_F(MainWindowTest, ExportAndImportCommandsActOnTheFocusedWindow)
{
    MainWindow *first = makeWindow();
    MainWindow *second = makeWindow();
    // The file dialog the window's exchange has open, answered with Cancel: its accept mode, or none.
    auto dismissDialog = [](MainWindow *window) -> std::optional<QFileDialog::AcceptMode> {
        drainEvents();
        QFileDialog *dialog = window->fileExchange()->fileDialog();
        if (!dialog)
            return std::nullopt;
        const QFileDialog::AcceptMode mode = dialog->acceptMode();
        dialog->reject();
        drainEvents();
        return mode;
    };
    second->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(second));
    QTest::keyClick(second, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(dismissDialog(second), QFileDialog::AcceptSave);
    EXPECT_EQ(dismissDialog(first), std::nullopt);
    second->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(second));
    QTest::keyClick(second, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(dismissDialog(second), QFileDialog::AcceptOpen);
    EXPECT_EQ(dismissDialog(first), std::nullopt);

    SettingsServices settingsServices;
    SettingsWindow settings(settingsServices.services(*m_container, *m_sync, m_catalogDatabase, m_updater));
    settings.setAttribute(Qt::WA_DeleteOnClose, false);
    settings.show();
    settings.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
    QTest::keyClick(&settings, Qt::Key_E, Qt::ControlModifier);
    QTest::keyClick(&settings, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(dismissDialog(first), std::nullopt);
    EXPECT_EQ(dismissDialog(second), std::nullopt);
}

TEST_F(MainWindowTest, CheckForUpdatesFollowsTheUpdater)
{
    MainWindow *window = makeWindow();
    QAction *check = window->checkForUpdatesAction();
    EXPECT_FALSE(check->isEnabled()); // the fixture's updater is not started
    m_updater.startUpdater();
    EXPECT_TRUE(check->isEnabled());
    int sessions = 0;
    QObject::connect(&m_updater, &AppUpdateService::checkStarted, [&] { ++sessions; });
    check->trigger();
    EXPECT_EQ(sessions, 1);
    EXPECT_FALSE(check->isEnabled());
    m_updater.endCheck();
    EXPECT_TRUE(check->isEnabled());
}

} // namespace

namespace {

// A closed main window leaves its frame and column widths; the next window opens with them. A frame off
// every screen keeps only its size, and a hidden column does not stay hidden in the next window.
TEST_F(MainWindowTest, ANewWindowRestoresTheFrameAndColumnsOfTheLastOneClosed)
{
    MainWindow *first = makeWindow();
    const QRect frame(40, 30, 1010, 700);
    first->setGeometry(frame);
    drainEvents();
    QSplitter *splitter = content(first).splitter();
    splitter->setSizes({ 180, 330, 480 });
    drainEvents();
    const QList<int> columns = splitter->sizes();
    ASSERT_EQ(columns.size(), 3);
    first->close();
    EXPECT_EQ(Settings::shared().value(SettingKeys::mainWindowGeometry.name).toRect(), first->geometry());
    EXPECT_EQ(Settings::shared().value(SettingKeys::mainWindowIsMaximized.name).toBool(), false);

    MainWindow *second = makeWindow();
    EXPECT_EQ(second->geometry(), first->geometry());
    EXPECT_EQ(content(second).splitter()->sizes(), columns);

    // Off every screen: only the size comes back. A collapsed sidebar: the default columns.
    Settings::shared().setValue(SettingKeys::mainWindowGeometry.name, QRect(QPoint(-50000, -50000), frame.size()));
    Settings::shared().setValue(SettingKeys::mainWindowSplitterSizes.name, QVariantList { 0, 500, 500 });
    MainWindow *third = makeWindow();
    EXPECT_EQ(third->size(), frame.size());
    EXPECT_TRUE(QGuiApplication::screenAt(third->geometry().center()));
    EXPECT_GT(content(third).splitter()->sizes().value(0), 0);
}

// The catalog setup sheet is a window-modal dialog of its window, with that window as its transient parent
// (the window manager keeps it above); activating the blocked window brings the sheet back to the front.
TEST_F(MainWindowTest, TheSetupSheetStaysAboveItsWindow)
{
    MainWindow *window = makeWindow();
    window->setCatalogSetupShown(true);
    CatalogSetupView *sheet = window->catalogSetupSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
    EXPECT_TRUE(sheet->isWindow());
    EXPECT_EQ(sheet->parentWidget(), window);
    EXPECT_EQ(sheet->windowType(), Qt::Dialog);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    ASSERT_TRUE(sheet->windowHandle() && window->windowHandle());
    EXPECT_EQ(sheet->windowHandle()->transientParent(), window->windowHandle());
    EXPECT_EQ(QApplication::activeModalWidget(), sheet);
    EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == sheet; }));

    window->activateWindow();
    EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == sheet; }));
    EXPECT_TRUE(sheet->isVisible());

    window->setCatalogSetupShown(false);
    EXPECT_TRUE(waitUntil([&] { return !window->catalogSetupSheet() || !window->catalogSetupSheet()->isVisible(); }));
}

} // namespace
