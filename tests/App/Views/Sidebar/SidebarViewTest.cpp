/*
 * Tests for the sidebar view. Most tests get a SidebarView from makeSidebar, which builds it over
 * a SidebarViewModel and a SidebarCountsViewModel that share the fixture's context and the shared
 * Settings. Each test then changes settings, the catalog or the store, or drives the view model,
 * mouse or keyboard. It checks that the tree's rows, roles, highlight and current index agree with
 * the view model's selection. Changes made through the view model or Settings show in the tree
 * without waiting. Catalog rebuilds are waited for, and saves are followed by draining events.
 */
#include "Views/ViewTestSupport.h"

#include "Foundation/NotificationCenter.h"
#include "Models/CollectionModel.h"
#include "ViewModels/SidebarCountsViewModel.h"
#include "ViewModels/SidebarViewModel.h"
#include "Views/Common/Symbols.h"
#include "Views/Sidebar/SidebarView.h"

#include "QtPrinters.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

using Kind = SidebarItem::Kind;

// Keys of the six settings that each show or hide one collection row. Turning all six off takes
// the first section from 11 rows down to 5.
const char *const kFlags[] = { "sidebar.show.recentlyAdded", "sidebar.show.unknownAcquisition",
    "sidebar.show.unknownCondition", "sidebar.show.retired", "sidebar.show.noPricing", "sidebar.show.outdatedPricing" };

// Keeps the two view models as members so a test can drive the selection and counts after the
// sidebar exists.
class SidebarViewTest : public ViewFixture
{
protected:
    // The view models go into members before the view is made because the view is handed
    // references to them. The members outlive the sidebar a test keeps in a local. The fixed
    // 260×700 size gives the geometry that the keyboard tests measure. drainEvents lets showing
    // and layout finish before a test reads rows.
    std::unique_ptr<SidebarView> makeSidebar()
    {
        m_viewModel = std::make_unique<SidebarViewModel>(&context(), testEnvironment());
        m_counts = std::make_unique<SidebarCountsViewModel>(context());
        auto sidebar = std::make_unique<SidebarView>(*m_viewModel, *m_counts, Kestrova::Settings::shared());
        sidebar->resize(260, 700);
        sidebar->show();
        drainEvents();
        return sidebar;
    }

    // The item of a row, or the title of a section header.
    static std::string rowName(const QModelIndex &index)
    {
        // Rows carry a SidebarItem in itemRole, and headers have none, so an invalid value marks a
        // header. For example, the header titled "Catalog" yields "header Catalog". This lets the
        // cursor tests compare headers and rows as plain strings.
        const QVariant item = index.data(SidebarView::itemRole);
        return (item.isValid() ? item.value<SidebarItem>().id() : QStringLiteral("header ") + index.data().toString())
            .toStdString();
    }

    // Flattens items to their kinds in order, so a whole section's order can be compared with one
    // EXPECT_EQ.
    static std::vector<Kind> kinds(const QList<SidebarItem> &items)
    {
        std::vector<Kind> result;
        for (const SidebarItem &item : items)
            result.push_back(item.kind());
        return result;
    }

    std::unique_ptr<SidebarViewModel> m_viewModel;
    std::unique_ptr<SidebarCountsViewModel> m_counts;
};

TEST_F(SidebarViewTest, CollectionRowsFollowTheSixSettings)
{
    auto sidebar = makeSidebar();
    EXPECT_EQ(sidebar->sectionItems(0).size(), 11);
    for (const char *flag : kFlags)
        Settings::shared().setValue(QString::fromLatin1(flag), false);
    EXPECT_EQ(kinds(sidebar->sectionItems(0)),
        (std::vector<Kind> { Kind::allSets, Kind::favorites, Kind::wishlist, Kind::inventory, Kind::trash }));

    // A row switched on comes back at its place, at once.
    Settings::shared().setValue(QStringLiteral("sidebar.show.retired"), true);
    // Retired returns between wishlist and inventory, not at the end, so the rows keep a fixed
    // order whatever is switched on.
    EXPECT_EQ(kinds(sidebar->sectionItems(0)),
        (std::vector<Kind> {
            Kind::allSets, Kind::favorites, Kind::wishlist, Kind::retired, Kind::inventory, Kind::trash }));
    const QModelIndex retired = sidebar->indexOf(SidebarItem(Kind::retired));
    EXPECT_EQ(retired.data(SidebarView::symbolRole).toString(), QStringLiteral("tag"));
    EXPECT_EQ(retired.data(Qt::DisplayRole).toString(), qtTrId("sidebar.retired"));
}

