/*
 * Tests the set detail view and its view model over the detail fixture's store: later tabs built
 * on first selection and kept, title fallbacks, favourite saving and its star, sync running once
 * at a time, keyboard focus through a refresh, the overview's counts and prices, and the growth
 * badge's text and colour. SetDetailSaveFailureTest reopens the container over a real file, so
 * triggers added through a separate connection can refuse writes. Its tests check that a refused
 * favourite stays pending and is stored by itself once the trigger goes, while a refused booklet
 * write is only logged and marks nothing unsaved.
 */
#include "DetailTestSupport.h"

#include "Models/CachedInstructionURL.h"
#include "Store/KeyPath.h"
#include "Store/PendingChanges.h"
#include "ViewModels/SetDetailViewModel.h"
#include "Views/Common/PlainLabel.h"
#include "Views/Common/PriceLabel.h"
#include "Views/Common/Symbols.h"
#include "Views/Common/ViewStyle.h"
#include "Views/Detail/HeroImageView.h"
#include "Views/Detail/InstructionsSection.h"
#include "Views/Detail/OverviewTab.h"
#include "Views/Detail/SetDetailView.h"

#include "QtPrinters.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolButton>

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

// Adds nothing to DetailFixture, which supplies makeView, copyOf, the store and the build counters
// read below.
class SetDetailViewTest : public DetailFixture
{
};

TEST_F(SetDetailViewTest, LaterTabsAreBuiltOnFirstSelectionAndKept)
{
    BrickSet *copy = copyOf(catalogSet(QStringLiteral("60246-1"), QStringLiteral("Police Station")));
    save();
    SetDetailView *view = makeView(copy);
    EXPECT_EQ(view->viewModel().selectedTab(), SetDetailViewModel::DetailTab::overview);
    EXPECT_EQ(view->tabs()->currentWidget(), view->overview());
    // While only the overview has been shown, neither later tab has been built.
    EXPECT_EQ(m_inventoryBuilds + m_partsBuilds, 0);
    EXPECT_FALSE(view->inventoryTab()->hasAppeared());

    view->tabs()->setCurrentIndex(1);
    EXPECT_EQ(view->viewModel().selectedTab(), SetDetailViewModel::DetailTab::inventory);
    ASSERT_TRUE(view->inventoryTab()->hasAppeared());
    // The inventory content here is a QLineEdit, so text typed into it shows whether the same
    // widget is kept across tab changes.
    auto *inventory = qobject_cast<QLineEdit *>(view->inventoryTab()->content());
    ASSERT_TRUE(inventory);
    inventory->setText(QStringLiteral("state of the tab"));
    EXPECT_EQ(m_partsBuilds, 0);

    // The switch back goes through the tab widget and the switch forward goes through the model,
    // so both directions of the link are exercised without a rebuild.
    view->tabs()->setCurrentIndex(0);
    view->viewModel().setSelectedTab(SetDetailViewModel::DetailTab::inventory);
    EXPECT_EQ(view->tabs()->currentIndex(), 1);
    EXPECT_EQ(view->inventoryTab()->content(), inventory);
    EXPECT_EQ(inventory->text(), QStringLiteral("state of the tab"));
    EXPECT_EQ(m_inventoryBuilds, 1);

    // Selecting parts from the model moves the tab widget to index 2 and builds the parts tab
    // once; switching away and back builds nothing more.
    view->viewModel().setSelectedTab(SetDetailViewModel::DetailTab::parts);
    EXPECT_EQ(view->tabs()->currentIndex(), 2);
    EXPECT_EQ(m_partsBuilds, 1);
    view->tabs()->setCurrentIndex(1);
    view->tabs()->setCurrentIndex(2);
    EXPECT_EQ(m_partsBuilds, 1);
    EXPECT_EQ(m_inventoryBuilds, 1);
    EXPECT_EQ(SetDetailViewModel::rawValue(SetDetailViewModel::DetailTab::parts), QStringLiteral("Parts"));
}

