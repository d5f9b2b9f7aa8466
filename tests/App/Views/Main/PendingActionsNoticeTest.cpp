// A collector's action made once whose save fails while another program holds the store's write lock, and
// whose view moves on at once: the window it was made in still shows it (what it was and why it failed) with
// "Try Again"; once the lock goes the action is stored and the notice goes. An edit kept until stored (the
// favourite flag) is counted there the same way once its view has gone. The notice's picture is saved as
// pending-actions-notice.png in the working folder.
//
// Seven actions waiting: the bar shows three of them and counts the rest, and shows them all on demand; and
// nothing of the window moves under the pointer as the bar comes, grows and goes (picture:
// pending-actions-seven.png in the build folder's screenshots).
//
// Every view the bar lies over scrolls its last row and its scroll bars fully above the bar while it shows, and
// nothing above the bar moves for it (picture: pending-actions-grid-end.png, the grid scrolled to its end). A
// search typed after the bar went, while a view still gave the room it was scrolled into, shows what it finds.
//
// Every control pinned below a view the bar lies over (the trash's "Empty Trash", the inventory spreadsheet's
// footer, the sidebar counts' "Try Again") lies above the bar while it shows, and moves with it only while the
// pointer is elsewhere (picture: pending-actions-strips.png).

#include "Views/ViewTestSupport.h"

#include "Store/PendingChanges.h"
#include "Store/StoreError.h"
#include "ViewModels/InventoryEditorViewModel.h"
#include "ViewModels/InventoryViewModel.h"
#include "ViewModels/PendingActionsNoticeModel.h"
#include "ViewModels/SetDetailViewModel.h"
#include "ViewModels/SidebarCountsViewModel.h"
#include "ViewModels/SidebarItem.h"
#include "ViewModels/SidebarViewModel.h"
#include "ViewModels/TrashDetailViewModel.h"
#include "ViewModels/WishlistModel.h"
#include "Views/Common/PlainLabel.h"
#include "Views/Common/ScrollAreaInset.h"
#include "Views/Detail/CatalogSetDetailView.h"
#include "Views/Detail/Inventory/InventoryEditor.h"
#include "Views/Detail/Inventory/InventoryTab.h"
#include "Views/Detail/SetDetailView.h"
#include "Views/Inventory/InventorySpreadsheetView.h"
#include "Views/Main/ContentView.h"
#include "Views/Main/PendingActionsNotice.h"
#include "Views/Main/WindowSelection.h"
#include "Views/SetList/SetGridView.h"
#include "Views/SetList/SetListView.h"
#include "Views/SetList/SetTableView.h"
#include "Views/Sidebar/SidebarView.h"
#include "Views/Trash/TrashDetailView.h"
#include "Views/Trash/TrashListView.h"

#include "QtPrinters.h"

#include <QCursor>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>

#include <functional>
#include <utility>

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

using Kind = SidebarItem::Kind;
using CatalogSetResult = RebrickableCatalog::CatalogSetResult;

// The view fixture over a store file, which another program's connection can lock.
class PendingActionsNoticeTest : public ViewFixture
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        useStoreFile();
    }

    // A fresh context's view of the store file.
    std::unique_ptr<Context> reader() { return m_container->newBackgroundContext(); }

    static CatalogSetResult catalogResult(const QString &number)
    {
        const auto result = RebrickableCatalog::shared()->lookupSet(number);
        EXPECT_TRUE(result.has_value()) << qPrintable(number);
        return result.value_or(CatalogSetResult {});
    }

    // Saved copies of `count` sets of their own ("Set 1" and on), by ID; in the trash when `trashed`.
    QList<ObjectID> savedCopies(int count, bool trashed = false)
    {
        QList<BrickSet *> copies;
        for (int i = 1; i <= count; ++i) {
            copies.append(
                copyOf(catalogSet(QStringLiteral("900%1-1").arg(i), QStringLiteral("Set %1").arg(i)), trashed));
            if (trashed)
                copies.last()->setTrashedDate(QDateTime::currentDateTimeUtc());
        }
        save();
        QList<ObjectID> ids;
        for (const BrickSet *copy : copies)
            ids.append(copy->objectID());
        return ids;
    }

    // A saved wishlist item of the set.
    void savedWish(const QString &number)
    {
        auto *wish = context().insert<WishlistItem>();
        wish->setSetNumber(number);
        wish->setDateAdded(QDateTime::currentDateTimeUtc());
        save();
    }

    // Moves the copies to the trash as actions no view waits for; true once the store refused every one.
    bool trashUnderTheLock(const QList<ObjectID> &copies)
    {
        const int before = int(m_container->pendingChanges().failedActions().size());
        for (const ObjectID &copy : copies)
            InventoryEditorViewModel::moveCopyToTrash(*m_container, copy, nullptr, {});
        return waitUntil(
            [&] { return m_container->pendingChanges().failedActions().size() == before + copies.size(); });
    }

    // The pointer at a point of the screen.
    static void movePointer(const QPoint &global)
    {
        QCursor::setPos(global);
        drainEvents();
    }

    static QRect globalGeometry(const QWidget *widget) { return QRect(widget->mapToGlobal(QPoint()), widget->size()); }

    void TearDown() override
    {
        // Where no window is: the next test's windows start without it.
        movePointer(QPoint(-1000, -1000));
        ViewFixture::TearDown();
    }
};

