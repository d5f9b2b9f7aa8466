#include "Views/SettingsWindowSupport.h"
#include "Views/ViewTestSupport.h"

#include "Views/Detail/DetailTestSupport.h"

#include "Store/PendingChanges.h"
#include "ViewModels/ChecklistFixture.h"
#include "ViewModels/PartsChecklistViewModel.h"
#include "ViewModels/SetListViewModel.h"
#include "ViewModels/SetTableModel.h"
#include "ViewModels/SidebarViewModel.h"
#include "Views/Checklist/PartsChecklistWindow.h"
#include "Views/Common/CachedAsyncImage.h"
#include "Views/Common/SpinnerView.h"
#include "Views/Detail/SetDetailView.h"
#include "Views/Main/ContentView.h"
#include "Views/Main/WindowSelection.h"
#include "Views/SetList/SetGridView.h"
#include "Views/SetList/SetListView.h"
#include "Views/SetList/TileImageCache.h"
#include "Views/Settings/SettingsWindow.h"
#include "Views/Sidebar/SidebarView.h"
#include "Views/Trash/TrashListView.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

#include <functional>

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

using Kind = SidebarItem::Kind;

// More Tab stops than any window has: a walk that does not come back to its first stop by then is lost.
constexpr int kMostStops = 150;

QString describe(const QWidget *widget)
{
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        text += QLatin1Char('#') + widget->objectName();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        text += QLatin1String(" \"") + button->text() + QLatin1Char('"');
    if (!widget->accessibleName().isEmpty())
        text += QLatin1String(" (") + widget->accessibleName() + QLatin1Char(')');
    if (const QWidget *parent = widget->parentWidget())
        text += QLatin1String(" in ") + QString::fromLatin1(parent->metaObject()->className());
    return text;
}

// Nothing below the window still changes its picture by itself: no spinner turns and no picture loads.
bool settled(QWidget *window)
{
    for (const SpinnerView *spinner : window->findChildren<SpinnerView *>())
        if (spinner->isVisible())
            return false;
    for (const CachedAsyncImage *image : window->findChildren<CachedAsyncImage *>())
        if (image->isVisible() && image->isLoading())
            return false;
    for (const TileImageCache *tiles : window->findChildren<TileImageCache *>())
        if (tiles->isLoading())
            return false;
    return true;
}

// A button that Tab rightly passes by, and why.
bool reachedOtherwise(const QAbstractButton *button, const QSet<const QWidget *> &reached)
{
    // The clear button of a line edit is part of the field, which Tab reaches.
    if (qobject_cast<const QLineEdit *>(button->parentWidget()))
        return reached.contains(button->parentWidget());
    // The scroll arrows of a tab bar: the bar is the stop, its arrow keys move between the tabs.
    if (qobject_cast<const QTabBar *>(button->parentWidget()))
        return reached.contains(button->parentWidget());
    // Of an exclusive group only the checked button is a Tab stop; the arrow keys move within the group.
    if (const QButtonGroup *group = button->group(); group && group->exclusive()) {
        for (const QAbstractButton *member : group->buttons())
            if (reached.contains(member))
                return true;
    }
    return false;
}

// Presses Tab from `start` (a stop of its window) round the window's whole focus chain, back to the first
// stop. Each stop is grabbed with the focus and again at once with the focus taken away (so that nothing
// else, such as a scroll position, has changed), then given the focus back: the pictures must differ. Then
// every button the window shows must have been a stop.
void expectEveryStopShowsFocus(QWidget *start)
{
    QWidget *window = start->window();
    window->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == window; }));
    ASSERT_TRUE(waitUntil([&] { return settled(window); }));
    start->setFocus(Qt::OtherFocusReason);
    // From the first Tab on, the window shows where the keyboard focus is.
    QTest::keyClick(start, Qt::Key_Tab);
    drainEvents();
    QPointer<QWidget> first = QApplication::focusWidget();
    ASSERT_TRUE(first);
    ASSERT_EQ(first->window(), window);
    QSet<const QWidget *> reached;
    QWidget *current = first;
    int stops = 0;
    for (; stops < kMostStops; ++stops) {
        reached.insert(current);
        const QImage focused = current->grab().toImage();
        current->clearFocus();
        drainEvents();
        EXPECT_NE(current->grab().toImage(), focused)
            << describe(current).toStdString() << " looks the same with the focus as without";
        current->setFocus(Qt::TabFocusReason);
        drainEvents();
        QTest::keyClick(current, Qt::Key_Tab);
        drainEvents();
        QWidget *next = QApplication::focusWidget();
        ASSERT_TRUE(next) << "Tab on " << describe(current).toStdString() << " left the window without focus";
        ASSERT_NE(next, current) << "Tab stays in " << describe(current).toStdString();
        if (next == first)
            break;
        current = next;
    }
    ASSERT_LT(stops, kMostStops) << "Tab never came back to " << describe(first).toStdString();

    for (const QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (button->isVisible() && button->isEnabled() && !reached.contains(button)) {
            EXPECT_TRUE(reachedOtherwise(button, reached))
                << describe(button).toStdString() << " is never reached by Tab";
        }
    }
}