TEST_F(SetDetailViewTest, TheTitleIsTheNameOrTheNumberOrUnknown)
{
    // The name is cleared to nullopt, not left empty, so the title falls back to the full number
    // "10179-1", suffix included.
    CatalogSet *unnamed = catalogSet(QStringLiteral("10179-1"), QString());
    unnamed->setName(std::nullopt);
    BrickSet *withoutName = copyOf(unnamed);
    BrickSet *named = copyOf(catalogSet(QStringLiteral("6080-1"), QStringLiteral("King's Castle")));
    // A copy without a catalog set: "Unknown Set" for the title, an empty number, a dash for the
    // year and N/A for both prices.
    BrickSet *withoutSet = copyOf(nullptr);
    save();
    EXPECT_EQ(makeView(withoutName)->title(), QStringLiteral("10179-1"));
    EXPECT_EQ(makeView(named)->title(), QStringLiteral("King's Castle"));
    SetDetailView *unknown = makeView(withoutSet);
    EXPECT_EQ(unknown->title(), QStringLiteral("Unknown Set"));
    EXPECT_EQ(child<QLabel>(unknown->overview(), "setName")->text(), QStringLiteral("Unknown Set"));
    EXPECT_EQ(child<QLabel>(unknown->overview(), "setNumber")->text(), QString());
    EXPECT_EQ(child<QLabel>(unknown->overview(), "year")->text(), QStringLiteral("\u2014"));
    EXPECT_TRUE(child<QLabel>(unknown->overview(), "pieceCount")->text().contains(QStringLiteral("0")));
    EXPECT_EQ(child<QLabel>(unknown->overview(), "retailPrice")->text(), QStringLiteral("N/A"));
    EXPECT_EQ(child<QLabel>(unknown->overview(), "marketValue")->text(), QStringLiteral("N/A"));
    // An N/A market value must not take the green used for a known value (see the overview test).
    EXPECT_NE(
        child<QLabel>(unknown->overview(), "marketValue")->palette().color(QPalette::WindowText), ViewStyle::green())
        << "no value is no good news";
    // With no set there is no price guide group at all, not an empty one.
    EXPECT_FALSE(unknown->overview()->priceGuideGroup());
    EXPECT_FALSE(unknown->overview()->instructionsSection()->isVisible());
    EXPECT_EQ(unknown->overview()->hero()->status(), HeroImageView::Status::noImage);
    EXPECT_TRUE(child<QLabel>(unknown->overview(), "inventoryNone")->isVisible());
}

TEST_F(SetDetailViewTest, TheFavouriteToggleSavesEachTimeAndTheStarFollows)
{
    BrickSet *copy = copyOf(catalogSet(QStringLiteral("60246-1"), QStringLiteral("Police Station")));
    save();
    SetDetailView *view = makeView(copy);
    EXPECT_EQ(Symbols::symbolOf(view->favoriteButton()), QStringLiteral("star"));
    EXPECT_EQ(view->favoriteButton()->accessibleName(), qtTrId("accessibility.favorite.add"));

    view->favoriteButton()->click();
    ASSERT_TRUE(waitUntil([&] { return storedFavorite(copy->objectID()); }));
    drainEvents();
    EXPECT_FALSE(context().hasChanges());
    EXPECT_EQ(Symbols::symbolOf(view->favoriteButton()), QStringLiteral("star.fill"));
    EXPECT_EQ(view->favoriteButton()->accessibleName(), qtTrId("accessibility.favorite.remove"));

    view->favoriteButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !storedFavorite(copy->objectID()); }));
    drainEvents();
    EXPECT_EQ(Symbols::symbolOf(view->favoriteButton()), QStringLiteral("star"));
    EXPECT_FALSE(view->saveErrorLabel()->isVisible());
}