struct ActionCase
{
    const char *name;
    // The words of the notice's line for the action.
    QString shown;
    // Makes what the action needs (saved) and returns a check that the action is stored.
    std::function<std::function<bool(Context &)>()> prepare;
    // Makes the action in the window, then moves its view on.
    std::function<void(MainWindow &)> act;
};

TEST_F(PendingActionsNoticeTest, AnActionFailingAfterItsViewMovedOnIsShownInItsWindowAndCanBeTriedAgain)
{
    std::optional<ObjectID> copyID;
    // A saved copy of the set (in the trash when `trashed`), kept as copyID, and the check of its stored copy
    // (null once it is gone) that tells the action is stored.
    auto savedCopy = [&](const QString &number, const QString &name, bool trashed,
                         std::function<bool(const BrickSet *)> isStored) -> std::function<bool(Context &)> {
        BrickSet *copy = copyOf(catalogSet(number, name), trashed);
        if (trashed)
            copy->setTrashedDate(QDateTime::currentDateTimeUtc());
        save();
        copyID = copy->objectID();
        return [id = *copyID, isStored = std::move(isStored)](
                   Context &store) { return isStored(store.existingObject<BrickSet>(id)); };
    };
    const ActionCase cases[] = {
        { "move to the trash", QStringLiteral("Moving King's Castle to the trash"),
            [&] {
                return savedCopy(QStringLiteral("6080-1"), QStringLiteral("King's Castle"), false,
                    [](const BrickSet *stored) { return stored && stored->isTrashed(); });
            },
            [&](MainWindow &window) {
                // The inventory tab's trash action, then the tab goes with its copy's detail.
                std::unique_ptr<InventoryViewModel> inventory = window.models().makeInventory(*copyID);
                inventory->moveToTrash(*copyID);
            } },
        { "restore", QStringLiteral("Restoring Police Station from the trash"),
            [&] {
                return savedCopy(QStringLiteral("60246-1"), QStringLiteral("Police Station"), true,
                    [](const BrickSet *stored) { return stored && !stored->isTrashed(); });
            },
            [&](MainWindow &window) {
                ContentView &view = *window.contentView();
                view.sidebarViewModel().setSelectedItem(SidebarItem(Kind::trash));
                view.selection().ownedCopy().setObjectID(*copyID);
                drainEvents();
                ASSERT_TRUE(view.trashDetail());
                view.trashDetail()->restoreButton()->click();
                view.sidebarViewModel().setSelectedItem(SidebarItem(Kind::allSets));
                drainEvents();
                EXPECT_FALSE(view.trashDetail()) << "the trash detail is gone";
            } },
        { "delete permanently", QStringLiteral("Deleting Fire Station permanently"),
            [&] {
                return savedCopy(QStringLiteral("60215-1"), QStringLiteral("Fire Station"), true,
                    [](const BrickSet *stored) { return stored == nullptr; });
            },
            [&](MainWindow &window) {
                std::unique_ptr<TrashDetailViewModel> detail = window.models().makeTrashDetail(*copyID, nullptr);
                detail->deletePermanently();
            } },
        { "add to the collection",
            QStringLiteral("Adding %1 to the collection").arg(catalogResult(QStringLiteral("60215-1")).name),
            [&]() -> std::function<bool(Context &)> {
                return [](Context &store) {
                    FetchRequest request = BrickSet::fetchRequest();
                    request.setPredicate(key(QStringLiteral("catalogSet.setNumber")) == QStringLiteral("60215-1"));
                    return storeCount(store, request) == 1;
                };
            },
            [&](MainWindow &window) {
                ContentView &view = *window.contentView();
                view.selection().setCatalogSet(catalogResult(QStringLiteral("60215-1")));
                drainEvents();
                ASSERT_TRUE(view.catalogSetDetail());
                const QPointer<CatalogSetDetailView> detail = view.catalogSetDetail();
                detail->addButton()->click();
                view.selection().setCatalogSet(catalogResult(QStringLiteral("60246-1")));
                drainEvents();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                EXPECT_TRUE(detail.isNull()) << "another set's detail took its place";
            } },
        { "remove from the wishlist",
            QStringLiteral("Removing %1 from the wishlist").arg(catalogResult(QStringLiteral("6080-1")).name),
            [&]() -> std::function<bool(Context &)> {
                auto *item = context().insert<WishlistItem>();
                item->setSetNumber(QStringLiteral("6080-1"));
                item->setSetName(catalogResult(QStringLiteral("6080-1")).name);
                item->setDateAdded(QDateTime::currentDateTimeUtc());
                save();
                return [](Context &store) { return storeCount(store, WishlistItem::fetchRequest()) == 0; };
            },
            [&](MainWindow &window) {
                ContentView &view = *window.contentView();
                view.selection().setCatalogSet(catalogResult(QStringLiteral("6080-1")));
                drainEvents();
                ASSERT_TRUE(view.catalogSetDetail());
                const QPointer<CatalogSetDetailView> detail = view.catalogSetDetail();
                detail->wishlistButton()->click();
                view.selection().setCatalogSet(catalogResult(QStringLiteral("60246-1")));
                drainEvents();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                EXPECT_TRUE(detail.isNull()) << "another set's detail took its place";
            } },
        { "an edit (the favourite flag), its view moved on", qtTrId("pendingActions.edits", 1).arg(QString()),
            [&] {
                return savedCopy(QStringLiteral("6080-1"), QStringLiteral("King's Castle"), false,
                    [](const BrickSet *stored) { return stored && stored->isFavorite(); });
            },
            [&](MainWindow &window) {
                std::unique_ptr<SetDetailViewModel> detail = window.models().makeSetDetail(*copyID);
                detail->toggleFavorite();
            } },
    };
    bool pictured = false;
    for (const ActionCase &action : cases) {
        SCOPED_TRACE(action.name);
        const std::function<bool(Context &)> stored = action.prepare();
        MainWindow *window = makeWindow();
        PendingActionsNotice *notice = window->pendingActionsNotice();
        ASSERT_TRUE(notice);
        EXPECT_FALSE(notice->isVisible());

        HeldWriteLock lock(storeFilePath());
        action.act(*window);
        const QString &shown = action.shown;
        const QString busy = StoreError::causeText(StoreError::Cause::busy);
        ASSERT_TRUE(waitUntil([&] {
            return notice->isVisible() && notice->messageLabel()->text().contains(shown)
                && notice->messageLabel()->text().contains(busy);
        })) << qPrintable(notice->messageLabel()->text());
        if (!pictured) {
            saveScreenshot(window, QStringLiteral("pending-actions-notice"));
            pictured = true;
        }
        EXPECT_FALSE(stored(*reader()));
        EXPECT_GE(m_container->pendingChanges().pendingCount(), 1) << "the quit prompt counts it";

        // The lock goes; Try Again stores it at once, and the notice goes.
        lock.release();
        notice->retryButton()->click();
        EXPECT_TRUE(waitUntil([&] { return !notice->isVisible(); }));
        EXPECT_TRUE(waitUntil([&] { return stored(*reader()); }));
        EXPECT_TRUE(waitUntil([&] { return m_container->pendingChanges().pendingCount() == 0; }));
        m_windows.clear();
        drainEvents();
    }
}

