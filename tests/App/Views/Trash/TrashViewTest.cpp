#include "Views/ViewTestSupport.h"

#include "QtPrinters.h"
#include "Store/PendingChanges.h"
#include "ViewModels/Formatters.h"
#include "ViewModels/ObjectSelection.h"
#include "ViewModels/SidebarViewModel.h"
#include "ViewModels/TrashDetailViewModel.h"
#include "ViewModels/TrashListModel.h"
#include "ViewModels/TrashListViewModel.h"
#include "Views/Common/ConditionBadge.h"
#include "Views/Common/EmptyStateView.h"
#include "Views/Common/FixedLinesLabel.h"
#include "Views/Common/PlainLabel.h"
#include "Views/Detail/HeroImageView.h"
#include "Views/Main/ContentView.h"
#include "Views/Main/WindowSelection.h"
#include "Views/Trash/TrashDetailView.h"
#include "Views/Trash/TrashListView.h"

#include <QApplication>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

using Kind = SidebarItem::Kind;

class TrashViewTest : public ViewFixture
{
protected:
    // A main window on the trash, with three trashed copies (one, two and three days ago) and one kept.
    ContentView &openTrash()
    {
        CatalogSet *castle = catalogSet(QStringLiteral("6080-1"), QStringLiteral("King's Castle"), 1984, 674);
        CatalogSet *station = catalogSet(QStringLiteral("60246-1"), QStringLiteral("Police Station"), 2020, 743);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        m_castle = copyOf(castle, true);
        m_castle->setTrashedDate(now.addDays(-1));
        m_castle->setOverallCondition(QStringLiteral("used"));
        m_castle->setPricePaid(KestrovaCore::Decimal(120));
        m_castle->setPriceCurrency(QStringLiteral("EUR"));
        m_station = copyOf(station, true);
        m_station->setTrashedDate(now.addDays(-2));
        m_unlinked = copyOf(nullptr, true);
        m_kept = copyOf(castle);
        save();
        MainWindow *window = makeWindow();
        window->resize(1100, 640);
        m_view = window->contentView();
        m_view->sidebarViewModel().setSelectedItem(SidebarItem(Kind::trash));
        drainEvents();
        return *m_view;
    }

    TrashListView &list() { return *m_view->trashList(); }

    void clickRow(int row)
    {
        QListView *view = list().list();
        click(view, view->model()->index(row, 0));
        drainEvents();
    }

    ContentView *m_view = nullptr;
    BrickSet *m_castle = nullptr;
    BrickSet *m_station = nullptr;
    BrickSet *m_unlinked = nullptr;
    BrickSet *m_kept = nullptr;
};

TEST_F(TrashViewTest, ListAndDetailOfATrashedCopy)
{
    ContentView &view = openTrash();
    ASSERT_EQ(view.contentKind(), ContentView::ContentKind::trashList);
    ASSERT_TRUE(view.trashList());
    EXPECT_EQ(view.detailKind(), ContentView::DetailKind::trashPlaceholder);
    EXPECT_EQ(list().list()->model()->rowCount(), 3);
    EXPECT_FALSE(list().emptyState()->isVisible());
    EXPECT_TRUE(list().bottomBar()->isVisible());

    clickRow(0);
    EXPECT_EQ(view.selection().ownedCopy().objectID(), m_castle->objectID());
    ASSERT_EQ(view.detailKind(), ContentView::DetailKind::trashDetail);
    TrashDetailView *detail = view.trashDetail();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->nameLabel()->text(), QStringLiteral("King's Castle"));
    EXPECT_EQ(detail->setNumberLabel()->text(), QStringLiteral("6080"));
    EXPECT_TRUE(detail->trashedDateLabel()->isVisible());
    ASSERT_TRUE(detail->conditionBadge());
    EXPECT_EQ(
        static_cast<ConditionBadge *>(detail->conditionBadge())->condition(), KestrovaCore::OverallCondition::used);
    ASSERT_TRUE(detail->priceLabel());
    EXPECT_FALSE(detail->image()->isVisible()) << "the set has no picture";
    EXPECT_TRUE(detail->restoreButton()->isEnabled());
    EXPECT_TRUE(richTextLabels(view.window()).isEmpty());
    saveScreenshot(view.window(), QStringLiteral("trash-detail"));

    // A copy without a catalog set: "Unknown Set", no number, no date line, no badge, no price.
    clickRow(2);
    detail = view.trashDetail();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->viewModel().copyID(), m_unlinked->objectID()) << "another copy gets a fresh detail";
    EXPECT_EQ(detail->nameLabel()->text(), QStringLiteral("Unknown Set"));
    EXPECT_FALSE(detail->setNumberLabel()->isVisible());
    EXPECT_FALSE(detail->trashedDateLabel()->isVisible());
    EXPECT_FALSE(detail->conditionBadge());
    EXPECT_FALSE(detail->priceLabel());
}

