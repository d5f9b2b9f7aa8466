/*
 * Tests of the wishlist page inside a real main window over the fixture's store and small catalog.
 * Each test inserts wishlist items with staggered add dates, saves, opens the window and selects
 * the wishlist in the sidebar, then inspects the page, its grid or table model and the window's
 * selection. The grid lists the newest item first, so shownNumbers() gives the expected order
 * directly. WishlistWaitingTest moves the store to a file and holds another connection's write
 * lock, so a removal stays in the container's pending changes until the lock is released and
 * storeAll() is called.
 */
#include "Views/ViewTestSupport.h"

#include "Store/PendingChanges.h"
#include "ViewModels/SetListViewModel.h"
#include "ViewModels/SidebarViewModel.h"
#include "ViewModels/WishlistModel.h"
#include "Views/Common/EmptyStateView.h"
#include "Views/Common/Symbols.h"
#include "Views/Detail/CatalogSetDetailView.h"
#include "Views/Main/ContentView.h"
#include "Views/Main/WindowSelection.h"
#include "Views/SetList/SetGridView.h"
#include "Views/SetList/SetListView.h"
#include "Views/SetList/SetTableView.h"
#include "Views/Wishlist/WishlistListView.h"

#include "QtPrinters.h"

#include <QHeaderView>
#include <QPushButton>
#include <QToolButton>

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

using Kind = SidebarItem::Kind;
using Page = WishlistListView::Page;

class WishlistListViewTest : public ViewFixture
{
protected:
    // Selecting the sidebar item switches the content view; draining events lets that switch
    // finish before a test looks at the page.
    void openWishlist()
    {
        m_window = makeWindow();
        m_window->resize(1300, 800);
        content().sidebarViewModel().setSelectedItem(SidebarItem(Kind::wishlist));
        drainEvents();
    }

    // The item is inserted but not saved, so callers must save() before opening the window. It is
    // dated minutesAgo minutes before now, which decides its place in the newest-first grid: 10,
    // 20 and 30 minutes ago show as the first, second and third tiles. With no name given, no name
    // is stored.
    WishlistItem *wish(const QString &number, int minutesAgo, const std::optional<QString> &name = std::nullopt)
    {
        auto *item = context().insert<WishlistItem>();
        item->setSetNumber(number);
        item->setSetName(name);
        item->setYear(2001);
        item->setPieceCount(55);
        item->setDateAdded(QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo));
        return item;
    }

    ContentView &content() { return *m_window->contentView(); }
    WishlistListView &wishlist() { return *content().wishlistView(); }
    WishlistModel &model() { return content().wishlistModel(); }
    WindowSelection &selection() { return content().selection(); }

    // The set numbers in the order the grid's model presents them (column 0, SetNumberRole), which
    // is the order the tiles show.
    std::vector<QString> shownNumbers()
    {
        std::vector<QString> numbers;
        for (int row = 0; row < wishlist().grid()->model()->rowCount(); ++row)
            numbers.push_back(wishlist().grid()->model()->index(row, 0).data(WishlistModel::SetNumberRole).toString());
        return numbers;
    }

    MainWindow *m_window = nullptr;
};

// With no items the page shows the empty state, and the header with the grid/table picker stays
// hidden.
TEST_F(WishlistListViewTest, AnEmptyWishlistShowsItsEmptyStateWithoutPicker)
{
    openWishlist();
    EXPECT_EQ(content().contentKind(), ContentView::ContentKind::wishlist);
    EXPECT_EQ(wishlist().page(), Page::empty);
    EXPECT_EQ(wishlist().emptyState()->title(), qtTrId("wishlist.empty.title"));
    EXPECT_EQ(wishlist().emptyState()->description(), qtTrId("wishlist.empty.description"));
    EXPECT_EQ(wishlist().emptyState()->symbolName(), QStringLiteral("heart"));
    EXPECT_FALSE(wishlist().header()->isVisible());
}