// Seven actions the store has not taken: the bar shows the first three and "…and 4 more", as high as with four,
// and "Show All…" opens every line.
TEST_F(PendingActionsNoticeTest, SevenActionsShowThreeLinesAndTheRestOnDemand)
{
    const QList<ObjectID> copies = savedCopies(7);
    MainWindow *window = makeWindow();
    PendingActionsNotice *notice = window->pendingActionsNotice();
    PendingActionsNoticeModel &model = window->models().pendingActionsNotice();
    const auto shownLines = [&] { return notice->messageLabel()->text().split(u'\n'); };
    HeldWriteLock lock(storeFilePath());

    ASSERT_TRUE(trashUnderTheLock(copies.mid(0, 3)));
    ASSERT_TRUE(waitUntil([&] { return notice->isVisible(); }));
    EXPECT_EQ(shownLines().size(), 4) << "three actions and the note";
    EXPECT_FALSE(notice->showAllButton()->isVisible());

    ASSERT_TRUE(trashUnderTheLock(copies.mid(3, 1)));
    ASSERT_TRUE(waitUntil([&] { return model.lines().size() == 4 && !notice->isWaitingForPointer(); }));
    const int heightOfFour = notice->height();

    ASSERT_TRUE(trashUnderTheLock(copies.mid(4)));
    ASSERT_TRUE(waitUntil([&] { return model.lines().size() == 7 && !notice->isWaitingForPointer(); }));
    drainEvents();
    const QStringList lines = shownLines();
    ASSERT_EQ(lines.size(), 5) << qPrintable(notice->messageLabel()->text());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(lines[i].contains(QStringLiteral("Set %1").arg(i + 1))) << qPrintable(lines[i]);
    EXPECT_EQ(lines[3], qtTrId("pendingActions.moreLines", 4));
    EXPECT_EQ(lines[4], qtTrId("pendingActions.retrying"));
    EXPECT_EQ(notice->height(), heightOfFour);
    EXPECT_LT(notice->height(), 7 * notice->messageLabel()->fontMetrics().lineSpacing());
    EXPECT_TRUE(notice->showAllButton()->isVisible());
    saveScreenshot(window, QStringLiteral("pending-actions-seven"));

    notice->showAllButton()->click();
    QMessageBox *all = notice->allChangesBox();
    ASSERT_TRUE(all);
    EXPECT_TRUE(all->isVisible());
    EXPECT_EQ(all->windowModality(), Qt::NonModal) << "the window stays usable";
    EXPECT_EQ(all->text().split(u'\n'), model.lines());
    for (int i = 1; i <= 7; ++i)
        EXPECT_TRUE(all->text().contains(QStringLiteral("Moving Set %1 to the trash").arg(i)));

    lock.release();
    notice->retryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !notice->isVisible(); }));
    // The list that stays open says that everything is stored.
    EXPECT_EQ(all->text(), qtTrId("pendingActions.allStored"));
    all->close();
}

