// The details while another program holds the store's write lock: an add to the collection and a wishlist
// change that wait for the store are shown as waiting, also by a detail of the set made anew after the
// collector selected another set and came back, and take no second change meanwhile; booklets found while
// the store is locked are shown before they are stored. An add stored after its detail is gone stores the
// set's parts inventory with it. The catalog detail with its add waiting is saved as
// catalog-detail-add-waiting.png in the build folder's screenshots.

#include "DetailTestSupport.h"

#include "Models/CachedInstructionURL.h"
#include "Models/CatalogColor.h"
#include "Models/CatalogPart.h"
#include "Models/CatalogSetPart.h"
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

    // The parts lines of the set in the store of `container`, as "part/colour xquantity" (" spare"), sorted.
    static QString storedLines(Container &container, const QString &number)
    {
        auto reader = container.newBackgroundContext();
        FetchRequest request = CatalogSetPart::fetchRequest();
        request.setPredicate(key(QStringLiteral("catalogSet.setNumber")) == number);
        const auto rows = reader->fetch<CatalogSetPart>(request);
        if (!rows)
            return QStringLiteral("the fetch failed: ") + rows.error().userText();
        QStringList lines;
        for (CatalogSetPart *row : *rows) {
            const QString part = row->catalogPart() ? row->catalogPart()->partNumber() : QStringLiteral("?");
            const QString color
                = row->catalogColor() ? QString::number(row->catalogColor()->colorID()) : QStringLiteral("?");
            lines << QStringLiteral("%1/%2 x%3%4")
                         .arg(part, color)
                         .arg(row->quantity())
                         .arg(row->isSpare() ? QStringLiteral(" spare") : QString());
        }
        lines.sort();
        return lines.join(QStringLiteral(", "));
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

// The collector adds a set while another program holds the store's lock and leaves the detail before the lock
// goes: the add, stored later without its detail, stores the set's facts and its parts inventory with the copy,
// and a set whose parts the store holds already gets none of them twice.
TEST_F(WaitingChangesTest, AnAddStoredAfterItsDetailIsGoneStoresTheSetsParts)
{
    MainWindow *window = makeWindow();
    ContentView &view = *window->contentView();
    const struct
    {
        const char *name;
        QString number;
        bool partsStoredBefore;
        QString lines; // the latest inventory of the catalog fixture
    } cases[] = {
        { "a set new to the store", QStringLiteral("60246-1"), false,
            QStringLiteral("3001/0 x6, 3001/47 x2 spare, 3003/0 x4") },
        { "a set whose parts are stored", QStringLiteral("75192-1"), true, QStringLiteral("3001/0 x1") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.partsStoredBefore) {
            bool synced = false;
            m_sync->syncSet(c.number, &context(), [&](const CatalogSyncService::SetResult &result) {
                EXPECT_TRUE(result.has_value());
                synced = true;
            });
            ASSERT_TRUE(waitUntil([&] { return synced; }));
            ASSERT_EQ(storedLines(*m_container, c.number), c.lines);
        }
        view.selection().setCatalogSet(catalogResult(c.number));
        drainEvents();
        ASSERT_TRUE(view.catalogSetDetail());
        const QPointer<CatalogSetDetailViewModel> detail = &view.catalogSetDetail()->viewModel();

        HeldWriteLock lock(storePath());
        view.catalogSetDetail()->addButton()->click();
        ASSERT_TRUE(waitsForTheLock(QStringLiteral("to the collection")));
        view.selection().setCatalogSet(catalogResult(QStringLiteral("6080-1")));
        drainEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(detail.isNull()) << "the detail that made the add is gone";

        lock.release();
        m_container->pendingChanges().storeAll();
        ASSERT_TRUE(waitUntil([&] { return m_container->pendingChanges().pendingCount() == 0; }));
        drainEvents();
        FetchRequest copies = BrickSet::fetchRequest();
        copies.setPredicate(key(QStringLiteral("catalogSet.setNumber")) == c.number);
        EXPECT_EQ(storedCount(copies), 1);
        EXPECT_EQ(storedLines(*m_container, c.number), c.lines);
    }

    // What the file holds, read by a store opened on it anew.
    auto reopened = Container::open(CollectionModel::model(), storePath());
    ASSERT_TRUE(reopened.has_value());
    Container &store = **reopened;
    auto reader = store.newBackgroundContext();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FetchRequest request = CatalogSet::fetchRequest();
        request.setPredicate(key(QStringLiteral("setNumber")) == c.number);
        const auto sets = reader->fetch<CatalogSet>(request);
        ASSERT_TRUE(sets.has_value());
        ASSERT_EQ(sets->size(), 1);
        CatalogSet *set = sets->front();
        EXPECT_EQ(set->name(), catalogResult(c.number).name);
        EXPECT_TRUE(set->partsSyncDate().has_value());
        EXPECT_EQ(set->brickSets().size(), 1);
        EXPECT_EQ(storedLines(store, c.number), c.lines);
    }
    // The two sets share part 3001 in black: one row of each part and colour.
    EXPECT_EQ(storeCount(*reader, CatalogPart::fetchRequest()), 2);
    EXPECT_EQ(storeCount(*reader, CatalogColor::fetchRequest()), 2);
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
            // It stays enabled, keeping the keyboard of its press, and takes no second change.
            detail->wishlistButton()->click();
            EXPECT_EQ(detail->wishlistButton()->text(), change.waiting);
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