TEST_F(TrashViewTest, RestoreAndDeletePermanently)
{
    ContentView &view = openTrash();
    clickRow(0);
    ASSERT_TRUE(view.trashDetail());
    QTest::mouseClick(view.trashDetail()->restoreButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !m_castle->isTrashed(); }));
    drainEvents();
    EXPECT_FALSE(m_castle->isTrashed());
    EXPECT_EQ(list().list()->model()->rowCount(), 2);
    // The restored copy left the trash: the detail follows what is left in the list.
    EXPECT_TRUE(view.selection().ownedCopy().isEmpty());
    EXPECT_EQ(view.detailKind(), ContentView::DetailKind::trashPlaceholder);
    EXPECT_FALSE(view.trashDetail());

    clickRow(0); // the station
    ASSERT_TRUE(view.trashDetail());
    const ObjectID station = m_station->objectID();
    QTest::mouseClick(view.trashDetail()->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return list().list()->model()->rowCount() == 1; }));
    drainEvents();
    EXPECT_EQ(list().list()->model()->rowCount(), 1);
    EXPECT_TRUE(view.selection().ownedCopy().isEmpty()) << "a deleted copy is selected nowhere";
    EXPECT_EQ(view.detailKind(), ContentView::DetailKind::trashPlaceholder);
    EXPECT_FALSE(view.trashDetail());
    EXPECT_FALSE(m_container->newBackgroundContext()->existingObject(station));
}

// Restore and Delete Permanently pressed from the keyboard keep the keyboard in the trash: it waits on the detail
// while the change is stored and then goes to the trash's list as the detail goes, also when the last copy left
// and the list is empty. The next arrow key moves in the list, never in the sidebar.
TEST_F(TrashViewTest, AKeyPressedRestoreOrDeleteLeavesTheKeyboardOnTheTrashList)
{
    ContentView &view = openTrash();
    QWidget *window = view.window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const struct
    {
        const char *name;
        QPushButton *(TrashDetailView::*button)() const;
        int left; // copies left in the trash
    } presses[] = {
        { "Restore", &TrashDetailView::restoreButton, 2 },
        { "Delete Permanently", &TrashDetailView::deleteButton, 1 },
        { "Restore of the last", &TrashDetailView::restoreButton, 0 },
    };
    for (const auto &press : presses) {
        SCOPED_TRACE(press.name);
        clickRow(0);
        ASSERT_TRUE(view.trashDetail());
        QPushButton *button = (view.trashDetail()->*press.button)();
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
        EXPECT_FALSE(button->isEnabled()) << "the change waits";
        EXPECT_EQ(QApplication::focusWidget(), view.trashDetail()) << "the keyboard waits on the detail";
        ASSERT_TRUE(waitUntil([&] { return list().list()->model()->rowCount() == press.left; }));
        drainEvents();
        EXPECT_FALSE(view.trashDetail());
        EXPECT_EQ(QApplication::focusWidget(), list().list());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        drainEvents();
        EXPECT_EQ(view.sidebarViewModel().selectedItem(), SidebarItem(Kind::trash));
        EXPECT_EQ(view.contentKind(), ContentView::ContentKind::trashList);
    }
    EXPECT_TRUE(list().emptyState()->isVisible());
}