TEST_F(SidebarViewTest, HidingTheSelectedRowKeepsTheSelection)
{
    auto sidebar = makeSidebar();
    // Selects the row before hiding it, so the check below shows that removing a row does not
    // touch the view model's selection.
    m_viewModel->setSelectedItem(SidebarItem(Kind::retired));
    Settings::shared().setValue(QStringLiteral("sidebar.show.retired"), false);
    ASSERT_FALSE(sidebar->indexOf(SidebarItem(Kind::retired)).isValid());
    EXPECT_EQ(m_viewModel->selectedItem(), std::optional<SidebarItem>(SidebarItem(Kind::retired)));
}

TEST_F(SidebarViewTest, WithoutACatalogTheCatalogSectionHasTwoRows)
{
    // Cleared before makeSidebar, so the view model is built with no catalog. Only the two fixed
    // catalog rows remain.
    RebrickableCatalog::setShared(nullptr);
    auto sidebar = makeSidebar();
    EXPECT_EQ(kinds(sidebar->sectionItems(1)), (std::vector<Kind> { Kind::catalogAll, Kind::catalogAllThemes }));
}

TEST_F(SidebarViewTest, ThemeOutlineNestsChildrenAndStartsCollapsed)
{
    auto sidebar = makeSidebar();
    const QList<SidebarItem> catalog = sidebar->sectionItems(1);
    // Six top-level rows: the two fixed ones, then four themes at positions 2 to 5.
    ASSERT_EQ(catalog.size(), 6);
    EXPECT_EQ(catalog[2], SidebarItem::catalogTheme(9, QStringLiteral("Castle")));
    EXPECT_EQ(catalog[5], SidebarItem::catalogTheme(2, QStringLiteral("city")));

    const QModelIndex technic = sidebar->indexOf(SidebarItem::catalogTheme(1, QStringLiteral("Technic")));
    EXPECT_EQ(sidebar->model()->rowCount(technic), 0); // a leaf: no expand control
    const QModelIndex city = sidebar->indexOf(SidebarItem::catalogTheme(2, QStringLiteral("city")));
    // City has two child themes, Fire and Police, so it gets an expand control. It must still
    // start collapsed.
    ASSERT_EQ(sidebar->model()->rowCount(city), 2);
    EXPECT_EQ(sidebar->model()->index(0, 0, city).data().toString(), QStringLiteral("Fire"));
    EXPECT_EQ(sidebar->model()->index(1, 0, city).data().toString(), QStringLiteral("Police"));
    EXPECT_FALSE(sidebar->treeView()->isExpanded(city));
    EXPECT_EQ(city.data(SidebarView::symbolRole).toString(), QStringLiteral("folder"));
}

// A remembered theme inside a collapsed branch stays selected, opens no branch and shows no highlight.
TEST_F(SidebarViewTest, RestoredThemeInACollapsedBranchOpensNothing)
{
    // The stored id is set before the sidebar exists, so the view model restores it on creation.
    // Id 3 is the Police theme under the collapsed city branch.
    Settings::shared().setValue(SettingKeys::sidebarLastSelectedItem.name, QStringLiteral("catalog_theme_3"));
    auto sidebar = makeSidebar();
    ASSERT_TRUE(m_viewModel->selectedItem().has_value());
    EXPECT_EQ(m_viewModel->selectedItem()->themeID(), 3);
    const QModelIndex police = sidebar->indexOf(*m_viewModel->selectedItem());
    ASSERT_TRUE(police.isValid());
    EXPECT_FALSE(sidebar->treeView()->isExpanded(police.parent()));
    // The row exists in the model but lies inside a collapsed parent. Nothing is expanded or
    // scrolled to reveal it, as the scroll bar check at 0 confirms.
    EXPECT_FALSE(sidebar->isRowVisible(police));
    EXPECT_EQ(sidebar->treeView()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(m_viewModel->selectedItem()->themeID(), 3);
}

TEST_F(SidebarViewTest, ClicksWriteTheSelectionAndChangesMoveTheHighlight)
{
    auto sidebar = makeSidebar();
    QTreeView *tree = sidebar->treeView();
    const QModelIndex favorites = sidebar->indexOf(SidebarItem(Kind::favorites));
    click(tree, favorites);
    EXPECT_EQ(m_viewModel->selectedItem(), std::optional<SidebarItem>(SidebarItem(Kind::favorites)));
    // A click also stores the item's id as the last selected item, which is what the restore test
    // reads back.
    EXPECT_EQ(Settings::shared().string(SettingKeys::sidebarLastSelectedItem.name), QStringLiteral("favorites"));

    m_viewModel->setSelectedItem(SidebarItem(Kind::trash));
    // A selection set through the view model moves the highlight to exactly one row.
    const QModelIndexList selected = tree->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first(), sidebar->indexOf(SidebarItem(Kind::trash)));

    m_viewModel->setSelectedItem(std::nullopt);
    EXPECT_TRUE(tree->selectionModel()->selectedRows().isEmpty());
}

