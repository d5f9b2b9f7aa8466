#include "Views/ViewTestSupport.h"

#include "Foundation/NotificationCenter.h"
#include "ViewModels/SidebarViewModel.h"
#include "Views/Sidebar/SidebarView.h"
#include "Views/Common/Symbols.h"

#include "QtPrinters.h"

#include <QStandardItemModel>
#include <QScrollBar>
#include <QTreeView>

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

using Kind = SidebarItem::Kind;

const char *const kFlags[] = {"sidebar.show.recentlyAdded", "sidebar.show.unknownAcquisition",
                              "sidebar.show.unknownCondition", "sidebar.show.retired",
                              "sidebar.show.noPricing", "sidebar.show.outdatedPricing"};

class SidebarViewTest : public ViewFixture
{
protected:
    std::unique_ptr<SidebarView> makeSidebar()
    {
        m_viewModel = std::make_unique<SidebarViewModel>(&context());
        auto sidebar = std::make_unique<SidebarView>(*m_viewModel);
        sidebar->resize(260, 700);
        sidebar->show();
        drainEvents();
        return sidebar;
    }

    static std::vector<Kind> kinds(const QList<SidebarItem> &items)
    {
        std::vector<Kind> result;
        for (const SidebarItem &item : items)
            result.push_back(item.kind());
        return result;
    }

    std::unique_ptr<SidebarViewModel> m_viewModel;
};

TEST_F(SidebarViewTest, CollectionRowsFollowTheSixSettings)
{
    auto sidebar = makeSidebar();
    EXPECT_EQ(sidebar->sectionItems(0).size(), 11);
    for (const char *flag : kFlags)
        Settings::shared().setValue(QString::fromLatin1(flag), false);
    EXPECT_EQ(kinds(sidebar->sectionItems(0)),
              (std::vector<Kind>{Kind::allSets, Kind::favorites, Kind::wishlist, Kind::inventory, Kind::trash}));

    // A row switched on comes back at its place, at once.
    Settings::shared().setValue(QStringLiteral("sidebar.show.retired"), true);
    EXPECT_EQ(kinds(sidebar->sectionItems(0)), (std::vector<Kind>{Kind::allSets, Kind::favorites, Kind::wishlist,
                                                                   Kind::retired, Kind::inventory, Kind::trash}));
    const QModelIndex retired = sidebar->indexOf(SidebarItem(Kind::retired));
    EXPECT_EQ(retired.data(SidebarView::symbolRole).toString(), QStringLiteral("tag"));
    EXPECT_EQ(retired.data(Qt::DisplayRole).toString(), qtTrId("sidebar.retired"));
}

TEST_F(SidebarViewTest, HidingTheSelectedRowKeepsTheSelection)
{
    auto sidebar = makeSidebar();
    m_viewModel->setSelectedItem(SidebarItem(Kind::retired));
    Settings::shared().setValue(QStringLiteral("sidebar.show.retired"), false);
    ASSERT_FALSE(sidebar->indexOf(SidebarItem(Kind::retired)).isValid());
    EXPECT_EQ(m_viewModel->selectedItem(), std::optional<SidebarItem>(SidebarItem(Kind::retired)));
}

TEST_F(SidebarViewTest, WithoutACatalogTheCatalogSectionHasTwoRows)
{
    RebrickableCatalog::setShared(nullptr);
    auto sidebar = makeSidebar();
    EXPECT_EQ(kinds(sidebar->sectionItems(1)), (std::vector<Kind>{Kind::catalogAll, Kind::catalogAllThemes}));
}

TEST_F(SidebarViewTest, ThemeOutlineNestsChildrenAndStartsCollapsed)
{
    auto sidebar = makeSidebar();
    const QList<SidebarItem> catalog = sidebar->sectionItems(1);
    ASSERT_EQ(catalog.size(), 6);
    EXPECT_EQ(catalog[2], SidebarItem::catalogTheme(9, QStringLiteral("Castle")));
    EXPECT_EQ(catalog[5], SidebarItem::catalogTheme(2, QStringLiteral("city")));

    const QModelIndex technic = sidebar->indexOf(SidebarItem::catalogTheme(1, QStringLiteral("Technic")));
    EXPECT_EQ(sidebar->model()->rowCount(technic), 0); // a leaf: no expand control
    const QModelIndex city = sidebar->indexOf(SidebarItem::catalogTheme(2, QStringLiteral("city")));
    ASSERT_EQ(sidebar->model()->rowCount(city), 2);
    EXPECT_EQ(sidebar->model()->index(0, 0, city).data().toString(), QStringLiteral("Fire"));
    EXPECT_EQ(sidebar->model()->index(1, 0, city).data().toString(), QStringLiteral("Police"));
    EXPECT_FALSE(sidebar->treeView()->isExpanded(city));
    EXPECT_EQ(city.data(SidebarView::symbolRole).toString(), QStringLiteral("folder"));
}

// A remembered theme inside a collapsed branch stays selected, opens no branch and shows no highlight.
TEST_F(SidebarViewTest, RestoredThemeInACollapsedBranchOpensNothing)
{
    Settings::shared().setValue(SidebarViewModel::lastSelectedItemKey, QStringLiteral("catalog_theme_3"));
    auto sidebar = makeSidebar();
    ASSERT_TRUE(m_viewModel->selectedItem().has_value());
    EXPECT_EQ(m_viewModel->selectedItem()->themeID(), 3);
    const QModelIndex police = sidebar->indexOf(*m_viewModel->selectedItem());
    ASSERT_TRUE(police.isValid());
    EXPECT_FALSE(sidebar->treeView()->isExpanded(police.parent()));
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
    EXPECT_EQ(Settings::shared().string(SidebarViewModel::lastSelectedItemKey), QStringLiteral("favorites"));

    m_viewModel->setSelectedItem(SidebarItem(Kind::trash));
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
    ASSERT_TRUE(waitUntil([&] { return sidebar->sectionItems(1).size() == 3; }));
    EXPECT_EQ(sidebar->sectionItems(1)[2], SidebarItem::catalogTheme(40, QStringLiteral("Ideas")));
}

} // namespace