// The bar lies over the content's bottom edge: the detail's Favorite button keeps its place while the bar comes
// and goes. The bar comes only once the pointer has left the strip it takes; with the pointer on Try Again it
// stays, Try Again where it was, after everything was stored, and goes when the pointer leaves it.
TEST_F(PendingActionsNoticeTest, NothingMovesUnderThePointerAsTheBarComesAndGoes)
{
    BrickSet *shown = copyOf(catalogSet(QStringLiteral("6080-1"), QStringLiteral("King's Castle")));
    save();
    const QList<ObjectID> copies = savedCopies(7);
    MainWindow *window = makeWindow();
    ContentView &view = *window->contentView();
    view.selection().ownedCopy().setObjectID(shown->objectID());
    drainEvents();
    ASSERT_TRUE(view.setDetail());
    QToolButton *favorite = view.setDetail()->favoriteButton();
    const QRect favoriteAt = globalGeometry(favorite);
    PendingActionsNotice *notice = window->pendingActionsNotice();
    QWidget *content = window->centralWidget();

    // The pointer rests on the content's bottom strip, where the bar comes: the bar waits for it.
    movePointer(content->mapToGlobal(QPoint(content->width() / 2, content->height() - 4)));
    ASSERT_TRUE(window->underMouse());
    HeldWriteLock lock(storeFilePath());
    ASSERT_TRUE(trashUnderTheLock(copies));
    ASSERT_TRUE(waitUntil([&] { return notice->isWaitingForPointer(); }));
    EXPECT_FALSE(notice->isVisible());
    movePointer(favoriteAt.center());
    ASSERT_TRUE(waitUntil([&] { return notice->isVisible(); }));
    EXPECT_EQ(notice->geometry(), notice->wantedGeometry());
    EXPECT_EQ(notice->geometry().bottom(), content->rect().bottom());
    EXPECT_EQ(globalGeometry(favorite), favoriteAt);

    // Try Again under the pointer; the lock goes and every action is stored.
    QPushButton *retry = notice->retryButton();
    const QRect retryAt = globalGeometry(retry);
    movePointer(retryAt.center());
    lock.release();
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return m_container->pendingChanges().pendingCount() == 0; }));
    drainEvents();
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->isWaitingForPointer());
    EXPECT_EQ(notice->messageLabel()->text(), qtTrId("pendingActions.allStored"));
    EXPECT_FALSE(retry->isEnabled());
    EXPECT_EQ(globalGeometry(retry), retryAt);
    EXPECT_EQ(globalGeometry(favorite), favoriteAt);

    // The pointer leaves the bar: it goes, and nothing else moved.
    movePointer(favoriteAt.center());
    ASSERT_TRUE(waitUntil([&] { return !notice->isVisible(); }));
    EXPECT_EQ(globalGeometry(favorite), favoriteAt);
    EXPECT_FALSE(notice->isWaitingForPointer());
}