// The copy makes 60246-1 owned. 42115-1 is in the small catalog, so its catalog name is shown
// instead of the stored "Stored". 99999-1, added most recently, comes first.
TEST_F(WishlistListViewTest, TilesSelectTheCatalogSetAndAreNeverMarkedOwned)
{
    copyOf(catalogSet(QStringLiteral("60246-1"), QStringLiteral("Police Station")));
    wish(QStringLiteral("60246-1"), 30);
    wish(QStringLiteral("42115-1"), 20, QStringLiteral("Stored"));
    wish(QStringLiteral("99999-1"), 10);
    save();
    openWishlist();
    ASSERT_EQ(wishlist().page(), Page::grid);
    EXPECT_TRUE(wishlist().header()->isVisible());
    EXPECT_EQ(shownNumbers(),
        (std::vector<QString> { QStringLiteral("99999-1"), QStringLiteral("42115-1"), QStringLiteral("60246-1") }));
    SetGridView *grid = wishlist().grid();
    // Owned, yet no in-collection mark; the catalog's name wins over the stored one.
    const QModelIndex police = grid->model()->index(2, 0);
    EXPECT_FALSE(police.data(WishlistModel::IsOwnedRole).toBool());
    EXPECT_FALSE(police.data(Qt::AccessibleTextRole).toString().contains(qtTrId("accessibility.inCollection")));
    EXPECT_EQ(
        grid->model()->index(1, 0).data(WishlistModel::NameRole).toString(), QStringLiteral("Lamborghini Sián FKP 37"));

    click(grid, grid->model()->index(1, 0));
    ASSERT_TRUE(selection().catalogSet().has_value());
    EXPECT_EQ(selection().catalogSet()->setNum, QStringLiteral("42115-1"));
    EXPECT_EQ(content().detailKind(), ContentView::DetailKind::catalogSetDetail);
    saveScreenshot(m_window, QStringLiteral("wishlist-grid"));

    // Removing another set leaves the selection; removing the selected one clears it and the detail.
    wishlist().removeFromWishlist(QStringLiteral("99999-1"));
    // Rows leave the model asynchronously, so the test waits for them. The selection, however, is
    // cleared at once when the selected set is removed.
    ASSERT_TRUE(waitUntil([&] { return shownNumbers().size() == 2; }));
    EXPECT_EQ(selection().catalogSet()->setNum, QStringLiteral("42115-1"));
    wishlist().removeFromWishlist(QStringLiteral("42115-1"));
    EXPECT_FALSE(selection().catalogSet().has_value());
    ASSERT_TRUE(waitUntil([&] { return shownNumbers().size() == 1; }));
    EXPECT_EQ(content().detailKind(), ContentView::DetailKind::placeholder);
    // Only 60246-1 is left in the store.
    EXPECT_EQ(storeCount(context(), WishlistItem::fetchRequest()), 1);
}