// A push button of a state, found again in the state made afresh: its description and which of the buttons so
// described it is, in the order the window holds them.
struct ButtonName
{
    QString description;
    int occurrence = 0;
};

// The push buttons a collector can press in the window: shown and enabled.
QList<QPushButton *> pressableButtons(QWidget *window)
{
    QList<QPushButton *> found;
    for (QPushButton *button : window->findChildren<QPushButton *>())
        if (button->isVisible() && button->isEnabled())
            found.append(button);
    return found;
}

QList<ButtonName> namesOf(const QList<QPushButton *> &buttons)
{
    QList<ButtonName> names;
    QHash<QString, int> seen;
    for (const QPushButton *button : buttons) {
        const QString description = describe(button);
        names.append({ description, seen[description]++ });
    }
    return names;
}

QPushButton *findButton(QWidget *window, const ButtonName &name)
{
    int occurrence = 0;
    for (QPushButton *button : pressableButtons(window))
        if (describe(button) == name.description && occurrence++ == name.occurrence)
            return button;
    return nullptr;
}

// Closes what a press opened over or beside `window`: a menu, a dialog, another window.
void closeOpenedWindows(QWidget *window)
{
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top != window && top->isVisible() && top->window() == top)
            top->close();
    drainEvents();
}

// What a state of a window shows, made afresh for each press: a widget of the window.
using MakeState = std::function<QWidget *()>;
// Until what a press started has ended.
using Settled = std::function<bool()>;

// Makes the state once to learn its push buttons, then for each, in the state made afresh, gives it the keyboard
// and presses Space. Once what the press started has ended, the keyboard must be where the collector can go on:
// on the button itself, in a window or menu that the press opened, or on a control that is no button (a list the
// detail was opened from, the place where the keyboard waits). Never on the sidebar, and never on another button,
// where the next Space would act, unless `takesPlaceOf` names it as the one that takes the pressed button's place.
void expectEveryPressKeepsTheKeyboard(
    const MakeState &makeState, const Settled &settledDown, const QHash<QString, QString> &takesPlaceOf = {})
{
    // The state's window, active and settled.
    const auto open = [&]() -> QWidget * {
        QWidget *start = makeState();
        if (!start)
            return nullptr;
        QWidget *window = start->window();
        window->activateWindow();
        const bool ready = waitUntil([&] { return QApplication::activeWindow() == window; })
            && waitUntil([&] { return settled(window) && settledDown(); });
        return ready ? window : nullptr;
    };
    QList<ButtonName> names;
    {
        QWidget *window = open();
        ASSERT_TRUE(window);
        names = namesOf(pressableButtons(window));
    }
    for (const ButtonName &name : names) {
        SCOPED_TRACE(name.description.toStdString());
        QWidget *window = open();
        ASSERT_TRUE(window);
        QPointer<QPushButton> button = findButton(window, name);
        ASSERT_TRUE(button) << "not shown again";
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(button->hasFocus());
        QTest::keyClick(button, Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return settledDown() && (!window->isVisible() || settled(window)); }));
        drainEvents();
        const QWidget *elsewhere = QApplication::activePopupWidget();
        if (!elsewhere && QApplication::activeWindow() != window)
            elsewhere = QApplication::activeWindow();
        if (!elsewhere && window->isVisible()) {
            QWidget *focused = window->focusWidget();
            ASSERT_TRUE(focused) << "the keyboard is nowhere";
            EXPECT_TRUE(focused->isVisible() && focused->isEnabled()) << describe(focused).toStdString();
            const auto *sidebar = window->findChild<SidebarView *>();
            EXPECT_FALSE(sidebar && sidebar->isAncestorOf(focused)) << "the keyboard went to the sidebar";
            if (focused != button && qobject_cast<QAbstractButton *>(focused)) {
                EXPECT_EQ(takesPlaceOf.value(name.description), describe(focused))
                    << "the keyboard went to " << describe(focused).toStdString();
            }
        }
        closeOpenedWindows(window);
    }
}

