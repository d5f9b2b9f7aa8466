#include "Views/ViewTestSupport.h"

#include "Views/Detail/DetailTestSupport.h"

#include "KestrovaApp.h"
#include "Store/KeyPath.h"
#include "Store/PendingChanges.h"
#include "ViewModels/SetListViewModel.h"
#include "ViewModels/SetTableModel.h"
#include "ViewModels/SidebarViewModel.h"
#include "Views/Common/PlainLabel.h"
#include "Views/Common/Symbols.h"
#include "Views/Detail/CatalogSetDetailView.h"
#include "Views/Detail/HeroImageView.h"
#include "Views/Detail/ImagePreview.h"
#include "Views/Main/ContentView.h"
#include "Views/Main/WindowSelection.h"
#include "Views/SetList/SetGridView.h"
#include "Views/SetList/SetListView.h"
#include "Views/Wishlist/WishlistListView.h"

#include "QtPrinters.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>

#include <sqlite3.h>

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

class CatalogSetDetailViewTest : public ViewFixture
{
protected:
    std::unique_ptr<CatalogSetDetailView> makeDetail(const QString &setNum)
    {
        const auto result = RebrickableCatalog::shared()->lookupSet(setNum);
        EXPECT_TRUE(result.has_value()) << qPrintable(setNum);
        return makeDetail(result.value_or(RebrickableCatalog::CatalogSetResult {}));
    }

    std::unique_ptr<CatalogSetDetailView> makeDetail(const RebrickableCatalog::CatalogSetResult &result)
    {
        auto detail
            = std::make_unique<CatalogSetDetailView>(std::make_unique<CatalogSetDetailViewModel>(result, *m_container,
                                                         *m_sync, m_instructions, testEnvironment().catalog),
                m_imageCache);
        detail->resize(460, 900);
        detail->show();
        drainEvents();
        return detail;
    }

    QList<BrickSet *> copies()
    {
        auto fetched = context().fetch<BrickSet>(BrickSet::fetchRequest());
        return fetched ? *fetched : QList<BrickSet *>();
    }

    QList<WishlistItem *> wishlist()
    {
        auto fetched = context().fetch<WishlistItem>(WishlistItem::fetchRequest());
        return fetched ? *fetched : QList<WishlistItem *>();
    }
};

TEST_F(CatalogSetDetailViewTest, AddingMakesOneCopyAndViewInCollectionOpensIt)
{
    auto detail = makeDetail(QStringLiteral("60246-1"));
    QSignalSpy opened(detail.get(), &CatalogSetDetailView::viewInCollectionRequested);
    ASSERT_FALSE(detail->isOwned());
    EXPECT_TRUE(detail->addButton()->isVisible());
    EXPECT_TRUE(detail->wishlistButton()->isVisible());

    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    detail->addButton()->click();
    EXPECT_TRUE(detail->isAdding());
    EXPECT_FALSE(detail->addButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !detail->isAdding(); }));
    EXPECT_EQ(opened.count(), 0); // adding never opens the copy by itself

    const QList<BrickSet *> added = copies();
    ASSERT_EQ(added.size(), 1);
    BrickSet *copy = added.front();
    EXPECT_EQ(copy->acquisitionType(), std::optional<QString>(QStringLiteral("unknown")));
    EXPECT_FALSE(copy->id().isNull());
    EXPECT_GE(copy->dateAdded(), before);
    ASSERT_TRUE(copy->catalogSet());
    EXPECT_EQ(copy->catalogSet()->setNumber(), QStringLiteral("60246-1"));
    EXPECT_FALSE(context().hasChanges());

    EXPECT_TRUE(detail->isOwned());
    EXPECT_TRUE(detail->viewInCollectionButton()->isVisible());
    EXPECT_FALSE(detail->addButton()->isVisible());
    detail->viewInCollectionButton()->click();
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.front().front().value<ObjectID>(), copy->objectID());
}

