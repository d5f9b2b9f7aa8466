#include "Views/SettingsWindowSupport.h"
#include "Views/ViewTestSupport.h"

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

class KeyboardFocusTest : public ViewFixture
{
protected:
    static QWidget *sidebarList(MainWindow *window)
    {
        return window->contentView()->sidebarView()->findChild<QTreeView *>();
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
};

// The detail of an owned copy, on each of its tabs, beside the grid of the collection.
TEST_F(KeyboardFocusTest, TheOwnedSetsDetailOnEachTab)
{
    BrickSet *copy = copyOf(setWithPicture(QStringLiteral("60246-1"), QStringLiteral("Police Station")));
    copyOf(setWithPicture(QStringLiteral("10497-1"), QStringLiteral("Galaxy Explorer")));
    save();
    MainWindow *window = openWindow();
    ContentView &view = *window->contentView();
    view.selection().ownedCopy().setObject(copy);
    ASSERT_TRUE(view.setDetail());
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
    EXPECT_EQ(view.selection().ownedCopy().objectID(), copy->objectID());
}

// A catalog set's detail beside the catalog's grid.
TEST_F(KeyboardFocusTest, TheCatalogSetsDetail)
{
    MainWindow *window = openWindow();
    ContentView &view = *window->contentView();
    view.sidebarViewModel().setSelectedItem(SidebarItem(Kind::catalogAll));
    ASSERT_TRUE(waitUntil([&] { return !view.listViewModel().catalogResults().empty(); }));
    view.selection().setCatalogSet(view.listViewModel().catalogResults().front());
    drainEvents();
    expectEveryStopShowsFocus(sidebarList(window));
}

// The trash with a copy selected: its picture, Restore and Delete Permanently.
TEST_F(KeyboardFocusTest, TheTrashWithACopySelected)
{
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
    ASSERT_TRUE(view.trashDetail());
    expectEveryStopShowsFocus(sidebarList(window));
}

// The wishlist's grid and the inventory spreadsheet.
TEST_F(KeyboardFocusTest, TheWishlistAndTheInventory)
{
    copyOf(setWithPicture(QStringLiteral("60246-1"), QStringLiteral("Police Station")));
    auto *wish = context().insert<WishlistItem>();
    wish->setSetNumber(QStringLiteral("42115-1"));
    wish->setDateAdded(QDateTime::currentDateTimeUtc());
    save();
    MainWindow *window = openWindow();
    for (const Kind kind : { Kind::wishlist, Kind::inventory }) {
        window->contentView()->sidebarViewModel().setSelectedItem(SidebarItem(kind));
        drainEvents();
        expectEveryStopShowsFocus(sidebarList(window));
    }
}

// The lists in the list presentation: the collection's, the catalog's and the wishlist's tables, a row of each
// selected.
TEST_F(KeyboardFocusTest, TheSetTables)
{
    Settings::shared().setValue(SettingKeys::collectionIsGridView.name, false);
    BrickSet *copy = copyOf(setWithPicture(QStringLiteral("60246-1"), QStringLiteral("Police Station")));
    copyOf(setWithPicture(QStringLiteral("10497-1"), QStringLiteral("Galaxy Explorer")));
    auto *wish = context().insert<WishlistItem>();
    wish->setSetNumber(QStringLiteral("42115-1"));
    wish->setDateAdded(QDateTime::currentDateTimeUtc());
    save();
    MainWindow *window = openWindow();
    ContentView &view = *window->contentView();
    view.selection().ownedCopy().setObject(copy);
    drainEvents();
    {
        SCOPED_TRACE("the collection");
        expectEveryStopShowsFocus(sidebarList(window));
    }
    for (const Kind kind : { Kind::catalogAll, Kind::wishlist }) {
        SCOPED_TRACE(int(kind));
        view.sidebarViewModel().setSelectedItem(SidebarItem(kind));
        drainEvents();
        if (kind == Kind::catalogAll) {
            ASSERT_TRUE(waitUntil([&] { return !view.listViewModel().catalogResults().empty(); }));
            view.selection().setCatalogSet(view.listViewModel().catalogResults().front());
            drainEvents();
        }
        expectEveryStopShowsFocus(sidebarList(window));
    }
}

// The parts checklist of a copy, its lines listed.
TEST_F(KeyboardFocusTest, ThePartsChecklistWindow)
{
    m_catalog.reset();
    m_catalog = std::make_unique<SharedCatalog>(kChecklistCatalogRows);
    BrickSet *copy = makeCopy(context(), QStringLiteral("1000-1"));
    auto checklist = std::make_unique<PartsChecklistViewModel>(*copy, *m_container, testEnvironment());
    PartsChecklistWindow window(copy->objectID().uriRepresentation(), std::move(checklist), m_imageCache);
    window.resize(PartsChecklistWindow::defaultSize);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return !window.viewModel()->isLoading(); }));
    drainEvents();
    expectEveryStopShowsFocus(window.listView());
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

} // namespace