class KeyboardFocusTest : public ViewFixture
{
protected:
    static QWidget *sidebarList(MainWindow *window)
    {
        return window->contentView()->sidebarView()->findChild<QTreeView *>();
    }

    void TearDown() override
    {
        m_checklist.reset();
        ViewFixture::TearDown();
    }

    // From an empty store and the first settings again, with no window open.
    void restart()
    {
        m_checklist.reset();
        m_windows.clear();
        drainEvents();
        m_sync.reset();
        m_container = openMemoryStore();
        makeSync();
        clearAllSettings();
        Settings::shared().setValue(QStringLiteral("images.bricklinkHost"), QStringLiteral("127.0.0.1:9"));
    }

    // Nothing that a press started still runs: no change waits for the store and no catalog is built.
    Settled nothingRuns()
    {
        return [this] {
            return m_container->pendingChanges().pendingCount() == 0 && !m_catalogDatabase.state().isWorking()
                && !m_catalogDatabase.isUpdateRunning();
        };
    }

    // The add button of a catalog set's detail gives its place to View in Collection.
    static QHash<QString, QString> takesPlaceOf()
    {
        return { { QStringLiteral("QPushButton \"%1\" in QWidget").arg(qtTrId("catalog.detail.addToCollection")),
            QStringLiteral("QPushButton \"%1\" in QWidget").arg(qtTrId("catalog.detail.viewInCollection")) } };
    }

    MainWindow *openWindow()
    {
        MainWindow *window = makeWindow();
        window->resize(1400, 900);
        drainEvents();
        return window;
    }

    CatalogSet *setWithPicture(const QString &number, const QString &name)
    {
        CatalogSet *set = catalogSet(number, name);
        set->setImageURL(QStringLiteral("https://127.0.0.1:9/sets/") + number + QStringLiteral(".jpg"));
        return set;
    }

    void wish(const QString &number)
    {
        auto *item = context().insert<WishlistItem>();
        item->setSetNumber(number);
        item->setDateAdded(QDateTime::currentDateTimeUtc());
    }

    // The detail of an owned copy on one of its tabs, beside the grid of the collection.
    MainWindow *ownedSetsDetail(int tab)
    {
        restart();
        BrickSet *copy = copyOf(setWithPicture(QStringLiteral("60246-1"), QStringLiteral("Police Station")));
        copyOf(setWithPicture(QStringLiteral("10497-1"), QStringLiteral("Galaxy Explorer")));
        save();
        MainWindow *window = openWindow();
        ContentView &view = *window->contentView();
        view.selection().ownedCopy().setObject(copy);
        EXPECT_TRUE(view.setDetail());
        if (view.setDetail())
            view.setDetail()->tabs()->setCurrentIndex(tab);
        drainEvents();
        return window;
    }

    // The detail of the catalog's first set beside the catalog's grid.
    MainWindow *catalogSetsDetail()
    {
        restart();
        MainWindow *window = openWindow();
        ContentView &view = *window->contentView();
        view.sidebarViewModel().setSelectedItem(SidebarItem(Kind::catalogAll));
        EXPECT_TRUE(waitUntil([&] { return !view.listViewModel().catalogResults().empty(); }));
        if (!view.listViewModel().catalogResults().empty())
            view.selection().setCatalogSet(view.listViewModel().catalogResults().front());
        drainEvents();
        return window;
    }

    // The trash with a copy selected: its picture, Restore and Delete Permanently.
    MainWindow *trashWithACopySelected()
    {
        restart();
        BrickSet *trashed = copyOf(setWithPicture(QStringLiteral("6080-1"), QStringLiteral("King's Castle")), true);
        trashed->setTrashedDate(QDateTime::currentDateTimeUtc().addDays(-1));
        save();
        MainWindow *window = openWindow();
        ContentView &view = *window->contentView();
        view.sidebarViewModel().setSelectedItem(SidebarItem(Kind::trash));
        drainEvents();
        QListView *list = view.trashList()->list();
        click(list, list->model()->index(0, 0));
        drainEvents();
        EXPECT_TRUE(view.trashDetail());
        return window;
    }