// Try Again pressed from the keyboard, with every action then stored and the lines all shown (Show All goes) or
// not: the keyboard goes to the content column's list as the buttons go, never on to the sidebar, where the next
// arrow key would change the smart list.
TEST_F(PendingActionsNoticeTest, TryAgainFromTheKeyboardLeavesTheKeyboardOnTheList)
{
    for (const int actions : { 1, 7 }) {
        SCOPED_TRACE(actions);
        copyOf(catalogSet(QStringLiteral("6080-1"), QStringLiteral("King's Castle")));
        save();
        const QList<ObjectID> copies = savedCopies(actions);
        MainWindow *window = makeWindow();
        ContentView &view = *window->contentView();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        movePointer(QPoint(-1000, -1000));
        PendingActionsNotice *notice = window->pendingActionsNotice();
        HeldWriteLock lock(storeFilePath());
        ASSERT_TRUE(trashUnderTheLock(copies));
        ASSERT_TRUE(waitUntil([&] { return notice->isVisible(); }));
        QPushButton *retry = notice->retryButton();
        retry->setFocus(Qt::TabFocusReason);
        lock.release();
        QTest::keyClick(retry, Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return m_container->pendingChanges().pendingCount() == 0; }));
        ASSERT_TRUE(waitUntil([&] { return !notice->isVisible(); }));
        drainEvents();
        QWidget *focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        EXPECT_EQ(focused, view.keyboardHome());
        EXPECT_FALSE(view.sidebarView()->isAncestorOf(focused));
        const auto item = view.sidebarViewModel().selectedItem();
        QTest::keyClick(focused, Qt::Key_Down);
        drainEvents();
        EXPECT_EQ(view.sidebarViewModel().selectedItem(), item);
        window->close();
    }
}

// Where a scroll area shows its content: the viewport's top left corner in `central` and the scroll position.
// While both stay, none of its rows moves.
std::pair<QPoint, int> contentPlace(QAbstractScrollArea *area, const QWidget *central)
{
    return { area->viewport()->mapTo(central, QPoint()), area->verticalScrollBar()->value() };
}