TEST_F(SidebarViewTest, FollowsCatalogRebuilds)
{
    auto sidebar = makeSidebar();
    m_catalog->rebuild(R"(
INSERT INTO themes VALUES (40, 'Ideas', NULL);
INSERT INTO sets VALUES ('21309-1', 'NASA Apollo Saturn V', 2017, 40, 1969, NULL);
)");
    // Polls until the new section size appears rather than checking at once. The rebuild leaves
    // only the one inserted theme, so the section holds the two fixed rows plus Ideas.
    ASSERT_TRUE(waitUntil([&] { return sidebar->sectionItems(1).size() == 3; }));
    EXPECT_EQ(sidebar->sectionItems(1)[2], SidebarItem::catalogTheme(40, QStringLiteral("Ideas")));
}

// Badges show the counts of the smart lists, none for 0, and follow a save at once.
TEST_F(SidebarViewTest, BadgesShowTheCountsAndFollowSaves)
{
    CatalogSet *police = catalogSet(QStringLiteral("60246-1"), QStringLiteral("Police Station"));
    BrickSet *first = copyOf(police);
    copyOf(police);
    copyOf(catalogSet(QStringLiteral("60215-1"), QStringLiteral("Fire Station")), true);
    auto *wish = context().insert<WishlistItem>();
    wish->setSetNumber(QStringLiteral("10305-1"));
    wish->setDateAdded(QDateTime::currentDateTimeUtc());
    // Saved before the sidebar is made, so the counts model reads these records on its first load.
    save();
    auto sidebar = makeSidebar();
    // Reads the badge from countRole, where 0 stands for no badge.
    auto badge = [&](Kind kind) { return sidebar->indexOf(SidebarItem(kind)).data(SidebarView::countRole).toInt(); };
    // One entry for each of the 11 collection rows. Each is looked up by kind, so the order here
    // does not matter.
    const std::pair<Kind, int> expected[] = {
        { Kind::allSets, 1 },
        { Kind::favorites, 0 },
        { Kind::wishlist, 1 },
        { Kind::recentlyAdded, 0 }, // never a badge
        { Kind::unknownAcquisition, 1 },
        { Kind::unknownCondition, 1 },
        { Kind::retired, 0 },
        { Kind::noPricing, 1 },
        { Kind::outdatedPricing, 0 },
        { Kind::inventory, 0 }, // never a badge
        { Kind::trash, 1 },
    };
    for (const auto &[kind, count] : expected)
        EXPECT_EQ(badge(kind), count) << SidebarItem(kind).id().toStdString();
    // The accessible text is the row title followed by ", " and the count. Here that is the title
    // plus ", 1".
    EXPECT_EQ(sidebar->indexOf(SidebarItem(Kind::allSets)).data(Qt::AccessibleTextRole).toString(),
        qtTrId("sidebar.allSets") + QStringLiteral(", 1"));
    saveScreenshot(sidebar.get(), QStringLiteral("sidebar-badges"));

    // Favoriting one copy and saving should take the favorites badge from 0 to 1 once the save's
    // events are drained.
    first->setIsFavorite(true);
    save();
    drainEvents();
    EXPECT_EQ(badge(Kind::favorites), 1);
    // A row shown again after its setting was off comes back with its badge.
    Settings::shared().setValue(QStringLiteral("sidebar.show.noPricing"), false);
    Settings::shared().setValue(QStringLiteral("sidebar.show.noPricing"), true);
    EXPECT_EQ(badge(Kind::noPricing), 1);
}