// The add goes on without its view: the copy is created and saved, with the set's parts inventory.
TEST_F(CatalogSetDetailViewTest, AnAddFinishesAfterItsViewIsGone)
{
    auto detail = makeDetail(QStringLiteral("60246-1"));
    detail->addButton()->click();
    ASSERT_TRUE(detail->isAdding());
    detail.reset();
    ASSERT_TRUE(waitUntil([&] { return copies().size() == 1; }));
    ASSERT_TRUE(copies().front()->catalogSet());
    EXPECT_EQ(copies().front()->catalogSet()->setNumber(), QStringLiteral("60246-1"));
    EXPECT_EQ(copies().front()->catalogSet()->catalogSetParts().size(), 3);
    EXPECT_FALSE(context().hasChanges());
}

TEST_F(CatalogSetDetailViewTest, AFailedSyncCreatesNothingAndEnablesTheButtonAgain)
{
    auto detail = makeDetail(RebrickableCatalog::CatalogSetResult {
        QStringLiteral("1234-1"), QStringLiteral("Gone"), 2000, 1, 10, std::nullopt });
    detail->addButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !detail->isAdding(); }));
    EXPECT_TRUE(copies().isEmpty());
    EXPECT_TRUE(detail->addButton()->isEnabled());
    EXPECT_FALSE(detail->isOwned());
    // The failure is told under the buttons.
    EXPECT_TRUE(detail->errorLabel()->isVisible());
    EXPECT_TRUE(detail->errorLabel()->text().contains(QStringLiteral("1234-1")));
}

TEST_F(CatalogSetDetailViewTest, OwnershipFollowsCopiesOutsideTheTrash)
{
    CatalogSet *set = catalogSet(QStringLiteral("6080-1"), QStringLiteral("King's Castle"));
    BrickSet *trashed = copyOf(set, true);
    save();
    auto detail = makeDetail(QStringLiteral("6080-1"));
    EXPECT_FALSE(detail->isOwned());

    BrickSet *first = copyOf(set);
    save();
    drainEvents();
    EXPECT_TRUE(detail->isOwned());
    copyOf(set);
    save();
    drainEvents();
    QSignalSpy opened(detail.get(), &CatalogSetDetailView::viewInCollectionRequested);
    detail->viewInCollection();
    ASSERT_EQ(opened.count(), 1);
    // The first copy of the live fetch; the trashed one is not among them.
    EXPECT_EQ(opened.front().front().value<ObjectID>(), first->objectID());
    EXPECT_NE(opened.front().front().value<ObjectID>(), trashed->objectID());
}

// A change made elsewhere that takes away the button the keyboard is on hands the keyboard to the button that
// takes its place, not to the next control: the set's only copy trashed (View in Collection gives way to Add to
// Collection), a copy added (the other way round), the wishlist entry of an owned set removed (its toggle goes).
TEST_F(CatalogSetDetailViewTest, AButtonTakenAwayElsewhereHandsTheKeyboardToTheOneInFront)
{
    const struct
    {
        const char *name;
        bool owned; // a copy outside the trash before the change
        bool wished;
        QPushButton *(CatalogSetDetailView::*from)() const;
        std::function<void(BrickSet *copy, CatalogSet *set)> change;
        QPushButton *(CatalogSetDetailView::*to)() const;
    } cases[] = {
        { "the only copy trashed", true, false, &CatalogSetDetailView::viewInCollectionButton,
            [](BrickSet *copy, CatalogSet *) { copy->setIsTrashed(true); }, &CatalogSetDetailView::addButton },
        { "a copy added", false, false, &CatalogSetDetailView::addButton,
            [this](BrickSet *, CatalogSet *set) { copyOf(set); }, &CatalogSetDetailView::viewInCollectionButton },
        { "the wish of an owned set removed", true, true, &CatalogSetDetailView::wishlistButton,
            [this](BrickSet *, CatalogSet *) {
                for (WishlistItem *item : wishlist())
                    context().deleteObject(item);
            },
            &CatalogSetDetailView::viewInCollectionButton },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CatalogSet *set = catalogSet(QStringLiteral("6080-1"), QStringLiteral("King's Castle"));
        BrickSet *copy = copyOf(set, !c.owned);
        if (c.wished) {
            auto *item = context().insert<WishlistItem>();
            item->setSetNumber(QStringLiteral("6080-1"));
            item->setDateAdded(QDateTime::currentDateTimeUtc());
        }
        save();
        auto detail = makeDetail(QStringLiteral("6080-1"));
        detail->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(detail.get()));
        QPushButton *from = (detail.get()->*c.from)();
        ASSERT_TRUE(from->isVisible());
        from->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), from);

        c.change(copy, set);
        save();
        drainEvents();
        EXPECT_FALSE(from->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), (detail.get()->*c.to)());
        detail.reset();
        for (BrickSet *left : copies())
            context().deleteObject(left);
        for (WishlistItem *left : wishlist())
            context().deleteObject(left);
        context().deleteObject(set);
        save();
    }
}

