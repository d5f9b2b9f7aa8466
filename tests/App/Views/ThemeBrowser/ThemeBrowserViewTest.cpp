/*
 * Tests the theme browser shown when the sidebar selects all catalogue themes. Typing in the
 * search field narrows the table's rows. Clicking a row switches the sidebar to that theme and the
 * content to its set list. Coming back clears the row selection but keeps the search text. Without
 * any catalog the table stays empty whatever is typed. Every accessor reaches the browser through
 * m_window's content view, so each test must set m_window with makeWindow before calling any of
 * them.
 */
#include "Views/ViewTestSupport.h"

#include "ViewModels/SetListViewModel.h"
#include "ViewModels/SidebarViewModel.h"
#include "ViewModels/ThemeBrowserViewModel.h"
#include "Views/Main/ContentView.h"
#include "Views/ThemeBrowser/ThemeBrowserView.h"

#include "QtPrinters.h"

#include <QLineEdit>
#include <QTableView>

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

using Kind = SidebarItem::Kind;

class ThemeBrowserViewTest : public ViewFixture
{
protected:
    ContentView &content() { return *m_window->contentView(); }
    ThemeBrowserView &browser() { return *content().themeBrowserView(); }
    QTableView &table() { return *browser().table(); }

    // Selecting the sidebar item starts a load. This waits until the view model stops loading,
    // then drains events so the table shows the loaded rows before anyone reads it.
    void showAllThemes()
    {
        content().sidebarViewModel().setSelectedItem(SidebarItem(Kind::catalogAllThemes));
        ASSERT_TRUE(waitUntil([&] { return !content().themeBrowserViewModel().isLoading(); }));
        drainEvents();
    }

    // Reads column 0 of each row, which holds the theme's full path, such as "Star Wars > Ultimate
    // Collector Series".
    std::vector<QString> paths()
    {
        std::vector<QString> shown;
        for (int row = 0; row < table().model()->rowCount(); ++row)
            shown.push_back(table().model()->index(row, 0).data().toString());
        return shown;
    }

    MainWindow *m_window = nullptr;
};

TEST_F(ThemeBrowserViewTest, SearchNarrowsAndAChosenThemeReplacesTheBrowser)
{
    m_window = makeWindow();
    m_window->resize(1300, 800);
    showAllThemes();
    EXPECT_EQ(content().contentKind(), ContentView::ContentKind::themeBrowser);
    EXPECT_EQ(content().detailKind(), ContentView::DetailKind::selectThemePlaceholder);
    ASSERT_GT(table().model()->rowCount(), 3);
    EXPECT_EQ(table().model()->headerData(0, Qt::Horizontal).toString(), qtTrId("catalog.themes.column.theme"));
    EXPECT_EQ(browser().searchField()->placeholderText(), qtTrId("catalog.themes.search.prompt"));
    saveScreenshot(m_window, QStringLiteral("theme-browser"));

    // Two upper-case words still match here, and the expected rows are a parent theme followed by
    // its child.
    QTest::keyClicks(browser().searchField(), QStringLiteral("STAR 2017"));
    EXPECT_EQ(paths(),
        (std::vector<QString> {
            QStringLiteral("Star Wars"), QStringLiteral("Star Wars > Ultimate Collector Series") }));
    browser().searchField()->clear();
    QTest::keyClicks(browser().searchField(), QStringLiteral("castle"));
    EXPECT_EQ(paths(), (std::vector<QString> { QStringLiteral("Castle"), QStringLiteral("Castle > Lion Knights") }));

    // After the "castle" search, row 1 is "Castle > Lion Knights", whose theme id the sidebar item
    // and the list view model are expected to carry as 10.
    click(&table(), table().model()->index(1, 0));
    ASSERT_TRUE(content().sidebarViewModel().selectedItem().has_value());
    EXPECT_EQ(
        *content().sidebarViewModel().selectedItem(), SidebarItem::catalogTheme(10, QStringLiteral("Lion Knights")));
    EXPECT_EQ(content().contentKind(), ContentView::ContentKind::setList);
    EXPECT_EQ(content().listViewModel().currentCatalogThemeID(), std::optional<qint64>(10));

    // Back again: no row selected, the search text kept.
    showAllThemes();
    EXPECT_TRUE(table().selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(browser().searchField()->text(), QStringLiteral("castle"));
    EXPECT_EQ(paths().size(), 2U);
}

TEST_F(ThemeBrowserViewTest, WithoutACatalogTheTableIsEmpty)
{
    // Both the fixture's catalog and the shared one are dropped, so the window opens with no
    // catalog at all.
    m_catalog.reset();
    RebrickableCatalog::setShared(nullptr);
    m_window = makeWindow();
    showAllThemes();
    EXPECT_EQ(table().model()->rowCount(), 0);
    QTest::keyClicks(browser().searchField(), QStringLiteral("2015"));
    EXPECT_EQ(table().model()->rowCount(), 0);
}

} // namespace