TEST_F(SetDetailViewTest, SyncRunsOnceAtATimeAndTellsAFailureUntilTheNextStart)
{
    // A copy without a set: nothing happens.
    BrickSet *orphan = copyOf(nullptr);
    BrickSet *unknown = copyOf(catalogSet(QStringLiteral("1234-1"), QStringLiteral("Not in the catalog")));
    BrickSet *known = copyOf(catalogSet(QStringLiteral("60246-1"), QStringLiteral("Police Station")));
    save();
    {
        // Scoped, so this model is destroyed before the others are made.
        SetDetailViewModel model(orphan->objectID(), *m_container, *m_sync, m_instructions);
        QSignalSpy syncing(&model, &SetDetailViewModel::isSyncingChanged);
        model.sync();
        EXPECT_FALSE(model.isSyncing());
        // For the orphan, sync() neither starts nor emits isSyncingChanged at all.
        EXPECT_EQ(syncing.count(), 0);
    }

    // A number the catalogue does not know: the service's text, no token.
    SetDetailViewModel failing(unknown->objectID(), *m_container, *m_sync, m_instructions);
    // The sync starts at once and ends in failure: its error names the number, and refreshToken
    // stays 0, since in this test it rises only after a successful sync.
    failing.sync();
    EXPECT_TRUE(failing.isSyncing());
    ASSERT_TRUE(waitUntil([&] { return !failing.isSyncing(); }));
    ASSERT_TRUE(failing.syncError().has_value());
    EXPECT_TRUE(failing.syncError()->contains(QStringLiteral("1234-1"))) << qPrintable(*failing.syncError());
    EXPECT_EQ(failing.refreshToken(), 0);

    // Two quick calls make one sync; without a price provider it still succeeds.
    SetDetailView *view = makeView(known);
    SetDetailViewModel &model = view->viewModel();
    QSignalSpy finished(&model, &SetDetailViewModel::syncFinished);
    // A click on Refresh and then a direct sync() while the first is running make one sync: one
    // syncFinished and a refreshToken of 1.
    view->overview()->refreshButton()->click();
    model.sync();
    EXPECT_TRUE(model.isSyncing());
    // Refresh stays disabled for as long as the sync runs, and is enabled again when it ends.
    EXPECT_FALSE(view->overview()->refreshButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !model.isSyncing(); }));
    drainEvents();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(model.refreshToken(), 1);
    EXPECT_FALSE(model.syncError().has_value());
    EXPECT_TRUE(view->overview()->refreshButton()->isEnabled());
    // No provider: the prices were not fetched, and the overview says why.
    ASSERT_TRUE(model.priceError().has_value());
    auto *told = view->overview()->findChild<QLabel *>(QStringLiteral("syncError"));
    EXPECT_TRUE(told->isVisible());
    EXPECT_EQ(told->text(), *model.priceError());
    // The catalog row reached the copy's set: the theme came from the catalogue.
    EXPECT_EQ(known->catalogSet()->themeName(), std::optional<QString>(QStringLiteral("Police")));
}

// Refresh pressed from the keyboard keeps the keyboard: it waits on the spinner while the prices are fetched,
// never on the next control, and is back on Refresh when it returns.
TEST_F(SetDetailViewTest, TheKeyboardWaitsOnARefreshAndComesBackToIt)
{
    BrickSet *known = copyOf(catalogSet(QStringLiteral("60246-1"), QStringLiteral("Police Station")));
    save();
    SetDetailView *view = makeView(known);
    SetDetailViewModel &model = view->viewModel();
    QPushButton *refresh = view->overview()->refreshButton();
    // TabFocusReason gives Refresh focus as the keyboard would.
    refresh->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(view->window()->focusWidget(), refresh);

    // Space presses Refresh; while prices are fetched, focus must sit on something inside the
    // price guide group that is not a button.
    QTest::keyClick(refresh, Qt::Key_Space);
    ASSERT_TRUE(model.isSyncing());
    QWidget *waiting = view->window()->focusWidget();
    ASSERT_TRUE(waiting);
    EXPECT_FALSE(qobject_cast<QAbstractButton *>(waiting)) << qPrintable(waiting->objectName());
    EXPECT_TRUE(view->overview()->findChild<QWidget *>(QStringLiteral("priceGuideGroup"))->isAncestorOf(waiting));

    ASSERT_TRUE(waitUntil([&] { return !model.isSyncing(); }));
    drainEvents();
    // Once the sync ends, focus is back on Refresh.
    EXPECT_EQ(view->window()->focusWidget(), refresh);
}