// A Ctrl+click on the highlighted row clears the highlight and the view model's selection alike.
TEST_F(SidebarViewTest, ACtrlClickThatClearsTheHighlightClearsTheSelection)
{
    auto sidebar = makeSidebar();
    QTreeView *tree = sidebar->treeView();
    const QModelIndex favorites = sidebar->indexOf(SidebarItem(Kind::favorites));
    click(tree, favorites);
    ASSERT_EQ(m_viewModel->selectedItem(), std::optional<SidebarItem>(SidebarItem(Kind::favorites)));
    // Ctrl+click at the centre of the already highlighted row toggles it off in the tree's
    // selection.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ControlModifier, tree->visualRect(favorites).center());
    EXPECT_TRUE(tree->selectionModel()->selectedRows().isEmpty());
    EXPECT_FALSE(m_viewModel->selectedItem().has_value());
    // Clearing the selection leaves the remembered last item as it was, so "favorites" would still
    // be restored at the next start.
    EXPECT_EQ(Settings::shared().string(SettingKeys::sidebarLastSelectedItem.name), QStringLiteral("favorites"));
}

// The cursor keys pass over the two section headers to the next row in their direction, and the selection
// follows; where no row lies beyond a header they stop on the row next to it (Up from the first row stays),
// and Left from a section's row, whose parent is the header, stays. The list is made just tall enough that a
// page down from the collection's All Sets lands on the "Catalog" header, and a page up from Trash on
// "My Collection".
TEST_F(SidebarViewTest, CursorKeysPassOverTheSectionHeaders)
{
    auto sidebar = makeSidebar();
    QTreeView *tree = sidebar->treeView();
    const QModelIndex catalogHeader = sidebar->indexOf(SidebarItem(Kind::catalogAll)).parent();
    ASSERT_TRUE(catalogHeader.isValid());
    // Distance from the top of collection All Sets to the centre of the Catalog header.
    const int page = tree->visualRect(catalogHeader).center().y()
        - tree->visualRect(sidebar->indexOf(SidebarItem(Kind::allSets))).top();
    // Shrinks the widget by the excess, so the viewport is exactly one such page tall. For
    // example, a 640-pixel viewport with a 400-pixel page gives a 240-pixel shrink.
    sidebar->resize(sidebar->width(), sidebar->height() - (tree->viewport()->height() - page));
    drainEvents();
    ASSERT_EQ(tree->viewport()->height(), page);
    // The window must be active and the tree focused for the key clicks below to reach it.
    sidebar->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == sidebar.get(); }));
    tree->setFocus(Qt::OtherFocusReason);

    // City is the last top-level catalog row, and its branch is collapsed, so End stops on it
    // rather than on its children.
    const SidebarItem lastTheme = SidebarItem::catalogTheme(2, QStringLiteral("city"));
    const struct
    {
        const char *name;
        SidebarItem from;
        Qt::Key key;
        SidebarItem to;
    } cases[] = {
        { "Down from Trash", SidebarItem(Kind::trash), Qt::Key_Down, SidebarItem(Kind::catalogAll) },
        { "Up from the catalog's All Sets", SidebarItem(Kind::catalogAll), Qt::Key_Up, SidebarItem(Kind::trash) },
        { "Up from the first row", SidebarItem(Kind::allSets), Qt::Key_Up, SidebarItem(Kind::allSets) },
        { "Left from Trash", SidebarItem(Kind::trash), Qt::Key_Left, SidebarItem(Kind::trash) },
        { "Home", SidebarItem(Kind::trash), Qt::Key_Home, SidebarItem(Kind::allSets) },
        { "PageUp", SidebarItem(Kind::trash), Qt::Key_PageUp, SidebarItem(Kind::allSets) },
        { "PageDown", SidebarItem(Kind::allSets), Qt::Key_PageDown, SidebarItem(Kind::catalogAll) },
        { "End", SidebarItem(Kind::allSets), Qt::Key_End, lastTheme },
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        // Scroll, selection and current index are reset before each case, so no case depends on
        // where the previous one left off.
        tree->scrollToTop();
        m_viewModel->setSelectedItem(test.from);
        tree->setCurrentIndex(sidebar->indexOf(test.from));
        QTest::keyClick(tree, test.key);
        const std::string expected = test.to.id().toStdString();
        const auto &selected = m_viewModel->selectedItem();
        // Uses "none" for an absent selection, so the failure message stays readable. The view
        // model, the current index and the highlight must all name the same row.
        EXPECT_EQ(selected ? selected->id().toStdString() : "none", expected);
        EXPECT_EQ(rowName(tree->currentIndex()), expected);
        const QModelIndexList highlighted = tree->selectionModel()->selectedRows();
        EXPECT_EQ(highlighted.size() == 1 ? rowName(highlighted.first()) : "none", expected);
    }
}

} // namespace

