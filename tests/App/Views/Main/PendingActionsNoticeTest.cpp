// A collector's action made once whose save fails while another program holds the store's write lock, and
// whose view moves on at once: the window it was made in still shows it (what it was and why it failed) with
// "Try Again"; once the lock goes the action is stored and the notice goes. An edit kept until stored (the
// favourite flag) is counted there the same way once its view has gone. The notice's picture is saved as
// pending-actions-notice.png in the working folder.

#include "Views/ViewTestSupport.h"

#include "Store/PendingChanges.h"
#include "Store/StoreError.h"
#include "ViewModels/InventoryViewModel.h"
#include "ViewModels/SetDetailViewModel.h"
#include "ViewModels/SidebarItem.h"
#include "ViewModels/SidebarViewModel.h"
#include "ViewModels/TrashDetailViewModel.h"
#include "Views/Common/PlainLabel.h"
#include "Views/Detail/CatalogSetDetailView.h"
#include "Views/Main/ContentView.h"
#include "Views/Main/PendingActionsNotice.h"
#include "Views/Main/WindowSelection.h"
#include "Views/Trash/TrashDetailView.h"

#include <QPointer>
#include <QPushButton>

#include <functional>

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
        auto opened = Container::open(CollectionModel::model(), storePath());
        ASSERT_TRUE(opened.has_value());
        m_container = std::move(*opened);
        makeSync();
    }

    QString storePath() const { return QString::fromStdString(m_storeFolder.file("Kestrova.sqlite").string()); }

    // A fresh context's view of the store file.
    std::unique_ptr<Context> reader() { return m_container->newBackgroundContext(); }

    static CatalogSetResult catalogResult(const QString &number)
    {
        const auto result = RebrickableCatalog::shared()->lookupSet(number);
        EXPECT_TRUE(result.has_value()) << qPrintable(number);
        return result.value_or(CatalogSetResult {});
    }

    TempDir m_storeFolder;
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
                std::unique_ptr<TrashDetailViewModel> detail = window.models().makeTrashDetail(*copyID);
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

        HeldWriteLock lock(storePath());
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

} // namespace