// Clicking row 0 selects 10305-1, the newer item. The table must show that same set highlighted,
// and its set-number column shows the number without the "-1" suffix.
TEST_F(WishlistListViewTest, TheTableHasItsOwnHighlightAndSharesThePicker)
{
    wish(QStringLiteral("60246-1"), 30);
    wish(QStringLiteral("10305-1"), 20);
    save();
    openWishlist();
    click(wishlist().grid(), wishlist().grid()->model()->index(0, 0));
    ASSERT_TRUE(selection().catalogSet().has_value());

    wishlist().listButton()->click();
    EXPECT_EQ(wishlist().page(), Page::table);
    EXPECT_FALSE(content().listViewModel().isGridView()) << "one choice with the set list";
    SetTableView *table = wishlist().table();
    // The highlight and the detail name the same set: the table shows the window's selection.
    EXPECT_EQ(selection().catalogSet()->setNum, QStringLiteral("10305-1"));
    ASSERT_EQ(table->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(table->selectionModel()->selectedRows().first().data(WishlistModel::SetNumberRole).toString(),
        QStringLiteral("10305-1"));
    EXPECT_FALSE(table->horizontalHeader()->isSortIndicatorShown());
    EXPECT_EQ(table->model()->index(1, WishlistModel::setNumberColumn).data().toString(), QStringLiteral("60246"));
    EXPECT_EQ(table->contextMenuPolicy(), Qt::DefaultContextMenu);

    click(table, table->model()->index(1, WishlistModel::nameColumn));
    EXPECT_EQ(selection().catalogSet()->setNum, QStringLiteral("60246-1"));
    // The link works both ways: clearing the table's selection clears the window's selection, and
    // clearing the window's selection removes the table's highlight.
    table->clearSelection();
    EXPECT_FALSE(selection().catalogSet().has_value());

    // A selection cleared elsewhere (the detail dismissed) takes the highlight with it.
    click(table, table->model()->index(0, WishlistModel::nameColumn));
    ASSERT_TRUE(selection().catalogSet().has_value());
    selection().setCatalogSet(std::nullopt);
    EXPECT_TRUE(table->selectionModel()->selectedRows().isEmpty());

    // The choice holds for the collection too.
    content().sidebarViewModel().setSelectedItem(SidebarItem(Kind::allSets));
    drainEvents();
    EXPECT_FALSE(content().setListView()->gridButton()->isChecked());
}

// The wishlist over a store file, which another program's connection can lock.
class WishlistWaitingTest : public WishlistListViewTest
{
protected:
    // The base SetUp built the store in memory; swapping to a file here happens before any window
    // exists, as useStoreFile() requires.
    void SetUp() override
    {
        WishlistListViewTest::SetUp();
        useStoreFile();
    }

    // The tile menu of the set, open.
    QAction *removeAction(const QString &number)
    {
        // Opens the set's tile menu at its tile's centre. It expects exactly one action and
        // returns null when there is no menu or no action, so callers must check the result.
        SetGridView *grid = wishlist().grid();
        const int row = model().rowOf(number);
        EXPECT_GE(row, 0) << qPrintable(number);
        wishlist().showTileMenu(grid->visualRect(grid->model()->index(row, 0)).center());
        QMenu *menu = wishlist().tileMenu();
        EXPECT_TRUE(menu);
        EXPECT_EQ(menu ? menu->actions().size() : 0, 1);
        return menu && !menu->actions().isEmpty() ? menu->actions().front() : nullptr;
    }
};

// A change of a set's entry that waits for the store (the other program's lock), made through the tile menu
// or by the set's catalog detail: the open tile menu turns to that change, a menu opened meanwhile shows it
// and takes no removal, and the selection stays. Once stored, the set's tile is gone.
TEST_F(WishlistWaitingTest, ARemovalWaitingForTheStoreShowsInTheTileMenu)
{
    wish(QStringLiteral("60246-1"), 20);
    wish(QStringLiteral("10305-1"), 10);
    save();
    openWishlist();
    // Each case removes the set in a different way. The detail case ignores the action and clicks
    // the detail's wishlist button, which relies on the detail that the click at the top of the
    // loop shows.
    const struct
    {
        const char *name;
        QString number;
        std::function<void(QAction *remove)> remove;
    } removals[] = {
        { "through the tile menu", QStringLiteral("60246-1"), [](QAction *remove) { remove->trigger(); } },
        { "by the catalog detail", QStringLiteral("10305-1"),
            [&](QAction *) {
                ASSERT_TRUE(content().catalogSetDetail());
                content().catalogSetDetail()->wishlistButton()->click();
            } },
    };
    for (const auto &removal : removals) {
        SCOPED_TRACE(removal.name);
        click(wishlist().grid(), wishlist().grid()->model()->index(model().rowOf(removal.number), 0));
        ASSERT_EQ(selection().catalogSet()->setNum, removal.number);
        QAction *remove = removeAction(removal.number);
        ASSERT_TRUE(remove);
        EXPECT_EQ(remove->text(), qtTrId("wishlist.removeFromWishlist"));
        EXPECT_TRUE(remove->isEnabled());

        // While another connection holds the file's write lock, the removal cannot be stored. A
        // failed action in pending changes shows the write was tried and the change is now
        // waiting.
        HeldWriteLock lock(storeFilePath());
        removal.remove(remove);
        ASSERT_TRUE(waitUntil([&] { return !m_container->pendingChanges().failedActions().isEmpty(); }));
        drainEvents();
        EXPECT_TRUE(model().isChangeWaiting(removal.number));
        // The menu that was already open updates in place: its one action is renamed and disabled.
        EXPECT_EQ(remove->text(), qtTrId("wishlist.removingFromWishlist")) << "the open menu follows";
        EXPECT_FALSE(remove->isEnabled());
        wishlist().tileMenu()->close();
        drainEvents();

        const auto selected = selection().catalogSet();
        remove = removeAction(removal.number);
        ASSERT_TRUE(remove);
        EXPECT_EQ(remove->text(), qtTrId("wishlist.removingFromWishlist"));
        EXPECT_FALSE(remove->isEnabled());
        // A second change of the same set is refused while one is still waiting.
        EXPECT_FALSE(wishlist().removeFromWishlist(removal.number)) << "one change of the set at a time";
        EXPECT_EQ(selection().catalogSet().has_value(), selected.has_value());
        wishlist().tileMenu()->close();

        // Once the lock is released, storeAll() retries the waiting change. Waiting until nothing
        // is pending guarantees the tile is gone before the check.
        lock.release();
        m_container->pendingChanges().storeAll();
        ASSERT_TRUE(waitUntil([&] { return m_container->pendingChanges().pendingCount() == 0; }));
        drainEvents();
        EXPECT_EQ(model().rowOf(removal.number), -1);
        EXPECT_FALSE(model().isChangeWaiting(removal.number));
    }
    // Both removals were stored, so no wishlist items remain.
    EXPECT_EQ(storeCount(context(), WishlistItem::fetchRequest()), 0);
}

} // namespace