TEST_F(CatalogSetDetailViewTest, WishlistToggleAddsThenRemovesAndDismisses)
{
    auto detail = makeDetail(QStringLiteral("60246-1"));
    QSignalSpy dismissed(detail.get(), &CatalogSetDetailView::dismissRequested);
    EXPECT_EQ(detail->wishlistButton()->text(), qtTrId("catalog.detail.addToWishlist"));
    EXPECT_EQ(Symbols::symbolOf(detail->wishlistButton()), QStringLiteral("heart"));

    detail->wishlistButton()->click();
    ASSERT_TRUE(waitUntil([&] { return wishlist().size() == 1 && detail->isWished(); }));
    drainEvents();
    const QList<WishlistItem *> items = wishlist();
    ASSERT_EQ(items.size(), 1);
    WishlistItem *item = items.front();
    EXPECT_EQ(item->setNumber(), QStringLiteral("60246-1"));
    EXPECT_EQ(item->setName(), std::optional<QString>(QStringLiteral("Police Station")));
    EXPECT_EQ(item->year(), 2020);
    EXPECT_EQ(item->pieceCount(), 743);
    EXPECT_EQ(item->themeName(), std::optional<QString>(QStringLiteral("Police"))); // the theme's own name
    EXPECT_FALSE(item->notes().has_value());
    EXPECT_EQ(dismissed.count(), 0);
    EXPECT_EQ(detail->wishlistButton()->text(), qtTrId("catalog.detail.removeFromWishlist"));
    EXPECT_EQ(Symbols::symbolOf(detail->wishlistButton()), QStringLiteral("heart.fill"));

    detail->wishlistButton()->click();
    ASSERT_TRUE(waitUntil([&] { return dismissed.count() == 1; }));
    EXPECT_TRUE(wishlist().isEmpty());
}

// An owned set keeps the wishlist toggle while it is on the wishlist, so the mark can always be taken off
// here; an owned set that is not wished for shows no toggle.
TEST_F(CatalogSetDetailViewTest, AnOwnedSetOnTheWishlistCanLeaveIt)
{
    BrickSet *copy = copyOf(catalogSet(QStringLiteral("60246-1"), QStringLiteral("Police Station")));
    auto *item = context().insert<WishlistItem>();
    item->setSetNumber(QStringLiteral("60246-1"));
    item->setDateAdded(QDateTime::currentDateTimeUtc());
    save();
    auto detail = makeDetail(QStringLiteral("60246-1"));
    CatalogSetDetailViewModel &model = detail->viewModel();
    QSignalSpy dismissed(detail.get(), &CatalogSetDetailView::dismissRequested);
    ASSERT_TRUE(model.isOwned());
    ASSERT_TRUE(model.isWished());
    EXPECT_TRUE(model.offersWishlistToggle());
    EXPECT_TRUE(detail->viewInCollectionButton()->isVisible());
    EXPECT_FALSE(detail->addButton()->isVisible());
    EXPECT_TRUE(detail->wishlistButton()->isVisible());
    EXPECT_EQ(detail->wishlistButton()->text(), qtTrId("catalog.detail.removeFromWishlist"));

    detail->wishlistButton()->click();
    EXPECT_TRUE(waitUntil([&] { return wishlist().isEmpty() && dismissed.count() == 1; }));
    drainEvents();
    EXPECT_TRUE(wishlist().isEmpty());
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_FALSE(model.offersWishlistToggle());
    EXPECT_FALSE(detail->wishlistButton()->isVisible());
    EXPECT_TRUE(detail->viewInCollectionButton()->isVisible());
    EXPECT_EQ(copies(), QList<BrickSet *> { copy }) << "the copy stays";

    // A wished-for set that is added to the collection keeps its toggle too.
    auto other = makeDetail(QStringLiteral("6080-1"));
    other->wishlistButton()->click();
    other->addButton()->click();
    ASSERT_TRUE(waitUntil([&] { return other->isOwned() && !other->isAdding(); }));
    EXPECT_TRUE(other->viewModel().offersWishlistToggle());
    EXPECT_TRUE(other->wishlistButton()->isVisible());
    EXPECT_EQ(other->wishlistButton()->text(), qtTrId("catalog.detail.removeFromWishlist"));
}