    // The smart list `kind` of a collection of one copy and one wished-for set.
    MainWindow *collectionWithAWish(Kind kind)
    {
        restart();
        copyOf(setWithPicture(QStringLiteral("60246-1"), QStringLiteral("Police Station")));
        wish(QStringLiteral("42115-1"));
        save();
        MainWindow *window = openWindow();
        window->contentView()->sidebarViewModel().setSelectedItem(SidebarItem(kind));
        drainEvents();
        return window;
    }

    // The lists in the list presentation, a row selected: the collection's (kind allSets), the catalog's or the
    // wishlist's table.
    MainWindow *setTable(Kind kind)
    {
        restart();
        Settings::shared().setValue(SettingKeys::collectionIsGridView.name, false);
        BrickSet *copy = copyOf(setWithPicture(QStringLiteral("60246-1"), QStringLiteral("Police Station")));
        copyOf(setWithPicture(QStringLiteral("10497-1"), QStringLiteral("Galaxy Explorer")));
        wish(QStringLiteral("42115-1"));
        save();
        MainWindow *window = openWindow();
        ContentView &view = *window->contentView();
        view.selection().ownedCopy().setObject(copy);
        drainEvents();
        if (kind == Kind::allSets)
            return window;
        view.sidebarViewModel().setSelectedItem(SidebarItem(kind));
        drainEvents();
        if (kind == Kind::catalogAll) {
            EXPECT_TRUE(waitUntil([&] { return !view.listViewModel().catalogResults().empty(); }));
            if (!view.listViewModel().catalogResults().empty())
                view.selection().setCatalogSet(view.listViewModel().catalogResults().front());
            drainEvents();
        }
        return window;
    }

    // The parts checklist of a copy, its lines listed.
    PartsChecklistWindow *checklistWindow()
    {
        restart();
        m_catalog.reset();
        m_catalog = std::make_unique<SharedCatalog>(kChecklistCatalogRows);
        BrickSet *copy = makeCopy(context(), QStringLiteral("1000-1"));
        auto checklist = std::make_unique<PartsChecklistViewModel>(*copy, *m_container, testEnvironment());
        m_checklist = std::make_unique<PartsChecklistWindow>(
            copy->objectID().uriRepresentation(), std::move(checklist), m_imageCache);
        m_checklist->resize(PartsChecklistWindow::defaultSize);
        m_checklist->show();
        EXPECT_TRUE(waitUntil([&] { return !m_checklist->viewModel()->isLoading(); }));
        drainEvents();
        return m_checklist.get();
    }

    std::unique_ptr<PartsChecklistWindow> m_checklist;
    // Links and folders that a press opens are only recorded.
    RecordedLinks m_links;
};

TEST_F(KeyboardFocusTest, TheOwnedSetsDetailOnEachTab)
{
    MainWindow *window = ownedSetsDetail(0);
    ContentView &view = *window->contentView();
    ASSERT_TRUE(view.setDetail());
    const ObjectID copy = *view.selection().ownedCopy().objectID();
    QTabWidget *tabs = view.setDetail()->tabs();
    for (int tab = 0; tab < tabs->count(); ++tab) {
        SCOPED_TRACE(tabs->tabText(tab).toStdString());
        tabs->setCurrentIndex(tab);
        drainEvents();
        expectEveryStopShowsFocus(sidebarList(window));
    }
    // Tabbed into, the grid shows its focus on the selected copy's tile and selects nothing else.
    SetGridView *grid = view.setListView()->ownedGrid();
    grid->setFocus(Qt::TabFocusReason);
    drainEvents();
    EXPECT_EQ(grid->currentIndex().data(SetTableModel::SetNumberRole).toString(), QStringLiteral("60246-1"));
    EXPECT_EQ(view.selection().ownedCopy().objectID(), copy);
}

TEST_F(KeyboardFocusTest, TheCatalogSetsDetail)
{
    expectEveryStopShowsFocus(sidebarList(catalogSetsDetail()));
}

TEST_F(KeyboardFocusTest, TheTrashWithACopySelected)
{
    expectEveryStopShowsFocus(sidebarList(trashWithACopySelected()));
}

// The wishlist's grid and the inventory spreadsheet.
TEST_F(KeyboardFocusTest, TheWishlistAndTheInventory)
{
    for (const Kind kind : { Kind::wishlist, Kind::inventory }) {
        SCOPED_TRACE(int(kind));
        expectEveryStopShowsFocus(sidebarList(collectionWithAWish(kind)));
    }
}