TEST_F(SetDetailViewTest, TheOverviewCountsCopiesAndShowsThePrices)
{
    // Year 2020 and 7541 pieces; the piece count is shown grouped, as "7,541 pieces".
    CatalogSet *set = catalogSet(QStringLiteral("10276-1"), QStringLiteral("Colosseum"), 2020, 7541);
    set->setThemeName(QStringLiteral("Creator Expert"));
    set->setRetailPrice(decimalOf("549.99"));
    set->setRetailPriceCurrency(QStringLiteral("USD"));
    // Three copies of the set: the shown one, one made with copyOf's second argument true, and one
    // disposed; the overview counts 1 in stock and 1 disposed.
    BrickSet *shown = copyOf(set);
    shown->setPricePaid(decimalOf("499"));
    shown->setPriceCurrency(QStringLiteral("EUR"));
    copyOf(set, true);
    copyOf(set)->setIsDisposed(true);
    // Only a "new" guide: the market value falls back to it.
    addGuide(context(), set,
        { "bricklink", "new", "sold", "612.5", nullptr, nullptr, 0, R"([{"period":"1 Year","percent":5.26}])" });
    save();
    SetDetailView *view = makeView(shown);
    OverviewTab *overview = view->overview();
    // The number label drops the suffix ("10276"), unlike the title's fallback, which keeps it.
    EXPECT_EQ(child<QLabel>(overview, "setNumber")->text(), QStringLiteral("10276"));
    EXPECT_EQ(child<QLabel>(overview, "pieceCount")->text(), QStringLiteral("7,541 pieces"));
    EXPECT_EQ(child<QLabel>(overview, "themeName")->text(), QStringLiteral("Creator Expert"));
    EXPECT_FALSE(child<QLabel>(overview, "inventoryNone")->isVisible());
    EXPECT_EQ(child<QLabel>(overview, "inStock")->text(), qtTrId("detail.overview.inventory.inStock.%lld").arg(1));
    EXPECT_TRUE(child<QLabel>(overview, "disposed")->isVisible());
    EXPECT_EQ(child<QLabel>(overview, "disposed")->text(), qtTrId("detail.overview.inventory.disposed.%lld").arg(1));
    // Each price is shown in its own currency with two decimals: retail in USD, the paid price in
    // EUR, and the market value of 612.5 as "$612.50", in green.
    EXPECT_EQ(child<QLabel>(overview, "retailPrice")->text(), QStringLiteral("$549.99"));
    EXPECT_EQ(child<QLabel>(overview, "marketValue")->text(), QStringLiteral("$612.50"));
    EXPECT_EQ(child<QLabel>(overview, "marketValue")->palette().color(QPalette::WindowText), ViewStyle::green());
    EXPECT_EQ(child<QLabel>(overview, "pricePaid")->text(), QStringLiteral("\u20ac499.00"));
    auto *badge = child<QWidget>(overview, "growthBadge");
    ASSERT_TRUE(badge);
    // 5.26 percent rounds to one decimal, giving "+5.3%".
    EXPECT_EQ(child<QLabel>(badge, "growthText")->text(), QStringLiteral("+5.3%"));
    EXPECT_FALSE(child<QGroupBox>(overview, "notesGroup")->isVisible()) << "no notes, no group";

    // Notes and the paid price follow the copy's edits; an empty text shows no group.
    shown->setNotes(QStringLiteral("Bought at the <b>store</b>"));
    drainEvents();
    EXPECT_TRUE(child<QGroupBox>(overview, "notesGroup")->isVisible());
    EXPECT_EQ(child<QLabel>(overview, "notes")->text(), QStringLiteral("Bought at the <b>store</b>"));
    EXPECT_TRUE(richTextLabels(view).isEmpty());
    // Clearing the notes to an empty text hides the notes group again.
    shown->setNotes(QString());
    drainEvents();
    EXPECT_FALSE(child<QGroupBox>(overview, "notesGroup")->isVisible());
}

struct BadgeCase
{
    // The growth percent as a decimal string, with the badge text and arrow symbol expected for
    // it.
    const char *percent;
    QString text;
    QString symbol;
};