TEST_F(TrashViewTest, EmptyTrashAsksFirst)
{
    ContentView &view = openTrash();
    clickRow(1);
    ASSERT_TRUE(view.trashDetail());

    // Cancel: nothing deleted, the selection stays.
    QTest::mouseClick(list().emptyButton(), Qt::LeftButton);
    QMessageBox *box = list().confirmation();
    ASSERT_TRUE(box);
    EXPECT_EQ(list().confirmButton()->text(), QStringLiteral("Delete 3 Sets"));
    EXPECT_EQ(box->informativeText(), qtTrId("trash.empty.warning"));
    QTest::mouseClick(box->button(QMessageBox::Cancel), Qt::LeftButton);
    drainEvents();
    EXPECT_FALSE(list().confirmation());
    EXPECT_EQ(list().list()->model()->rowCount(), 3);
    EXPECT_EQ(view.selection().ownedCopy().objectID(), m_station->objectID());

    // Confirm: the three trashed copies go, the kept one stays, nothing is selected.
    QTest::mouseClick(list().emptyButton(), Qt::LeftButton);
    ASSERT_TRUE(list().confirmation());
    saveScreenshot(view.window(), QStringLiteral("trash-empty-confirmation"));
    QTest::mouseClick(list().confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return list().list()->model()->rowCount() == 0; }));
    drainEvents();
    EXPECT_EQ(list().list()->model()->rowCount(), 0);
    EXPECT_TRUE(view.selection().ownedCopy().isEmpty());
    EXPECT_EQ(view.detailKind(), ContentView::DetailKind::trashPlaceholder);
    EXPECT_TRUE(list().emptyState()->isVisible());
    EXPECT_EQ(list().emptyState()->title(), qtTrId("trash.empty"));
    EXPECT_FALSE(list().bottomBar()->isVisible()) << "no way to open the confirmation on an empty trash";
    EXPECT_EQ(storeCount(*m_container->newBackgroundContext(), BrickSet::fetchRequest()), 1);
    EXPECT_FALSE(m_kept->isDeleted());
}

// Empty Trash pressed from the keyboard and confirmed: as the bar goes with the last copy, the keyboard goes to
// the trash's list, not on to the sidebar.
TEST_F(TrashViewTest, EmptyingFromTheKeyboardLeavesTheKeyboardOnTheList)
{
    ContentView &view = openTrash();
    QWidget *window = view.window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    list().emptyButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list().emptyButton(), Qt::Key_Space);
    ASSERT_TRUE(list().confirmation());
    list().confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return list().list()->model()->rowCount() == 0; }));
    drainEvents();
    EXPECT_FALSE(list().bottomBar()->isVisible());
    EXPECT_EQ(window->focusWidget(), list().list());
}

// A window that opens on the trash, restored from the last session, shows an empty trash's empty state over
// the whole list, and keeps it there as the window changes size.
TEST_F(TrashViewTest, AnEmptyTrashOpenedAtStartShowsItsEmptyState)
{
    Settings::shared().setValue(SettingKeys::sidebarLastSelectedItem, SidebarItem(Kind::trash).id());
    MainWindow *window = makeWindow();
    ContentView &view = *window->contentView();
    ASSERT_EQ(view.contentKind(), ContentView::ContentKind::trashList);
    TrashListView &trash = *view.trashList();
    const auto expectCovered = [&](const char *when) {
        SCOPED_TRACE(when);
        EXPECT_TRUE(trash.emptyState()->isVisible());
        EXPECT_EQ(trash.emptyState()->geometry(), trash.list()->viewport()->geometry());
    };
    expectCovered("at start");
    window->resize(window->width() + 200, window->height() + 120);
    drainEvents();
    expectCovered("larger");
    window->resize(window->width() - 300, window->height() - 200);
    drainEvents();
    expectCovered("smaller");
}