// Add to Collection pressed from the keyboard keeps the keyboard: it waits on the add while the add runs, so a
// second Space presses nothing (the wishlist toggle that follows the disabled button least of all), and then goes
// to View in Collection, which takes the add button's place; a Space there opens the copy in the collection. No
// page of the booklets' section is opened on the way.
TEST_F(CatalogSetDetailViewTest, AnAddPressedFromTheKeyboardGoesOnToViewInCollection)
{
    const RecordedLinks links;
    const struct
    {
        const char *name;
        QString number;
        bool wished;
    } cases[] = {
        { "a set not on the wishlist", QStringLiteral("75192-1"), false },
        { "a set on the wishlist", QStringLiteral("60246-1"), true },
    };
    // A copy of another set is in the collection already, its tile before the new copy's.
    BrickSet *earlier = copyOf(catalogSet(QStringLiteral("10497-1"), QStringLiteral("Aardvark Express")));
    earlier->setDateAdded(QDateTime::currentDateTimeUtc().addDays(-30));
    save();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.wished) {
            auto *wish = context().insert<WishlistItem>();
            wish->setSetNumber(c.number);
            wish->setDateAdded(QDateTime::currentDateTimeUtc());
            save();
        }
        MainWindow *window = makeWindow();
        ContentView &view = *window->contentView();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        view.sidebarViewModel().setSelectedItem(SidebarItem(SidebarItem::Kind::catalogAll));
        ASSERT_TRUE(waitUntil([&] { return !view.listViewModel().catalogResults().empty(); }));
        view.selection().setCatalogSet(RebrickableCatalog::shared()->lookupSet(c.number));
        drainEvents();
        CatalogSetDetailView *detail = view.catalogSetDetail();
        ASSERT_TRUE(detail);
        ASSERT_EQ(detail->isWished(), c.wished);

        detail->addButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(detail->addButton(), Qt::Key_Space);
        ASSERT_TRUE(detail->isAdding());
        QWidget *waiting = QApplication::focusWidget();
        ASSERT_TRUE(waiting);
        EXPECT_TRUE(detail->isAncestorOf(waiting)) << "the keyboard waits in the detail";
        EXPECT_EQ(qobject_cast<QPushButton *>(waiting), nullptr) << "the keyboard waits on no button";
        QTest::keyClick(waiting, Qt::Key_Space);
        EXPECT_FALSE(detail->viewModel().isWishlistChangeWaiting()) << "the second Space changed the wishlist";
        ASSERT_TRUE(waitUntil([&] { return !detail->isAdding(); }));
        drainEvents();
        EXPECT_EQ(QApplication::focusWidget(), detail->viewInCollectionButton());
        ASSERT_TRUE(waitUntil([&] { return m_container->pendingChanges().pendingCount() == 0; }));
        EXPECT_EQ(copies().size(), 2);
        EXPECT_EQ(wishlist().size(), c.wished ? 1 : 0) << "the wishlist entry stays";

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        drainEvents();
        EXPECT_EQ(view.detailKind(), ContentView::DetailKind::ownedSetDetail);
        EXPECT_EQ(view.sidebarViewModel().selectedItem(), SidebarItem(SidebarItem::Kind::allSets));
        SetGridView *grid = view.setListView()->ownedGrid();
        EXPECT_EQ(QApplication::focusWidget(), grid) << "the keyboard goes to the list that shows the copy";
        EXPECT_EQ(grid->currentIndex().data(SetTableModel::SetNumberRole).toString(), c.number)
            << "the arrow keys start from the copy's tile";
        EXPECT_TRUE(links.links().isEmpty());
        window->close();
        // The next case starts from a collection without the copy.
        for (BrickSet *copy : copies())
            if (copy != earlier)
                context().deleteObject(copy);
        save();
    }
}