TEST_F(SetDetailViewTest, TheGrowthBadgeIsGreenUpFromZeroAndRedDownBelow)
{
    // Zero counts as growth, giving "+0.0%" and an up arrow; -0.04 rounds to "-0.0%" yet keeps the
    // down arrow and red, so the sign of the value decides, not its rounded text.
    const BadgeCase cases[] = {
        { "5.26", QStringLiteral("+5.3%"), QStringLiteral("arrow.up.right") },
        { "0", QStringLiteral("+0.0%"), QStringLiteral("arrow.up.right") },
        { "-2", QStringLiteral("-2.0%"), QStringLiteral("arrow.down.right") },
        { "-0.04", QStringLiteral("-0.0%"), QStringLiteral("arrow.down.right") },
    };
    for (const BadgeCase &c : cases) {
        // The badge has no parent here, so unique_ptr deletes it at the end of each iteration.
        std::unique_ptr<QWidget> badge(OverviewTab::growthBadge(*decimalOf(c.percent)));
        auto *text = child<QLabel>(badge.get(), "growthText");
        ASSERT_TRUE(text);
        EXPECT_EQ(text->text(), c.text) << c.percent;
        EXPECT_EQ(Symbols::symbolOf(badge.get()), c.symbol) << c.percent;
        EXPECT_EQ(badge->accessibleName(), c.text);
        // The colour follows the arrow: green for up, red for down.
        const QColor expected = c.symbol == QStringLiteral("arrow.up.right") ? ViewStyle::green() : ViewStyle::red();
        EXPECT_EQ(text->palette().color(QPalette::WindowText), expected) << c.percent;
    }
}

// Saves refused by the store file: a trigger that RAISEs on the write.
class SetDetailSaveFailureTest : public SetDetailViewTest
{
protected:
    // The sync is dropped before the container and rebuilt by makeSync over the new one; the
    // container is reopened read-write on a file that execOnStore can reach.
    void SetUp() override
    {
        SetDetailViewTest::SetUp();
        m_sync.reset();
        m_container.reset();
        auto opened = Container::open(CollectionModel::model(), storePath(), Container::OpenMode::readWrite);
        ASSERT_TRUE(opened.has_value());
        m_container = std::move(*opened);
        makeSync();
    }

    void TearDown() override
    {
        // The container is reset after the base teardown, and before m_dir, a member destroyed
        // later, removes its file.
        SetDetailViewTest::TearDown();
        m_container.reset();
    }

    QString storePath() const { return QString::fromStdString(m_dir.file("Kestrova.sqlite").string()); }

    void execOnStore(const char *sql) { execOnStoreFile(storePath(), sql); }

    TempDir m_dir;
};

// A refused favourite stays pending: the star shows it marked "Unsaved changes" with the failure told, also
// after navigating away and back, while the view context and the store hold the stored state. Once the store
// takes writes again it is stored by itself, without another click, and the marks clear.
TEST_F(SetDetailSaveFailureTest, ARefusedFavouriteStaysPendingAndIsStoredOnceTheStoreRecovers)
{
    BrickSet *copy = copyOf(catalogSet(QStringLiteral("60246-1"), QStringLiteral("Police Station")));
    save();
    SetDetailView *view = makeView(copy);
    // The copy already exists, so a BEFORE UPDATE trigger refuses the favourite's write and
    // nothing else.
    execOnStore(R"(CREATE TRIGGER refuse BEFORE UPDATE ON "BrickSet" BEGIN SELECT RAISE(ABORT, 'refused'); END)");

    view->favoriteButton()->click();
    ASSERT_TRUE(waitUntil([&] { return view->saveErrorLabel()->isVisible(); }));
    EXPECT_FALSE(storedFavorite(copy->objectID()));
    // The star shows the pending value (filled) while the copy in the view context still holds the
    // stored value, false.
    EXPECT_FALSE(copy->isFavorite()) << "the view context holds the stored state";
    EXPECT_FALSE(context().hasChanges());
    EXPECT_EQ(Symbols::symbolOf(view->favoriteButton()), QStringLiteral("star.fill"));
    EXPECT_TRUE(view->findChild<QLabel *>(QStringLiteral("unsavedMark"))->isVisible());
    EXPECT_TRUE(view->saveErrorLabel()->text().contains(StoreError::causeText(StoreError::Cause::writeRefused)))
        << qPrintable(view->saveErrorLabel()->text());

    // Away and back: a new detail of the copy shows the pending flag, marked.
    SetDetailView *again = makeView(copy);
    EXPECT_EQ(Symbols::symbolOf(again->favoriteButton()), QStringLiteral("star.fill"));
    EXPECT_TRUE(again->findChild<QLabel *>(QStringLiteral("unsavedMark"))->isVisible());
    EXPECT_EQ(m_container->pendingChanges().pendingCount(), 1);

    // After the trigger is dropped there is no click: the waiting change is stored by itself, and
    // the error line and the unsaved mark clear.
    execOnStore("DROP TRIGGER refuse");
    ASSERT_TRUE(waitUntil([&] { return storedFavorite(copy->objectID()); }));
    ASSERT_TRUE(waitUntil([&] { return !again->saveErrorLabel()->isVisible(); }));
    ASSERT_TRUE(waitUntil([&] { return m_container->pendingChanges().pendingCount() == 0; }));
    EXPECT_FALSE(again->findChild<QLabel *>(QStringLiteral("unsavedMark"))->isVisible());
    EXPECT_EQ(Symbols::symbolOf(again->favoriteButton()), QStringLiteral("star.fill"));
    EXPECT_FALSE(context().hasChanges());
}