// "Trashed N ago" goes on counting while the trash is shown, and the row and the detail read the same.
TEST_F(TrashViewTest, TrashedDatesAdvanceTogether)
{
    ContentView &view = openTrash();
    m_castle->setTrashedDate(QDateTime::currentDateTimeUtc().addSecs(-10));
    save();
    drainEvents();
    clickRow(0);
    TrashDetailView *detail = view.trashDetail();
    ASSERT_TRUE(detail);
    ASSERT_EQ(detail->viewModel().copyID(), m_castle->objectID());
    const QModelIndex row = list().list()->model()->index(0, 0);
    const QString first = detail->trashedDateLabel()->text();
    ASSERT_TRUE(first.startsWith(qtTrId("trash.trashedDate.%@").arg(QString()))) << qPrintable(first);
    ASSERT_TRUE(waitUntil([&] { return detail->trashedDateLabel()->text() != first; }))
        << "the detail's date counts on";
    EXPECT_EQ(row.data(TrashListModel::TrashedDateTextRole).toString(), detail->trashedDateLabel()->text());
}

TEST_F(TrashViewTest, AnotherWindowDropsACopyDeletedHere)
{
    ContentView &first = openTrash();
    clickRow(0);
    MainWindow *second = makeWindow();
    ContentView &other = *second->contentView();
    other.sidebarViewModel().setSelectedItem(SidebarItem(Kind::trash));
    drainEvents();
    other.selection().ownedCopy().setObject(m_castle);
    ASSERT_EQ(other.detailKind(), ContentView::DetailKind::trashDetail);

    QTest::mouseClick(first.trashDetail()->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return other.trashList()->list()->model()->rowCount() == 2; }));
    drainEvents();
    EXPECT_TRUE(other.selection().ownedCopy().isEmpty());
    EXPECT_EQ(other.detailKind(), ContentView::DetailKind::trashPlaceholder);
    EXPECT_EQ(other.trashList()->list()->model()->rowCount(), 2);
}

TEST_F(TrashViewTest, DeletingACopyAlreadyGoneSaysSo)
{
    ContentView &view = openTrash();
    clickRow(0);
    ASSERT_TRUE(view.trashDetail());
    // The in-memory store cannot be refused by a trigger from outside; the copy is deleted elsewhere first,
    // so the action has nothing to act on and says so.
    const ObjectID id = m_castle->objectID();
    auto background = m_container->newBackgroundContext();
    background->deleteObject(background->existingObject(id));
    ASSERT_TRUE(background->save().has_value());
    TrashDetailView *detail = view.trashDetail();
    ASSERT_TRUE(detail);
    QPointer<TrashDetailView> shown(detail);
    detail->viewModel().deletePermanently();
    // The deletion's merge may take the detail away before the answer comes; while it stays, it says so.
    ASSERT_TRUE(waitUntil([&] { return !shown || shown->errorLabel()->text() == qtTrId("trash.detail.copyGone"); }));
    if (shown) {
        EXPECT_TRUE(shown->errorLabel()->isVisibleTo(shown));
    }
    ASSERT_TRUE(waitUntil([&] { return view.selection().ownedCopy().isEmpty(); }));
    EXPECT_EQ(view.detailKind(), ContentView::DetailKind::trashPlaceholder);
}

// The trash on a store file that another program can lock: a change the lock holds up waits in the pending
// changes and is tried again until stored.
class TrashLockedStoreTest : public TrashViewTest
{
protected:
    void SetUp() override
    {
        TrashViewTest::SetUp();
        useStoreFile();
    }

    PendingChanges &changes() { return m_container->pendingChanges(); }

    // Waits until the change just made failed under the lock and waits for its retry.
    bool waitForHeldUp(int actions)
    {
        const bool held = waitUntil([&] { return changes().failedActions().size() == actions; });
        drainEvents();
        return held;
    }