TEST_F(KeyboardFocusTest, TheSetTables)
{
    for (const Kind kind : { Kind::allSets, Kind::catalogAll, Kind::wishlist }) {
        SCOPED_TRACE(int(kind));
        expectEveryStopShowsFocus(sidebarList(setTable(kind)));
    }
}

TEST_F(KeyboardFocusTest, ThePartsChecklistWindow)
{
    expectEveryStopShowsFocus(checklistWindow()->listView());
}

// Every push button of the same states pressed from the keyboard.
TEST_F(KeyboardFocusTest, EachPressInTheOwnedSetsDetailKeepsTheKeyboard)
{
    for (int tab = 0; tab < 3; ++tab) {
        SCOPED_TRACE(tab);
        expectEveryPressKeepsTheKeyboard([&] { return ownedSetsDetail(tab); }, nothingRuns());
    }
}

TEST_F(KeyboardFocusTest, EachPressInTheCatalogSetsDetailKeepsTheKeyboard)
{
    expectEveryPressKeepsTheKeyboard([&] { return catalogSetsDetail(); }, nothingRuns(), takesPlaceOf());
}

TEST_F(KeyboardFocusTest, EachPressInTheTrashKeepsTheKeyboard)
{
    expectEveryPressKeepsTheKeyboard([&] { return trashWithACopySelected(); }, nothingRuns());
}

TEST_F(KeyboardFocusTest, EachPressInTheListsKeepsTheKeyboard)
{
    for (const Kind kind : { Kind::wishlist, Kind::inventory }) {
        SCOPED_TRACE(int(kind));
        expectEveryPressKeepsTheKeyboard([&] { return collectionWithAWish(kind); }, nothingRuns());
    }
    for (const Kind kind : { Kind::allSets, Kind::catalogAll, Kind::wishlist }) {
        SCOPED_TRACE(int(kind));
        expectEveryPressKeepsTheKeyboard([&] { return setTable(kind); }, nothingRuns(), takesPlaceOf());
    }
}

TEST_F(KeyboardFocusTest, EachPressInThePartsChecklistWindowKeepsTheKeyboard)
{
    expectEveryPressKeepsTheKeyboard([&] { return checklistWindow(); }, nothingRuns());
}

class KeyboardFocusSettingsTest : public SettingsWindowFixture
{
};

TEST_F(KeyboardFocusSettingsTest, EachTabOfTheSettingsWindow)
{
    const std::unique_ptr<SettingsWindow> window = openSettings();
    QTabWidget *tabs = window->tabs();
    for (int tab = 0; tab < tabs->count(); ++tab) {
        SCOPED_TRACE(tabs->tabText(tab).toStdString());
        tabs->setCurrentIndex(tab);
        drainEvents();
        expectEveryStopShowsFocus(tabs->tabBar());
    }
}

// Every push button of each settings tab pressed from the keyboard, the catalog's dumps served on loopback.
class KeyboardPressSettingsTest : public WithCatalogSource<SettingsWindowFixture>
{
protected:
    void TearDown() override
    {
        m_window.reset();
        if (m_catalogDatabase.isUpdateRunning()) {
            m_catalogDatabase.cancelUpdate();
            waitUntil([&] { return !m_catalogDatabase.isUpdateRunning(); });
        }
        WithCatalogSource<SettingsWindowFixture>::TearDown();
    }

    std::unique_ptr<SettingsWindow> m_window;
    // Links and folders that a press opens are only recorded.
    RecordedLinks m_links;
};

TEST_F(KeyboardPressSettingsTest, EachPressOnEachTabKeepsTheKeyboard)
{
    const int count = openSettings()->tabs()->count();
    const Settled nothingRuns = [this] {
        return m_container->pendingChanges().pendingCount() == 0 && !m_catalogDatabase.state().isWorking()
            && !m_catalogDatabase.isUpdateRunning();
    };
    for (int tab = 0; tab < count; ++tab) {
        SCOPED_TRACE(tab);
        expectEveryPressKeepsTheKeyboard(
            [&]() -> QWidget * {
                m_window = openSettings();
                m_window->tabs()->setCurrentIndex(tab);
                drainEvents();
                return m_window->tabs()->currentWidget();
            },
            nothingRuns);
    }
}

} // namespace
