#include "ViewModelTestSupport.h"

#include "ViewModels/SidebarViewModel.h"
#include "ViewModels/ThemeBrowserViewModel.h"

#include "QtPrinters.h"

#include <QSignalSpy>

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

using Theme = RebrickableCatalog::FlatThemeResult;

const std::vector<Theme> kThemes = {
    { 1, QStringLiteral("Town"), QStringLiteral("Town"), 40, 1978, 1999 },
    { 2, QStringLiteral("Trains"), QStringLiteral("Town > Trains"), 12, 2006, 2015 },
    { 3, QStringLiteral("Red Line"), QStringLiteral("Town > Trains > Red Line"), 3, 2016, 2021 },
    { 4, QStringLiteral("Star Wars"), QStringLiteral("Star Wars"), 900, 1999, 2024 },
    { 5, QStringLiteral("Rail\tYard"), QStringLiteral("Rail\tYard"), 1, 2020, 2020 },
    { 6, QStringLiteral("Rail Yard"), QStringLiteral("Rail Yard"), 1, 2020, 2020 },
    { 7, QStringLiteral("1850 & 20 & 201x & 20155"), QStringLiteral("Classic > 1850 & 20 & 201x & 20155"), 2, 1990,
        1990 },
};

std::vector<qint64> ids(const std::vector<Theme> &themes)
{
    std::vector<qint64> result;
    for (const Theme &theme : themes)
        result.push_back(theme.id);
    return result;
}

TEST(ThemeFilterTest, WordsAndTheLastYearNarrowTheList)
{
    struct Case
    {
        QString text;
        std::vector<qint64> kept;
    };
    const Case cases[] = {
        { QString(), { 1, 2, 3, 4, 5, 6, 7 } },
        { QStringLiteral("   "), { 1, 2, 3, 4, 5, 6, 7 } },
        { QStringLiteral("red train"), { 3 } },
        { QStringLiteral("  TRAIN   red "), { 3 } }, // any order, any case, runs of spaces
        { QStringLiteral("town"), { 1, 2, 3 } }, // a parent's name keeps its sub-themes
        { QStringLiteral("2015"), { 2, 4 } }, // the last year of a range is in it
        { QStringLiteral("1999"), { 1, 4 } }, // "19.." is a year too, both ends included
        { QStringLiteral("2024 2015"), { 2, 4 } }, // the last year wins
        { QStringLiteral("Train 2020"), { 3 } },
        { QStringLiteral("1850"), { 7 } }, // not "19" or "20": a word
        { QStringLiteral("20"), { 7 } }, // too short for a year
        { QStringLiteral("201x"), { 7 } },
        { QStringLiteral("20155"), { 7 } }, // five digits: a word
        { QStringLiteral("rail yard"), { 5, 6 } },
        { QStringLiteral("rail\tyard"), { 5 } }, // a tab does not split
        { QStringLiteral("2030"), {} },
        { QStringLiteral("nothing"), {} },
    };
    for (const Case &c : cases)
        EXPECT_EQ(ids(ThemeBrowserViewModel::filterThemes(kThemes, c.text)), c.kept) << c.text.toStdString();
}

class ThemeBrowserViewModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clearViewModelSettings();
        Settings::shared().remove(SettingKeys::themeBrowserSearchText.name);
    }
};

TEST_F(ThemeBrowserViewModelTest, LoadsTheCatalogsThemesAndChoosesOne)
{
    SharedCatalog catalog;
    SidebarViewModel sidebar(nullptr, testEnvironment());
    ThemeBrowserViewModel browser(sidebar, testEnvironment());
    browser.load();
    EXPECT_TRUE(browser.isLoading());
    ASSERT_TRUE(waitUntil([&] { return !browser.isLoading(); }));
    ASSERT_FALSE(browser.allThemes().empty());
    EXPECT_EQ(browser.model()->rowCount(), int(browser.allThemes().size()));

    browser.setSearchText(QStringLiteral("police"));
    ASSERT_EQ(browser.filteredThemes().size(), 1U);
    EXPECT_EQ(browser.filteredThemes().front().path, QStringLiteral("city > Police"));
    EXPECT_EQ(browser.model()->rowCount(), 1);
    // Written after a pause in typing, not at each keystroke.
    EXPECT_EQ(Settings::shared().string(SettingKeys::themeBrowserSearchText.name), QString());
    EXPECT_TRUE(waitUntil([] {
        return Settings::shared().string(SettingKeys::themeBrowserSearchText.name) == QStringLiteral("police");
    }));

    // The choice is made from the full list, by its own name (not its path).
    browser.selectTheme(10);
    ASSERT_TRUE(sidebar.selectedItem().has_value());
    EXPECT_EQ(*sidebar.selectedItem(), SidebarItem::catalogTheme(10, QStringLiteral("Lion Knights")));
    browser.selectTheme(12345);
    EXPECT_EQ(*sidebar.selectedItem(), SidebarItem::catalogTheme(10, QStringLiteral("Lion Knights")));

    // A new window starts from the stored text; a text typed just before its window goes is kept too.
    {
        ThemeBrowserViewModel second(sidebar, testEnvironment());
        EXPECT_EQ(second.searchText(), QStringLiteral("police"));
        second.setSearchText(QStringLiteral("castle"));
    }
    EXPECT_EQ(Settings::shared().string(SettingKeys::themeBrowserSearchText.name), QStringLiteral("castle"));
}

TEST_F(ThemeBrowserViewModelTest, WithoutACatalogTheListStaysEmpty)
{
    RebrickableCatalog::setShared(nullptr);
    SidebarViewModel sidebar(nullptr, testEnvironment());
    ThemeBrowserViewModel browser(sidebar, testEnvironment());
    browser.load();
    ASSERT_TRUE(waitUntil([&] { return !browser.isLoading(); }));
    EXPECT_TRUE(browser.allThemes().empty());
    browser.setSearchText(QStringLiteral("2015"));
    EXPECT_EQ(browser.model()->rowCount(), 0);
}

} // namespace