// Each view the bar lies over: the owned sets as a grid and as a table, the sidebar and the copy editor of the
// inventory tab, in a window so small that each of them scrolls; the bar lists one action (two lines), a
// removal from the wishlist, which none of them shows. With the bar shown, each scrolled to its end shows its
// last row and its scroll bars' ends above the bar. Its rows did not move as the bar came, and the grid's last
// row stays where it is as the bar goes.
TEST_F(PendingActionsNoticeTest, EveryViewUnderTheBarScrollsItsLastRowAboveIt)
{
    const QList<ObjectID> copies = savedCopies(30);
    savedWish(QStringLiteral("6080-1"));
    movePointer(QPoint(-1000, -1000));
    MainWindow *window = makeWindow();
    window->resize(window->minimumSize());
    ContentView &view = *window->contentView();
    SetListView &list = *view.setListView();
    view.selection().ownedCopy().setObjectID(copies.first());
    drainEvents();
    ASSERT_TRUE(view.setDetail());
    view.setDetail()->viewModel().setSelectedTab(SetDetailViewModel::DetailTab::inventory);
    auto *inventory = qobject_cast<InventoryTab *>(view.setDetail()->inventoryTab()->content());
    ASSERT_TRUE(inventory);
    inventory->viewModel().select(copies.first());
    ASSERT_TRUE(waitUntil([&] { return inventory->isEditorShown(); }));
    auto *editor = inventory->editor()->findChild<QScrollArea *>();
    ASSERT_TRUE(editor);

    const struct
    {
        const char *name;
        std::function<QAbstractScrollArea *()> show;
    } views[] = {
        { "the owned grid",
            [&]() -> QAbstractScrollArea * {
                list.gridButton()->click();
                return list.ownedGrid();
            } },
        { "the owned table",
            [&]() -> QAbstractScrollArea * {
                list.listButton()->click();
                return list.ownedTable();
            } },
        { "the sidebar", [&]() -> QAbstractScrollArea * { return view.sidebarView()->treeView(); } },
        { "the copy editor", [&]() -> QAbstractScrollArea * { return editor; } },
    };
    QWidget *central = window->centralWidget();
    PendingActionsNotice *notice = window->pendingActionsNotice();
    // Where each view shows its rows before the bar comes.
    QList<std::pair<QPoint, int>> places;
    for (const auto &covered : views) {
        QAbstractScrollArea *area = covered.show();
        drainEvents();
        places.append(contentPlace(area, central));
    }

    HeldWriteLock lock(storeFilePath());
    view.wishlistModel().removeFromWishlist(QStringLiteral("6080-1"));
    ASSERT_TRUE(waitUntil([&] { return notice->isVisible() && !notice->isWaitingForPointer(); }));
    drainEvents();
    const int barTop = notice->y();
    for (int i = 0; i < int(std::size(views)); ++i) {
        SCOPED_TRACE(views[i].name);
        QAbstractScrollArea *area = views[i].show();
        drainEvents();
        EXPECT_EQ(contentPlace(area, central), places[i]) << "nothing moved for the bar";
        ASSERT_GT(within(area, area->rect(), central).bottom(), barTop) << "the bar lies over the view";

        QScrollBar *vertical = area->verticalScrollBar();
        vertical->setValue(vertical->maximum());
        drainEvents();
        EXPECT_LT(within(area->viewport(), lastRow(area), central).bottom(), barTop);
        ASSERT_TRUE(vertical->isVisible());
        EXPECT_LT(within(vertical, vertical->rect(), central).bottom(), barTop);
        QScrollBar *horizontal = area->horizontalScrollBar();
        if (horizontal->isVisible()) {
            EXPECT_LT(within(horizontal, horizontal->rect(), central).bottom(), barTop);
            EXPECT_GT(within(horizontal, horizontal->rect(), central).top(),
                within(area->viewport(), area->viewport()->rect(), central).bottom())
                << "below the rows it scrolls";
        }
    }

    // The grid at its end as the bar goes: its last row stays until the grid is scrolled away from its end.
    QAbstractScrollArea *grid = views[0].show();
    drainEvents();
    saveScreenshot(window, QStringLiteral("pending-actions-grid-end"));
    const QRect lastAtEnd = within(grid->viewport(), lastRow(grid), central);
    lock.release();
    notice->retryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !notice->isVisible(); }));
    drainEvents();
    EXPECT_EQ(within(grid->viewport(), lastRow(grid), central), lastAtEnd);
    grid->verticalScrollBar()->setValue(0);
    drainEvents();
    ASSERT_TRUE(ScrollAreaInset::find(grid));
    EXPECT_EQ(ScrollAreaInset::find(grid)->room(), 0);
    EXPECT_EQ(contentPlace(grid, central), places[0]);
}

// The rows an item view shows whole where it is scrolled now.
QList<int> rowsShownWhole(const QAbstractItemView *view)
{
    QList<int> rows;
    const QAbstractItemModel *model = view->model();
    for (int row = 0; row < model->rowCount(); ++row)
        if (view->viewport()->rect().contains(view->visualRect(model->index(row, 0))))
            rows.append(row);
    return rows;
}