namespace {

// A failed read of the counts is shown below the list with its reason; "Try Again" reads them again and
// the row goes once a read succeeds.
TEST_F(SidebarViewTest, AFailedReadOfTheCountsIsShownWithAWayToTryAgain)
{
    TempDir dir;
    const QString path = QString::fromStdString(dir.file("Kestrova.sqlite").string());
    // The counts read from a store file of their own, so its table can be renamed behind them. The
    // view model still uses the fixture's context.
    auto opened = Container::open(CollectionModel::model(), path);
    ASSERT_TRUE(opened);
    std::unique_ptr<Container> container = std::move(*opened);
    SidebarViewModel viewModel(&context(), testEnvironment());
    SidebarCountsViewModel counts(container->viewContext());
    // Beside a field, as the sidebar stands before the window's other columns.
    QWidget window;
    auto *columns = new QHBoxLayout(&window);
    // The window owns the sidebar as its parent and deletes it. The sidebar sits beside a line
    // edit so focus has somewhere else to go.
    SidebarView &sidebar = *new SidebarView(viewModel, counts, Kestrova::Settings::shared(), &window);
    columns->addWidget(&sidebar);
    columns->addWidget(new QLineEdit(&window));
    window.resize(520, 700);
    window.show();
    drainEvents();
    EXPECT_FALSE(sidebar.countsErrorRow()->isVisible());

    // Renaming the table makes the next read of the counts fail. The check right after reload
    // shows the failure is reported by the time it returns.
    execOnStoreFile(path, R"(ALTER TABLE "CatalogSet" RENAME TO "Away")");
    counts.reload();
    ASSERT_FALSE(counts.errorText().isEmpty());
    EXPECT_TRUE(sidebar.countsErrorRow()->isVisible());
    // The label formats the translated message with the error text itself.
    EXPECT_EQ(sidebar.countsErrorLabel()->text(), qtTrId("sidebar.counts.failed").arg(counts.errorText()));

    // Restored before the retry, so the read started by Try Again can succeed.
    execOnStoreFile(path, R"(ALTER TABLE "Away" RENAME TO "CatalogSet")");
    // Pressed from the keyboard: the keyboard stays in the sidebar, on its list, as the row goes.
    window.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &window; }));
    // Focused as Tab would do, then Space presses the button from the keyboard.
    sidebar.countsRetryButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(sidebar.countsRetryButton(), Qt::Key_Space);
    EXPECT_TRUE(counts.errorText().isEmpty());
    EXPECT_FALSE(sidebar.countsErrorRow()->isVisible());
    // The button hides with its row, and focus moves to the sidebar's tree rather than to the line
    // edit beside it.
    EXPECT_EQ(QApplication::focusWidget(), sidebar.treeView());
}

// Typing finds rows by their titles: one that matches a section header ("c", the "Catalog" after Trash) moves
// the cursor there and leaves the selection alone. A key that moves the cursor out of the list's view scrolls its
// row into view.
TEST_F(SidebarViewTest, TypingAndCursorKeysKeepTheSelectionAndTheCursorInView)
{
    auto sidebar = makeSidebar();
    QTreeView *tree = sidebar->treeView();
    sidebar->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == sidebar.get(); }));
    tree->setFocus(Qt::OtherFocusReason);
    m_viewModel->setSelectedItem(SidebarItem(Kind::trash));
    tree->setCurrentIndex(sidebar->indexOf(SidebarItem(Kind::trash)));
    // Typing "c" matches the Catalog header after Trash. A header is not an item, so the selection
    // and highlight stay on Trash.
    QTest::keyClicks(tree, QStringLiteral("c"));
    EXPECT_EQ(m_viewModel->selectedItem(), SidebarItem(Kind::trash));
    EXPECT_EQ(tree->selectionModel()->selectedRows(), QModelIndexList { sidebar->indexOf(SidebarItem(Kind::trash)) });

    // At 200 pixels tall, the list is shorter than its rows, so moving down must scroll.
    sidebar->resize(sidebar->width(), 200);
    drainEvents();
    tree->scrollToTop();
    m_viewModel->setSelectedItem(SidebarItem(Kind::allSets));
    tree->setCurrentIndex(sidebar->indexOf(SidebarItem(Kind::allSets)));
    // Twelve Down presses from All Sets. After each one, the current row must lie wholly inside
    // the viewport.
    for (int step = 0; step < 12; ++step) {
        QTest::keyClick(tree, Qt::Key_Down);
        EXPECT_TRUE(tree->viewport()->rect().contains(tree->visualRect(tree->currentIndex())))
            << "step " << step << ": " << tree->currentIndex().data().toString().toStdString();
    }
}

} // namespace
