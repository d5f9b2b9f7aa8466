// The lines that come and go in the details of the main window (the set detail's failed save, the copy
// editor's failed save, the inventory tab's failed add of a copy, the hint under a price field, "Adding set…"
// and an action's failure under the catalog detail's buttons) keep their room: no control below them moves as
// they come and go, so that a click aimed at one lands on it. The set detail with its failed-save line under
// another program's lock is saved as set-detail-save-error.png in the build folder's screenshots.

#include "Views/ViewTestSupport.h"

#include "Store/PendingChanges.h"
#include "ViewModels/CatalogSetDetailViewModel.h"
#include "Views/Common/DateField.h"
#include "Views/Common/PlainLabel.h"
#include "Views/Detail/CatalogSetDetailView.h"
#include "Views/Detail/InstructionsSection.h"
#include "Views/Detail/Inventory/InventoryEditor.h"
#include "Views/Detail/Inventory/InventoryTab.h"
#include "Views/Detail/SetDetailView.h"
#include "Views/Main/ContentView.h"
#include "Views/Main/WindowSelection.h"

#include "QtPrinters.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <functional>
#include <optional>

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

// A main window over a store file, which another program's connection can lock and a trigger can refuse.
class LinesKeepTheirRoomTest : public ViewFixture
{
protected:
    // The store is moved onto a file in m_storeFolder, a path that lock() and execOnStore() also
    // reach through connections of their own.
    void SetUp() override
    {
        ViewFixture::SetUp();
        useStoreFile(storePath());
    }

    void TearDown() override
    {
        // The other program's lock goes first, so the fixture's teardown never runs while the
        // store file is still write-locked.
        m_lock.reset();
        ViewFixture::TearDown();
        m_container.reset(); // before the folder of its file goes
    }

    // The path is rebuilt from the temp folder on each call, so every user of it (the store, the
    // lock, the raw SQL) names the same file.
    QString storePath() const { return QString::fromStdString(m_storeFolder.file("Kestrova.sqlite").string()); }

    // Runs SQL on the store file by path, outside the window's container; this is how the cases
    // add and drop the triggers that refuse writes.
    void execOnStore(const char *sql) { execOnStoreFile(storePath(), sql); }

    // The detail of the one saved copy of a set in the window, on its inventory tab with the copy's editor shown.
    InventoryEditor *showCopy(
        MainWindow &window, const QString &number, const QString &name, KestrovaCore::AcquisitionType acquisition)
    {
        // The copy is saved before it is selected, so the detail opens on a stored copy and not on
        // a pending insert.
        BrickSet *copy = copyOf(catalogSet(number, name));
        copy->setAcquisitionTypeValue(acquisition);
        save();
        ContentView &view = *window.contentView();
        // Selecting the copy by its objectID makes the content view build the set detail;
        // drainEvents lets that happen before setDetail() is read.
        view.selection().ownedCopy().setObjectID(copy->objectID());
        drainEvents();
        SetDetailView *detail = view.setDetail();
        EXPECT_TRUE(detail);
        if (!detail)
            return nullptr;
        // Index 1 is the inventory tab, as SetDetailViewTest's tab order shows (overview 0,
        // inventory 1, parts 2).
        detail->tabs()->setCurrentIndex(1);
        // The inventory tab's content is built only on first selection, so it can only be read
        // after the tab switch above.
        auto *tab = qobject_cast<InventoryTab *>(detail->inventoryTab()->content());
        EXPECT_TRUE(tab);
        // The editor appears later than the tab, so this polls; a null return makes the case's
        // ASSERT_TRUE(line) fail instead of crashing.
        if (!tab || !waitUntil([&] { return tab->isEditorShown(); }))
            return nullptr;
        drainEvents();
        return tab->editor();
    }