// The owned grid and table, each scrolled to its end under the bar, which lists a removal from the wishlist, in
// a window so small that they scroll; the bar goes while the view is at its end, and a search is typed: the view
// shows what the search finds where it is. Cleared, the search shows every set again where the view is, and the
// first and last sets whole as the view is scrolled to its start and its end.
TEST_F(PendingActionsNoticeTest, ASearchTypedAfterTheBarWentShowsWhatItFinds)
{
    savedCopies(30);
    const QString wishes[] = { QStringLiteral("6080-1"), QStringLiteral("60215-1") };
    for (const QString &wish : wishes)
        savedWish(wish);
    movePointer(QPoint(-1000, -1000));
    MainWindow *window = makeWindow();
    window->resize(window->minimumSize());
    ContentView &view = *window->contentView();
    SetListView &list = *view.setListView();
    PendingActionsNotice *notice = window->pendingActionsNotice();
    QLineEdit *search = list.searchField();
    const struct
    {
        const char *name;
        SetListView::Page page;
        std::function<QAbstractItemView *()> show;
    } views[] = {
        { "the owned grid", SetListView::Page::collectionGrid,
            [&]() -> QAbstractItemView * {
                list.gridButton()->click();
                return list.ownedGrid();
            } },
        { "the owned table", SetListView::Page::collectionTable,
            [&]() -> QAbstractItemView * {
                list.listButton()->click();
                return list.ownedTable();
            } },
    };

    for (int i = 0; i < int(std::size(views)); ++i) {
        SCOPED_TRACE(views[i].name);
        QAbstractItemView *area = views[i].show();
        drainEvents();
        HeldWriteLock lock(storeFilePath());
        view.wishlistModel().removeFromWishlist(wishes[i]);
        ASSERT_TRUE(waitUntil([&] { return notice->isVisible() && !notice->isWaitingForPointer(); }));
        drainEvents();
        QScrollBar *vertical = area->verticalScrollBar();
        vertical->setValue(vertical->maximum());
        drainEvents();
        lock.release();
        notice->retryButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !notice->isVisible(); }));
        drainEvents();
        ASSERT_TRUE(ScrollAreaInset::find(area));
        ASSERT_GT(ScrollAreaInset::find(area)->room(), 0) << "the view at its end keeps the room it shows";

        QTest::mouseMove(search);
        QTest::mouseClick(search, Qt::LeftButton);
        QTest::keyClicks(search, QStringLiteral("Set 7"));
        drainEvents();
        EXPECT_EQ(list.page(), views[i].page) << "not an empty state";
        // "Set 7", "Set 17" and "Set 27".
        ASSERT_EQ(area->model()->rowCount(), 3);
        EXPECT_FALSE(rowsShownWhole(area).isEmpty()) << "the search's sets";

        QTest::keyClick(search, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(search, Qt::Key_Backspace);
        ASSERT_TRUE(search->text().isEmpty());
        drainEvents();
        EXPECT_EQ(list.page(), views[i].page);
        ASSERT_EQ(area->model()->rowCount(), 30);
        EXPECT_FALSE(rowsShownWhole(area).isEmpty()) << "every set";
        vertical->setValue(vertical->minimum());
        drainEvents();
        EXPECT_TRUE(rowsShownWhole(area).contains(0)) << "at the start";
        vertical->setValue(vertical->maximum());
        drainEvents();
        EXPECT_TRUE(rowsShownWhole(area).contains(29)) << "at the end";
    }
}

// The controls pinned below the views the bar lies over, each in its view as it comes into the window: the
// trash's "Empty Trash", the inventory spreadsheet's date-range button in its footer, and the sidebar counts'
// "Try Again" while the counts cannot be read; the bar lists one action, a removal from the wishlist. With
// the bar shown, each control lies fully above it and is what a click at its centre hits, and the rows of the list
// above it did not move; once the bar has gone, each is back in its place.
TEST_F(PendingActionsNoticeTest, EveryControlPinnedBelowACoveredViewIsWithinReachAboveTheBar)
{
    savedCopies(3, true);
    savedWish(QStringLiteral("6080-1"));
    movePointer(QPoint(-1000, -1000));
    MainWindow *window = makeWindow();
    ContentView &view = *window->contentView();
    QPushButton *countsRetry = view.sidebarView()->countsRetryButton();
    execOnStoreFile(storeFilePath(), R"(ALTER TABLE "CachedPriceGuide" RENAME TO "Away")");
    view.sidebarCounts().reload();
    ASSERT_TRUE(waitUntil([&] { return countsRetry->isVisible(); }));

    // Each case shows its view and returns the control and the list above it.
    using Shown = std::pair<QWidget *, QAbstractScrollArea *>;
    const auto select = [&](Kind kind) {
        view.sidebarViewModel().setSelectedItem(SidebarItem(kind));
        drainEvents();
    };
    const struct
    {
        const char *name;
        std::function<Shown()> show;
    } controls[] = {
        { "the trash's Empty Trash",
            [&] {
                select(Kind::trash);
                TrashListView *trash = view.trashList();
                return trash ? Shown(trash->emptyButton(), trash->list()) : Shown();
            } },
        { "the spreadsheet's date range",
            [&] {
                select(Kind::inventory);
                InventorySpreadsheetView *spreadsheet = view.inventorySpreadsheet();
                return spreadsheet ? Shown(spreadsheet->dateButton(), spreadsheet->table()) : Shown();
            } },
        { "the sidebar counts' Try Again",
            [&] {
                select(Kind::allSets);
                return Shown(countsRetry, view.sidebarView()->treeView());
            } },
    };
    QWidget *central = window->centralWidget();
    const auto place = [central](const QWidget *control) { return within(control, control->rect(), central); };
    // Where each control and the rows above it lie before the bar comes.
    QList<std::pair<QRect, std::pair<QPoint, int>>> before;
    for (const auto &pinned : controls) {
        SCOPED_TRACE(pinned.name);
        const auto [control, above] = pinned.show();
        ASSERT_TRUE(control && control->isVisible());
        before.append({ place(control), contentPlace(above, central) });
    }

    HeldWriteLock lock(storeFilePath());
    view.wishlistModel().removeFromWishlist(QStringLiteral("6080-1"));
    PendingActionsNotice *notice = window->pendingActionsNotice();
    ASSERT_TRUE(waitUntil([&] { return notice->isVisible() && !notice->isWaitingForPointer(); }));
    const int barTop = notice->y();
    for (int i = 0; i < int(std::size(controls)); ++i) {
        SCOPED_TRACE(controls[i].name);
        const auto [control, above] = controls[i].show();
        ASSERT_TRUE(control && control->isVisible());
        ASSERT_GT(before[i].first.bottom(), barTop) << "the bar lies over the control's place";
        EXPECT_LT(place(control).bottom(), barTop);
        // The window's own hit test: it does not depend on the window lying on the test's screen.
        EXPECT_EQ(window->childAt(control->mapTo(window, control->rect().center())), control);
        EXPECT_EQ(contentPlace(above, central), before[i].second) << "the rows above it did not move";
    }
    controls[0].show();
    saveScreenshot(window, QStringLiteral("pending-actions-strips"));

    lock.release();
    notice->retryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !notice->isVisible(); }));
    for (int i = 0; i < int(std::size(controls)); ++i) {
        SCOPED_TRACE(controls[i].name);
        const auto [control, above] = controls[i].show();
        ASSERT_TRUE(control);
        EXPECT_EQ(place(control), before[i].first) << "back in its place";
    }
}