    // The detail's buttons take no action and its line names the change that waits.
    void expectWaiting(const QString &change)
    {
        TrashDetailView *detail = m_view->trashDetail();
        ASSERT_TRUE(detail);
        EXPECT_FALSE(detail->restoreButton()->isEnabled());
        EXPECT_FALSE(detail->deleteButton()->isEnabled());
        EXPECT_TRUE(detail->waitingLabel()->isVisible());
        EXPECT_EQ(detail->waitingLabel()->text(), change);
    }
};

// While an emptying of the trash waits for the store, the sets it deletes take no restore (which it would undo
// in silence) nor delete; once stored, every one is gone and nothing else was asked for.
TEST_F(TrashLockedStoreTest, AnEmptyingThatWaitsTakesNoRestoreOfItsSets)
{
    ContentView &view = openTrash();
    HeldWriteLock lock(storeFilePath());
    QTest::mouseClick(list().emptyButton(), Qt::LeftButton);
    ASSERT_TRUE(list().confirmation());
    QTest::mouseClick(list().confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForHeldUp(1));
    ASSERT_EQ(list().list()->model()->rowCount(), 3) << "nothing deleted yet";

    clickRow(0);
    ASSERT_TRUE(view.trashDetail());
    EXPECT_EQ(view.trashDetail()->viewModel().copyID(), m_castle->objectID());
    expectWaiting(qtTrId("trash.detail.emptying"));
    view.trashDetail()->viewModel().restoreFromTrash();
    view.trashDetail()->viewModel().deletePermanently();
    drainEvents();
    EXPECT_EQ(changes().pendingCount(), 1) << "only the emptying waits";

    lock.release();
    changes().storeAll();
    ASSERT_TRUE(waitUntil([&] { return changes().pendingCount() == 0; }));
    drainEvents();
    EXPECT_EQ(list().list()->model()->rowCount(), 0);
    EXPECT_EQ(storeCount(*m_container->newBackgroundContext(), BrickSet::fetchRequest()), 1);
    EXPECT_TRUE(list().viewModel().error().isEmpty()) << qPrintable(list().viewModel().error());
}

// A restore that waits shows in the detail, whose buttons take no second action meanwhile; when the copy left the
// trash before the restore was stored, the trash says so, also after the detail went.
TEST_F(TrashLockedStoreTest, ARestoreThatWaitsShowsAndItsRefusalIsTold)
{
    ContentView &view = openTrash();
    clickRow(0);
    ASSERT_TRUE(view.trashDetail());
    const ObjectID castle = m_castle->objectID();
    const QString name = Formatters::copyDisplayName(m_castle);
    HeldWriteLock lock(storeFilePath());
    view.trashDetail()->restoreButton()->click();
    ASSERT_TRUE(waitForHeldUp(1));
    expectWaiting(qtTrId("trash.detail.restoring"));
    view.trashDetail()->deleteButton()->click();
    drainEvents();
    EXPECT_EQ(changes().pendingCount(), 1) << "no delete behind the restore";

    // Another detail of the copy shows the same waiting change.
    clickRow(1);
    clickRow(0);
    expectWaiting(qtTrId("trash.detail.restoring"));

    // The copy is deleted elsewhere while the restore waits, and the detail has gone.
    clickRow(1);
    ASSERT_NE(view.trashDetail()->viewModel().copyID(), castle);
    // The window's event loop deletes the details it let go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(waitUntil([&] { return changes().isSettled(); }));
    lock.release();
    auto other = m_container->newBackgroundContext();
    other->deleteObject(other->existingObject<BrickSet>(castle));
    ASSERT_TRUE(other->save().has_value());

    changes().storeAll();
    ASSERT_TRUE(waitUntil([&] { return changes().pendingCount() == 0; }));
    drainEvents();
    EXPECT_EQ(list().viewModel().error(),
        qtTrId("trash.restoreDropped").arg(name, TrashListViewModel::noLongerInTrashText()));
    EXPECT_TRUE(view.trashDetail()->restoreButton()->isEnabled()) << "the other copy takes actions";
    EXPECT_FALSE(view.trashDetail()->waitingLabel()->isVisible());
}

} // namespace