// The wishlist toggle keeps the keyboard while its change is stored: a second Space there changes nothing. Its
// removal closes the detail, and the keyboard goes to the list the detail was opened from, not to the sidebar.
TEST_F(CatalogSetDetailViewTest, TheWishlistToggleKeepsTheKeyboardAndItsRemovalHandsItToTheList)
{
    using Kind = SidebarItem::Kind;
    const struct
    {
        const char *name;
        Kind from;
        std::function<QWidget *(ContentView &)> list;
    } cases[] = {
        { "the catalog", Kind::catalogAll, [](ContentView &view) { return view.setListView()->catalogGrid(); } },
        { "the wishlist", Kind::wishlist, [](ContentView &view) { return view.wishlistView()->grid(); } },
    };
    // Another set stays on the wishlist, so that the wishlist still lists one.
    auto *other = context().insert<WishlistItem>();
    other->setSetNumber(QStringLiteral("42115-1"));
    other->setDateAdded(QDateTime::currentDateTimeUtc());
    save();
    const QString number = QStringLiteral("75192-1");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MainWindow *window = makeWindow();
        ContentView &view = *window->contentView();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        view.sidebarViewModel().setSelectedItem(SidebarItem(Kind::catalogAll));
        ASSERT_TRUE(waitUntil([&] { return !view.listViewModel().catalogResults().empty(); }));
        view.selection().setCatalogSet(RebrickableCatalog::shared()->lookupSet(number));
        drainEvents();
        CatalogSetDetailView *detail = view.catalogSetDetail();
        ASSERT_TRUE(detail);
        QPushButton *toggle = detail->wishlistButton();
        toggle->setFocus(Qt::TabFocusReason);
        QTest::keyClick(toggle, Qt::Key_Space);
        ASSERT_TRUE(detail->viewModel().isWishlistChangeWaiting());
        EXPECT_EQ(QApplication::focusWidget(), toggle);
        QTest::keyClick(toggle, Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return m_container->pendingChanges().pendingCount() == 0; }));
        drainEvents();
        EXPECT_EQ(wishlist().size(), 2) << "one change, the first Space's";
        EXPECT_EQ(QApplication::focusWidget(), toggle);
        EXPECT_EQ(toggle->text(), qtTrId("catalog.detail.removeFromWishlist"));

        if (c.from != Kind::catalogAll) {
            view.sidebarViewModel().setSelectedItem(SidebarItem(c.from));
            view.selection().setCatalogSet(RebrickableCatalog::shared()->lookupSet(number));
            drainEvents();
            detail = view.catalogSetDetail();
            ASSERT_TRUE(detail);
            toggle = detail->wishlistButton();
            toggle->setFocus(Qt::TabFocusReason);
        }
        QTest::keyClick(toggle, Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return !view.catalogSetDetail(); }));
        drainEvents();
        EXPECT_EQ(wishlist().size(), 1);
        EXPECT_EQ(QApplication::focusWidget(), c.list(view));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        drainEvents();
        EXPECT_EQ(view.sidebarViewModel().selectedItem(), SidebarItem(c.from));
        window->close();
    }
}

TEST_F(CatalogSetDetailViewTest, FactsShowNumberWithoutDefaultVariantAndThemePath)
{
    auto detail = makeDetail(QStringLiteral("60246-1"));
    auto *number = detail->findChild<QLabel *>(QStringLiteral("setNumber"));
    ASSERT_TRUE(number);
    EXPECT_EQ(number->text(), QStringLiteral("60246"));
    auto *theme = detail->findChild<QWidget *>(QStringLiteral("themePath"));
    ASSERT_TRUE(theme);
    QStringList texts;
    for (QLabel *label : theme->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("city > Police")));
    EXPECT_TRUE(richTextLabels(detail.get()).isEmpty());
}