// The trash's Empty Trash strip moves with the bar only while the pointer is elsewhere. With the pointer on the
// risen Empty Trash when everything is stored, the bar stays and the button with it until the pointer leaves;
// then the strip is back at the window's bottom edge. With the pointer on the rows where the strip rises to
// (above the bar's own band) when another action fails, the bar waits and nothing moves; once the pointer has
// left, both come.
TEST_F(PendingActionsNoticeTest, AStripMovesWithTheBarOnlyWhileThePointerIsElsewhere)
{
    savedCopies(3, true);
    savedWish(QStringLiteral("6080-1"));
    savedWish(QStringLiteral("60215-1"));
    MainWindow *window = makeWindow();
    // Small enough to lie on the test's screen, where the pointer goes.
    window->resize(window->minimumSize());
    ContentView &view = *window->contentView();
    view.sidebarViewModel().setSelectedItem(SidebarItem(Kind::trash));
    drainEvents();
    ASSERT_TRUE(view.trashList());
    QPushButton *empty = view.trashList()->emptyButton();
    const QRect emptyAt = globalGeometry(empty);
    const QPoint elsewhere = view.sidebarView()->treeView()->mapToGlobal(QPoint(20, 20));
    PendingActionsNotice *notice = window->pendingActionsNotice();
    movePointer(elsewhere);
    ASSERT_TRUE(window->underMouse());

    std::optional<HeldWriteLock> lock(std::in_place, storeFilePath());
    view.wishlistModel().removeFromWishlist(QStringLiteral("6080-1"));
    ASSERT_TRUE(waitUntil([&] { return notice->isVisible(); }));
    drainEvents();
    const QRect risenAt = globalGeometry(empty);
    ASSERT_GT(emptyAt.bottom(), globalGeometry(notice).top()) << "the bar lies over its place";
    ASSERT_LT(risenAt.bottom(), globalGeometry(notice).top());

    // Empty Trash under the pointer; the lock goes and the removal is stored.
    movePointer(risenAt.center());
    lock.reset();
    notice->retryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return m_container->pendingChanges().pendingCount() == 0; }));
    drainEvents();
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->isWaitingForPointer());
    EXPECT_EQ(globalGeometry(empty), risenAt);
    movePointer(elsewhere);
    ASSERT_TRUE(waitUntil([&] { return !notice->isVisible(); }));
    drainEvents();
    EXPECT_EQ(globalGeometry(empty), emptyAt);

    // The pointer on the rows where Empty Trash rose to, as another removal fails.
    movePointer(QPoint(risenAt.center().x(), risenAt.top() + 2));
    ASSERT_FALSE(empty->underMouse());
    lock.emplace(storeFilePath());
    view.wishlistModel().removeFromWishlist(QStringLiteral("60215-1"));
    ASSERT_TRUE(waitUntil([&] { return notice->isWaitingForPointer(); }));
    EXPECT_FALSE(notice->isVisible());
    EXPECT_EQ(globalGeometry(empty), emptyAt);
    movePointer(elsewhere);
    ASSERT_TRUE(waitUntil([&] { return notice->isVisible(); }));
    drainEvents();
    EXPECT_EQ(globalGeometry(empty), risenAt);
}

} // namespace