    // The catalog detail of a set in the window, once its booklet look-up (to a closed port) has ended and its
    // booklet section has its size.
    CatalogSetDetailView *showCatalogSet(MainWindow &window, const QString &number)
    {
        // value_or with an empty result keeps the test running after a failed look-up, so it
        // reports the failure rather than dereferencing an empty optional.
        const auto set = RebrickableCatalog::shared()->lookupSet(number);
        EXPECT_TRUE(set.has_value());
        ContentView &view = *window.contentView();
        view.selection().setCatalogSet(set.value_or(RebrickableCatalog::CatalogSetResult {}));
        drainEvents();
        CatalogSetDetailView *detail = view.catalogSetDetail();
        // The booklet section changes size when its look-up ends, so measuring the controls before
        // that would record places that move for a reason other than the line.
        EXPECT_TRUE(detail && waitUntil([&] { return !detail->viewModel().isLoadingInstructions(); }));
        drainEvents();
        return detail;
    }

    // Another program holds the store's write lock from now until release().
    void lock() { m_lock.emplace(storePath()); }
    // The lock goes, and what waited for it is stored.
    void release()
    {
        // Dropping the lock alone does not store anything; storeAll() sends the changes that
        // waited for it right away.
        m_lock.reset();
        m_container->pendingChanges().storeAll();
    }

    // Global coordinates catch a move of any ancestor, not only a move inside the control's own
    // parent.
    static QRect globalGeometry(const QWidget *widget) { return QRect(widget->mapToGlobal(QPoint()), widget->size()); }

    TempDir m_storeFolder;
    // Empty means no lock is held; lock() fills it and release() or TearDown empties it.
    std::optional<HeldWriteLock> m_lock;
};

// One line of a view: what brings it and takes it, and the controls below it that must stay in place.
struct LineCase
{
    // Shown by SCOPED_TRACE, so a failure names the case it happened in.
    const char *name;
    // Shows the line's view in the window; returns the line and sets `controls`.
    std::function<QWidget *(MainWindow &, QList<QPointer<QWidget>> &controls)> open;
    // bring makes the line appear and asserts that it is visible; take makes it go and asserts
    // that it is hidden, each under the case's own cause.
    std::function<void(QWidget *line)> bring;
    std::function<void(QWidget *line)> take;
};