TEST_F(CatalogSetDetailViewTest, OnlyAPictureOpensThePreview)
{
    auto withoutPicture = makeDetail(QStringLiteral("60246-1"));
    EXPECT_EQ(withoutPicture->hero()->status(), HeroImageView::Status::noImage);
    EXPECT_EQ(withoutPicture->hero()->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(withoutPicture->hero(), Qt::LeftButton);
    EXPECT_FALSE(withoutPicture->imagePreview());

    auto withPicture = makeDetail(QStringLiteral("42115-1"));
    EXPECT_EQ(withPicture->hero()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(withPicture->hero(), Qt::LeftButton);
    ASSERT_TRUE(withPicture->imagePreview());
    withPicture->imagePreview()->close();
    drainEvents();
    EXPECT_FALSE(withPicture->imagePreview());

    // A detail that goes while its preview is open takes the preview with it (a sanitizer build reports
    // the view touched after its own destructor).
    QTest::mouseClick(withPicture->hero(), Qt::LeftButton);
    const QPointer<ImagePreview> open = withPicture->imagePreview();
    ASSERT_TRUE(open);
    withPicture.reset();
    drainEvents();
    EXPECT_FALSE(open);
}

// Saves refused by the store file, as root as well: a trigger on the store that RAISEs on the write.
class CatalogSetDetailSaveFailureTest : public CatalogSetDetailViewTest
{
protected:
    void SetUp() override
    {
        CatalogSetDetailViewTest::SetUp();
        reopen(Container::OpenMode::readWrite);
    }

    void TearDown() override
    {
        CatalogSetDetailViewTest::TearDown();
        m_container.reset(); // before the folder of its file goes
    }

    void reopen(Container::OpenMode mode)
    {
        m_sync.reset();
        m_container.reset();
        auto opened = Container::open(CollectionModel::model(), storePath(), mode);
        ASSERT_TRUE(opened.has_value());
        m_container = std::move(*opened);
        makeSync();
    }

    QString storePath() const { return QString::fromStdString(m_dir.file("Kestrova.sqlite").string()); }

    void execOnStore(const char *sql) { execOnStoreFile(storePath(), sql); }

    int storedCount(const FetchRequest &request)
    {
        auto reader = m_container->newBackgroundContext();
        return storeCount(*reader, request);
    }

    TempDir m_dir;
};

// A store that SQLite opens read-only (here asked for at open, since root writes any file): the start
// warns, and both actions tell their failure and leave nothing behind.
TEST_F(CatalogSetDetailSaveFailureTest, AReadOnlyStoreIsToldAtStartAndEveryActionFails)
{
    QWidget window;
    EXPECT_EQ(KestrovaApp::warnWhenReadOnly(*m_container, &window), nullptr) << "a writable store says nothing";
    reopen(Container::OpenMode::readOnly);
    ASSERT_TRUE(m_container->isReadOnly());
    window.show();
    QMessageBox *warning = KestrovaApp::warnWhenReadOnly(*m_container, &window);
    ASSERT_TRUE(warning);
    EXPECT_TRUE(warning->isVisible());
    EXPECT_EQ(warning->windowTitle(), qtTrId("store.readOnly.title"));
    EXPECT_EQ(warning->textFormat(), Qt::PlainText);
    warning->close();

    auto detail = makeDetail(QStringLiteral("60246-1"));
    detail->addButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !detail->isAdding(); }));
    EXPECT_FALSE(detail->isOwned());
    // The cause in words, not the store's own text.
    EXPECT_TRUE(detail->errorLabel()->text().contains(QStringLiteral("read-only")))
        << qPrintable(detail->errorLabel()->text());
    EXPECT_FALSE(detail->errorLabel()->text().contains(QStringLiteral("readonly")));

    detail->wishlistButton()->click();
    // The save runs off the GUI thread: its failure is handed back.
    EXPECT_TRUE(waitUntil([&] {
        return detail->errorLabel()->text().startsWith(qtTrId("catalog.detail.wishlistFailed").arg(QString()));
    })) << qPrintable(detail->errorLabel()->text());
    EXPECT_FALSE(detail->isWished());
    EXPECT_EQ(detail->wishlistButton()->text(), qtTrId("catalog.detail.addToWishlist"));
    EXPECT_TRUE(detail->errorLabel()->text().startsWith(qtTrId("catalog.detail.wishlistFailed").arg(QString())));
    EXPECT_FALSE(context().hasChanges());
    EXPECT_EQ(storedCount(WishlistItem::fetchRequest()), 0);
    EXPECT_EQ(storedCount(BrickSet::fetchRequest()), 0);
}

