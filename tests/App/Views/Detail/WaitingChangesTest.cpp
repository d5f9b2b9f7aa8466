// The details while another program holds the store's write lock: an add to the collection and a wishlist
// change that wait for the store are shown as waiting, also by a detail of the set made anew after the
// collector selected another set and came back, and take no second change meanwhile; booklets found while
// the store is locked are shown before they are stored. The catalog detail with its add waiting is saved as
// catalog-detail-add-waiting.png in the build folder's screenshots.

#include "DetailTestSupport.h"

#include "Models/CachedInstructionURL.h"
#include "Store/KeyPath.h"
#include "Store/PendingChanges.h"
#include "ViewModels/CatalogSetDetailViewModel.h"
#include "Views/Detail/CatalogSetDetailView.h"
#include "Views/Detail/InstructionsSection.h"
#include "Views/Detail/OverviewTab.h"
#include "Views/Main/ContentView.h"
#include "Views/Main/WindowSelection.h"

#include "QtPrinters.h"

#include <QPushButton>

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

using CatalogSetResult = RebrickableCatalog::CatalogSetResult;

class WaitingChangesTest : public StoreFileDetailFixture
{
protected:
    static CatalogSetResult catalogResult(const QString &number)
    {
        const auto result = RebrickableCatalog::shared()->lookupSet(number);
        EXPECT_TRUE(result.has_value()) << qPrintable(number);
        return result.value_or(CatalogSetResult {});
    }

    // The catalog detail of `number` in the window, made anew: another set's detail first takes its place.
    CatalogSetDetailView *reselect(ContentView &view, const QString &number)
    {
        view.selection().setCatalogSet(catalogResult(QStringLiteral("6080-1")));
        drainEvents();
        view.selection().setCatalogSet(catalogResult(number));
        drainEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return view.catalogSetDetail();
    }

    // The store refused the change for the lock: it waits in the window's notice now.
    bool waitsForTheLock(const QString &description)
    {
        return waitUntil([&] {
            for (const PendingChanges::FailedAction &action : m_container->pendingChanges().failedActions())
                if (action.description.contains(description))
                    return true;
            return false;
        });
    }
};

TEST_F(WaitingChangesTest, AnAddWaitingForTheStoreShowsAfterComingBackAndTakesNoSecond)
{
    const QString falcon = QStringLiteral("75192-1");
    FetchRequest falconCopies = BrickSet::fetchRequest();
    falconCopies.setPredicate(key(QStringLiteral("catalogSet.setNumber")) == falcon);
    MainWindow *window = makeWindow();
    ContentView &view = *window->contentView();
    view.selection().setCatalogSet(catalogResult(falcon));
    drainEvents();
    ASSERT_TRUE(view.catalogSetDetail());

    HeldWriteLock lock(storePath());
    view.catalogSetDetail()->addButton()->click();
    ASSERT_TRUE(waitsForTheLock(QStringLiteral("to the collection")));
    drainEvents();
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit == 0 ? "the detail that made the add" : "a detail of the set made anew");
        CatalogSetDetailView *detail = view.catalogSetDetail();
        ASSERT_TRUE(detail);
        EXPECT_TRUE(detail->isAdding());
        EXPECT_FALSE(detail->isOwned());
        EXPECT_FALSE(detail->addButton()->isEnabled());
        auto *adding = detail->findChild<QWidget *>(QStringLiteral("addingSet"));
        ASSERT_TRUE(adding);
        EXPECT_TRUE(adding->isVisible());
        QTest::mouseClick(detail->addButton(), Qt::LeftButton);
        EXPECT_FALSE(detail->viewModel().startAdding()) << "one add of the set at a time";
        if (visit == 0)
            saveScreenshot(window, QStringLiteral("catalog-detail-add-waiting"));
        reselect(view, falcon);
    }

    lock.release();
    m_container->pendingChanges().storeAll();
    CatalogSetDetailView *detail = view.catalogSetDetail();
    ASSERT_TRUE(waitUntil([&] { return detail->isOwned() && !detail->isAdding(); }));
    ASSERT_TRUE(waitUntil([&] { return m_container->pendingChanges().pendingCount() == 0; }));
    EXPECT_EQ(storedCount(falconCopies), 1);
    EXPECT_TRUE(detail->viewInCollectionButton()->isVisible());
    EXPECT_FALSE(detail->findChild<QWidget *>(QStringLiteral("addingSet"))->isVisible());
}