// Each case opens a fresh window, records where its controls stand while the line is hidden, then
// checks that they have not moved once the line is shown and again once it is gone.
TEST_F(LinesKeepTheirRoomTest, NoControlBelowALineMovesAsItComesAndGoes)
{
    using KestrovaCore::AcquisitionType;
    // QPointers shared by every case's lambdas: open fills them, bring and take read them, and
    // they turn null if their widget is destroyed with an earlier window.
    QPointer<SetDetailView> detail;
    QPointer<InventoryEditor> editor;
    QPointer<CatalogSetDetailView> catalogDetail;
    // Both wait rather than check once, because a line may change only after a queued store or a
    // look-up has ended.
    const auto visible = [](QWidget *line) { return waitUntil([line] { return line->isVisible(); }); };
    const auto hidden = [](QWidget *line) { return waitUntil([line] { return !line->isVisible(); }); };

    const LineCase cases[] = {
        { "the set detail's failed save, above the tabs",
            [&](MainWindow &window, QList<QPointer<QWidget>> &controls) -> QWidget * {
                editor
                    = showCopy(window, QStringLiteral("10294-1"), QStringLiteral("Titanic"), AcquisitionType::unknown);
                detail = window.contentView()->setDetail();
                if (!editor || !detail)
                    return nullptr;
                controls = { detail->favoriteButton(), detail->tabs()->tabBar(), editor->overallConditionBox(),
                    editor->completenessBox() };
                return detail->saveErrorLabel();
            },
            [&](QWidget *line) {
                // Under the lock the favourite's save is refused, so the failed-save line and the
                // unsaved mark appear; the screenshot is taken in that state.
                lock();
                QTest::mouseClick(detail->favoriteButton(), Qt::LeftButton);
                ASSERT_TRUE(visible(line));
                EXPECT_TRUE(detail->findChild<QWidget *>(QStringLiteral("unsavedMark"))->isVisible());
                saveScreenshot(detail->window(), QStringLiteral("set-detail-save-error"));
            },
            [&](QWidget *line) {
                // release() stores the pending favourite, which hides the line and leaves the
                // model marked favourite.
                release();
                ASSERT_TRUE(hidden(line));
                EXPECT_TRUE(detail->viewModel().isFavorite());
            } },
        { "the copy editor's failed save, above the fields",
            [&](MainWindow &window, QList<QPointer<QWidget>> &controls) -> QWidget * {
                editor = showCopy(
                    window, QStringLiteral("10497-1"), QStringLiteral("Galaxy Explorer"), AcquisitionType::unknown);
                if (!editor)
                    return nullptr;
                controls = { editor->acquisitionTypeBox(), editor->completenessBox(), editor->trashButton() };
                return editor->errorLabel();
            },
            [&](QWidget *line) {
                // Taking the lock before the change means the save that the completeness change
                // starts is refused.
                lock();
                QComboBox *completeness = editor->completenessBox();
                // The combo box's entries carry data values, so the "complete" entry is found by
                // its data, not by its index.
                completeness->setCurrentIndex(completeness->findData(QStringLiteral("complete")));
                ASSERT_TRUE(visible(line));
            },
            [&](QWidget *line) {
                release();
                ASSERT_TRUE(hidden(line));
            } },
        { "the inventory tab's failed add of a copy, under its header",
            [&](MainWindow &window, QList<QPointer<QWidget>> &controls) -> QWidget * {
                editor = showCopy(
                    window, QStringLiteral("10283-1"), QStringLiteral("Space Shuttle"), AcquisitionType::unknown);
                detail = window.contentView()->setDetail();
                auto *tab = detail ? qobject_cast<InventoryTab *>(detail->inventoryTab()->content()) : nullptr;
                if (!editor || !tab)
                    return nullptr;
                controls = { tab->listView(), tab->checklistButton(), editor->overallConditionBox() };
                return tab->errorLabel();
            },
            [&](QWidget *line) {
                // A BEFORE INSERT trigger on BrickSet makes the tab's insert of a new copy fail,
                // which brings the tab's error line.
                execOnStore(
                    R"(CREATE TRIGGER refuseCopy BEFORE INSERT ON "BrickSet" BEGIN SELECT RAISE(ABORT, 'refused'); END)");
                auto *tab = qobject_cast<InventoryTab *>(detail->inventoryTab()->content());
                QTest::mouseClick(tab->addButton(), Qt::LeftButton);
                ASSERT_TRUE(visible(line));
            },
            [&](QWidget *line) {
                // With the trigger gone, a second click on add succeeds and clears the line; this
                // leaves a second copy of the set in the store.
                execOnStore("DROP TRIGGER refuseCopy");
                auto *tab = qobject_cast<InventoryTab *>(detail->inventoryTab()->content());
                QTest::mouseClick(tab->addButton(), Qt::LeftButton);
                ASSERT_TRUE(hidden(line));
            } },
        { "the hint under the price paid",
            [&](MainWindow &window, QList<QPointer<QWidget>> &controls) -> QWidget * {
                editor = showCopy(
                    window, QStringLiteral("21318-1"), QStringLiteral("Tree House"), AcquisitionType::purchased);
                if (!editor)
                    return nullptr;
                controls = { editor->acquisitionDateField(), editor->sourceField(), editor->overallConditionBox() };
                return editor->pricePaidHintLabel();
            },
            [&](QWidget *line) {
                // "12a" is not a valid price, so the hint appears; one Backspace leaves "12",
                // which is valid, so the hint goes.
                QTest::keyClicks(editor->pricePaidField(), QStringLiteral("12a"));
                ASSERT_TRUE(visible(line));
            },
            [&](QWidget *line) {
                QTest::keyClick(editor->pricePaidField(), Qt::Key_Backspace);
                ASSERT_TRUE(hidden(line));
            } },
        { "\"Adding set…\", then the add's failure, under the catalog detail's buttons",
            [&](MainWindow &window, QList<QPointer<QWidget>> &controls) -> QWidget * {
                catalogDetail = showCatalogSet(window, QStringLiteral("60246-1"));
                if (!catalogDetail)
                    return nullptr;
                controls = { catalogDetail->instructionsSection(), catalogDetail->instructionsSection()->pageLink() };
                return catalogDetail->findChild<QWidget *>(QStringLiteral("addingSet"));
            },
            [&](QWidget *line) {
                // The refused insert makes the add fail after it has started, so "Adding set…"
                // shows while the add runs and then gives way to the failure.
                execOnStore(
                    R"(CREATE TRIGGER refuse BEFORE INSERT ON "BrickSet" BEGIN SELECT RAISE(ABORT, 'refused'); END)");
                QTest::mouseClick(catalogDetail->addButton(), Qt::LeftButton);
                ASSERT_TRUE(visible(line));
            },
            [&](QWidget *line) {
                // take does nothing of its own: the "Adding set…" line goes by itself when the add
                // ends, and the error label must stand in its place without moving the controls
                // below.
                ASSERT_TRUE(hidden(line));
                EXPECT_TRUE(catalogDetail->errorLabel()->isVisible()) << "the failure takes its place";
                EXPECT_FALSE(catalogDetail->isOwned());
            } },
        { "a failed wishlist change under the catalog detail's buttons",
            [&](MainWindow &window, QList<QPointer<QWidget>> &controls) -> QWidget * {
                catalogDetail = showCatalogSet(window, QStringLiteral("60215-1"));
                if (!catalogDetail)
                    return nullptr;
                controls = { catalogDetail->instructionsSection(), catalogDetail->instructionsSection()->pageLink() };
                return catalogDetail->errorLabel();
            },
            [&](QWidget *line) {
                // The trigger refuses the WishlistItem insert, so the wishlist button's change
                // fails and brings the catalog detail's error line.
                execOnStore(
                    R"(CREATE TRIGGER refuseWish BEFORE INSERT ON "WishlistItem" BEGIN SELECT RAISE(ABORT, 'refused'); END)");
                QTest::mouseClick(catalogDetail->wishlistButton(), Qt::LeftButton);
                ASSERT_TRUE(visible(line));
            },
            [&](QWidget *line) {
                // With the trigger dropped, a second click succeeds, clears the error line, and
                // the set ends up wished.
                execOnStore("DROP TRIGGER refuseWish");
                QTest::mouseClick(catalogDetail->wishlistButton(), Qt::LeftButton);
                ASSERT_TRUE(hidden(line));
                EXPECT_TRUE(waitUntil([&] { return catalogDetail->isWished(); }));
            } },
    };
    for (const LineCase &c : cases) {
        SCOPED_TRACE(c.name);
        MainWindow *window = makeWindow();
        QList<QPointer<QWidget>> controls;
        // Held as a QPointer so that the asserts below fail cleanly if the line is destroyed.
        const QPointer<QWidget> line = c.open(*window, controls);
        ASSERT_TRUE(line);
        ASSERT_FALSE(controls.isEmpty());
        // The line must start hidden, so that bring is a real appearance and the places recorded
        // below are the ones without it.
        ASSERT_FALSE(line->isVisible());
        // Recorded before bring, in the same order as controls, so places[i] belongs to
        // controls[i].
        QList<QRect> places;
        for (const QWidget *control : controls)
            places.append(globalGeometry(control));
        // Events are drained first so the layout settles; a failing ASSERT here leaves only the
        // lambda, so the case goes on to its next step.
        const auto stayed = [&](const char *when) {
            drainEvents();
            for (int i = 0; i < controls.size(); ++i) {
                ASSERT_TRUE(controls[i]) << when;
                EXPECT_EQ(globalGeometry(controls[i]), places[i])
                    << when << ": " << qPrintable(controls[i]->objectName()) << " "
                    << controls[i]->metaObject()->className();
            }
        };

        c.bring(line);
        stayed("with the line shown");
        c.take(line);
        stayed("after the line went");
        // No write may still be waiting when the window goes, or it would be stored, or refused,
        // during the next case.
        ASSERT_TRUE(waitUntil([&] { return m_container->pendingChanges().pendingCount() == 0; }));
        // This case's window is dropped before the next case makes its own.
        m_windows.clear();
        drainEvents();
    }
}

} // namespace