// The sync stores the catalog set, the copy's save is refused: no copy, the failure shown, the view at
// the stored state (not owned, the button usable again), the view context without pending changes.
TEST_F(CatalogSetDetailSaveFailureTest, AFailedCopySaveIsShownAndLeavesNothingPending)
{
    execOnStore(R"(CREATE TRIGGER refuse BEFORE INSERT ON "BrickSet" BEGIN SELECT RAISE(ABORT, 'disk full'); END)");
    auto detail = makeDetail(QStringLiteral("60246-1"));
    QSignalSpy finished(&detail->viewModel(), &CatalogSetDetailViewModel::addFinished);
    detail->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(detail.get()));
    detail->addButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(detail->addButton(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !detail->isAdding(); }));
    drainEvents();
    EXPECT_EQ(QApplication::focusWidget(), detail->addButton()) << "the keyboard comes back to the add button";
    ASSERT_EQ(finished.count(), 1);
    EXPECT_FALSE(finished.front().front().toBool());
    EXPECT_EQ(storedCount(BrickSet::fetchRequest()), 0);
    EXPECT_TRUE(copies().isEmpty());
    EXPECT_FALSE(context().hasChanges());
    EXPECT_FALSE(detail->isOwned());
    EXPECT_TRUE(detail->addButton()->isVisible());
    EXPECT_TRUE(detail->addButton()->isEnabled());
    EXPECT_TRUE(detail->errorLabel()->isVisible());
    EXPECT_TRUE(detail->errorLabel()->text().contains(StoreError::causeText(StoreError::Cause::writeRefused)));
    EXPECT_EQ(detail->viewModel().error(), detail->errorLabel()->text());

    // Once the cause is gone, the next add works and clears the failure.
    execOnStore("DROP TRIGGER refuse");
    detail->addButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !detail->isAdding(); }));
    EXPECT_EQ(storedCount(BrickSet::fetchRequest()), 1);
    EXPECT_TRUE(detail->isOwned());
    EXPECT_TRUE(detail->viewModel().error().isEmpty());
    EXPECT_FALSE(detail->errorLabel()->isVisible());
}

// Both directions of the wishlist toggle refused: the button keeps the stored state, nothing is stored or
// pending, the failure is shown, and a refused removal does not close the detail.
TEST_F(CatalogSetDetailSaveFailureTest, AFailedWishlistSaveKeepsTheStoredState)
{
    execOnStore(R"(CREATE TRIGGER refuse BEFORE INSERT ON "WishlistItem" BEGIN SELECT RAISE(ABORT, 'disk full'); END)");
    auto detail = makeDetail(QStringLiteral("60246-1"));
    QSignalSpy dismissed(detail.get(), &CatalogSetDetailView::dismissRequested);
    detail->viewModel().toggleWishlist();
    ASSERT_TRUE(waitUntil([&] { return !detail->viewModel().error().isEmpty(); }));
    drainEvents();
    EXPECT_EQ(storedCount(WishlistItem::fetchRequest()), 0);
    EXPECT_TRUE(wishlist().isEmpty());
    EXPECT_FALSE(context().hasChanges());
    EXPECT_EQ(detail->wishlistButton()->text(), qtTrId("catalog.detail.addToWishlist"));
    EXPECT_TRUE(detail->errorLabel()->isVisible());

    execOnStore("DROP TRIGGER refuse");
    detail->wishlistButton()->click();
    ASSERT_TRUE(waitUntil([&] { return detail->isWished(); }));
    EXPECT_EQ(detail->wishlistButton()->text(), qtTrId("catalog.detail.removeFromWishlist"));
    EXPECT_FALSE(detail->errorLabel()->isVisible());

    execOnStore(R"(CREATE TRIGGER refuse BEFORE DELETE ON "WishlistItem" BEGIN SELECT RAISE(ABORT, 'disk full'); END)");
    detail->viewModel().toggleWishlist();
    ASSERT_TRUE(waitUntil([&] { return !detail->viewModel().error().isEmpty(); }));
    drainEvents();
    EXPECT_EQ(storedCount(WishlistItem::fetchRequest()), 1);
    EXPECT_FALSE(context().hasChanges());
    EXPECT_EQ(dismissed.count(), 0);
    EXPECT_EQ(detail->wishlistButton()->text(), qtTrId("catalog.detail.removeFromWishlist"));
    EXPECT_TRUE(detail->errorLabel()->text().contains(StoreError::causeText(StoreError::Cause::writeRefused)));
}

} // namespace