// The booklet list is written by the detail itself, not by the collector: when the store refuses it, the
// detail tells no "your change" failure and marks nothing unsaved; the write is dropped with a log line, and
// nothing is stored, so that a later showing asks again.
TEST_F(SetDetailSaveFailureTest, ARefusedBookletWriteIsNotToldAsTheCollectorsChange)
{
    // A local server answers the booklet look-up with a single booklet; the service is given the
    // server's host.
    InstructionsServer server;
    LegoInstructionsService instructions(server.host());
    server.answerWith(200, instructionsAnswer(bookletEntry(1, 1, "https://127.0.0.1:9/b1.pdf")));
    CatalogSet *set = catalogSet(QStringLiteral("10497-1"), QStringLiteral("Galaxy Explorer"), 2022);
    BrickSet *copy = copyOf(set);
    save();
    // The refused insert is the detail's own write of the booklet list; the copy itself is already
    // stored.
    execOnStore(
        R"(CREATE TRIGGER refuse BEFORE INSERT ON "CachedInstructionURL" BEGIN SELECT RAISE(ABORT, 'refused'); END)");
    // Collects log lines from here on, so the dropped write can be counted.
    LogLines log;
    SetDetailView *view = makeView(copy, &instructions);
    SetDetailViewModel &model = view->viewModel();
    // One request is made, and the look-up has ended.
    ASSERT_TRUE(waitUntil([&] { return server.requests() == 1 && !model.isLoadingInstructions(); }));
    ASSERT_TRUE(waitUntil([&] { return m_container->pendingChanges().isSettled(); }));
    drainEvents();
    // Exactly one log line names the set's booklets.
    EXPECT_EQ(log.count(QStringLiteral("the booklets of 10497-1")), 1);
    EXPECT_TRUE(model.saveError().isEmpty()) << qPrintable(model.saveError());
    EXPECT_FALSE(view->saveErrorLabel()->isVisible());
    EXPECT_FALSE(view->findChild<QLabel *>(QStringLiteral("unsavedMark"))->isVisible());
    EXPECT_EQ(m_container->pendingChanges().pendingCount(), 0) << "nothing for the quit prompt to count";
    EXPECT_TRUE(set->cachedInstructions().isEmpty());
    // refreshToken stays 0 and the set has no cached instructions, since the refused write stored
    // nothing.
    EXPECT_EQ(model.refreshToken(), 0);
    EXPECT_FALSE(context().hasChanges());

    execOnStore("DROP TRIGGER refuse");
    // Hiding and showing the section makes it appear again, which asks again: a second request,
    // one available booklet, and refreshToken 1.
    view->overview()->instructionsSection()->hide();
    view->overview()->instructionsSection()->show();
    ASSERT_TRUE(waitUntil([&] { return model.refreshToken() == 1; }));
    EXPECT_EQ(server.requests(), 2);
    EXPECT_EQ(set->availableInstructions().size(), 1);
}

} // namespace