TEST_F(WaitingChangesTest, AWishlistChangeWaitingForTheStoreShowsOnItsButton)
{
    const QString falcon = QStringLiteral("75192-1");
    MainWindow *window = makeWindow();
    ContentView &view = *window->contentView();
    view.selection().setCatalogSet(catalogResult(falcon));
    drainEvents();
    ASSERT_TRUE(view.catalogSetDetail());

    const struct
    {
        const char *name;
        QString waiting; // the button while the change waits
        QString action; // the window's words for it
        int stored; // wishlist entries once stored
        QString after; // the button then
    } changes[] = {
        { "added", qtTrId("catalog.detail.addingToWishlist"), QStringLiteral("to the wishlist"), 1,
            qtTrId("catalog.detail.removeFromWishlist") },
        { "removed", qtTrId("catalog.detail.removingFromWishlist"), QStringLiteral("from the wishlist"), 0,
            qtTrId("catalog.detail.addToWishlist") },
    };
    for (const auto &change : changes) {
        SCOPED_TRACE(change.name);
        HeldWriteLock lock(storePath());
        view.catalogSetDetail()->wishlistButton()->click();
        ASSERT_TRUE(waitsForTheLock(change.action));
        drainEvents();
        for (int visit = 0; visit < 2; ++visit) {
            SCOPED_TRACE(visit == 0 ? "the detail that made the change" : "a detail of the set made anew");
            CatalogSetDetailView *detail = view.catalogSetDetail();
            ASSERT_TRUE(detail);
            EXPECT_TRUE(detail->viewModel().isWishlistChangeWaiting());
            EXPECT_EQ(detail->wishlistButton()->text(), change.waiting);
            EXPECT_FALSE(detail->wishlistButton()->isEnabled());
            EXPECT_FALSE(detail->viewModel().toggleWishlist()) << "the change that waits is the one change";
            reselect(view, falcon);
        }
        lock.release();
        m_container->pendingChanges().storeAll();
        ASSERT_TRUE(waitUntil([&] { return m_container->pendingChanges().pendingCount() == 0; }));
        drainEvents();
        CatalogSetDetailView *detail = view.catalogSetDetail();
        EXPECT_EQ(storedCount(WishlistItem::fetchRequest()), change.stored);
        EXPECT_FALSE(detail->viewModel().isWishlistChangeWaiting());
        EXPECT_EQ(detail->wishlistButton()->text(), change.after);
        EXPECT_TRUE(detail->wishlistButton()->isEnabled());
    }
}

// The booklets the look-up found are shown at once, though the store could not take their rows; shown again
// once the lock is gone, they are looked up again and stored.
TEST_F(WaitingChangesTest, BookletsFoundWhileTheStoreIsLockedAreShown)
{
    TwoBookletService booklets;
    CatalogSet *set = catalogSet(QStringLiteral("10497-1"), QStringLiteral("Galaxy Explorer"), 2022);
    BrickSet *copy = copyOf(set);
    save();
    const auto titles = [](InstructionsSection *section) {
        QStringList found;
        for (QWidget *cell : section->cells())
            if (auto *title = cell->findChild<QLabel *>(QStringLiteral("bookletTitle")))
                found << title->text();
        return found;
    };

    auto lock = std::make_unique<HeldWriteLock>(storePath());
    SetDetailView *view = makeView(copy, &booklets.service);
    SetDetailViewModel &model = view->viewModel();
    InstructionsSection *section = view->overview()->instructionsSection();
    ASSERT_TRUE(waitUntil([&] { return booklets.server.requests() == 1 && !model.isLoadingInstructions(); }));
    drainEvents();
    EXPECT_EQ(storedCount(CachedInstructionURL::fetchRequest()), 0) << "the store was locked";
    EXPECT_TRUE(set->cachedInstructions().isEmpty());
    EXPECT_EQ(titles(section), (QStringList { QStringLiteral("Book 1 of 2"), QStringLiteral("Book 2 of 2") }));
    EXPECT_EQ(section->columnCount(), 2);
    EXPECT_FALSE(section->isLoadingRowShown());

    lock.reset();
    section->hide();
    section->show();
    ASSERT_TRUE(waitUntil([&] { return model.refreshToken() == 1 && !model.isLoadingInstructions(); }));
    drainEvents();
    EXPECT_EQ(booklets.server.requests(), 2);
    EXPECT_EQ(storedCount(CachedInstructionURL::fetchRequest()), 2);
    EXPECT_EQ(set->availableInstructions().size(), 2);
    EXPECT_EQ(titles(section), (QStringList { QStringLiteral("Book 1 of 2"), QStringLiteral("Book 2 of 2") }));
}

} // namespace
