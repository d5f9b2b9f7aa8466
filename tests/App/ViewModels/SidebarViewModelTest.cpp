/*
 * Tests the sidebar's item values and the view model that holds the current selection. The
 * SidebarItem tests check the mapping between kinds, ids and titles, equality and hashing of theme
 * items, and which remembered id strings parse. The SidebarViewModel tests check that a selection
 * is read from the shared Settings key at construction, written back on every set, and announced
 * only when it changes. They also check that the theme tree follows catalog-update notifications
 * without disturbing the selection. Each fixture test starts and ends with cleared view-model
 * settings, so every model sees a first launch unless the test writes the key itself.
 */
#include "ViewModelTestSupport.h"

#include "QtPrinters.h"
#include "ViewModels/SidebarItem.h"
#include "ViewModels/SidebarViewModel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using Kestrova::Settings;
using Kestrova::SidebarItem;
using Kestrova::SidebarViewModel;
using Kind = SidebarItem::Kind;
using namespace KestrovaTest;

namespace {

// The key the model reads at construction and writes on each selection; tests set it to stand for
// an earlier launch.
const QString kKey = QStringLiteral("sidebar.lastSelectedItem");

class SidebarViewModelTest : public ::testing::Test
{
protected:
    // Clearing in both SetUp and TearDown keeps a selection stored by one test from showing up as
    // the restored choice in the next.
    void SetUp() override { clearViewModelSettings(); }
    void TearDown() override { clearViewModelSettings(); }

    // The "<missing>" default lets assertions tell an absent key apart from any stored id.
    static QString stored() { return Settings::shared().string(kKey, QStringLiteral("<missing>")); }
};

// Each kind's id must turn back into an equal item through fromId. catalogAll shares the title
// "All Sets" with allSets, so only the id and the collection flag tell them apart.
TEST(SidebarItemTest, IdsTitlesAndTheCollectionCatalogSplit)
{
    const struct
    {
        Kind kind;
        const char *id;
        const char *title;
        bool collection;
    } cases[] = {
        { Kind::allSets, "all_sets", "All Sets", true },
        { Kind::favorites, "favorites", "Favorites", true },
        { Kind::wishlist, "wishlist", "Wishlist", true },
        { Kind::recentlyAdded, "recently_added", "Recently Added", true },
        { Kind::unknownAcquisition, "unknown_acquisition", "Unknown Acquisition", true },
        { Kind::unknownCondition, "unknown_condition", "Unknown Condition", true },
        { Kind::retired, "retired", "Retired", true },
        { Kind::noPricing, "no_pricing", "No Pricing", true },
        { Kind::outdatedPricing, "outdated_pricing", "Outdated Pricing", true },
        { Kind::trash, "trash", "Trash", true },
        { Kind::inventory, "inventory", "Inventory", true },
        { Kind::catalogAll, "catalog_all", "All Sets", false },
        { Kind::catalogAllThemes, "catalog_all_themes", "All Themes", false },
    };
    for (const auto &c : cases) {
        const SidebarItem item(c.kind);
        EXPECT_EQ(item.id(), QLatin1String(c.id));
        EXPECT_EQ(item.title(), QLatin1String(c.title));
        EXPECT_EQ(item.isCollectionItem(), c.collection) << c.id;
        EXPECT_EQ(SidebarItem::fromId(QLatin1String(c.id), nullptr), item) << c.id;
    }
    // The theme number goes into the id with its sign, so -12 gives "catalog_theme_-12". The name
    // is kept as given, markup included.
    const SidebarItem theme = SidebarItem::catalogTheme(-12, QStringLiteral("<b>Bold</b>"));
    EXPECT_EQ(theme.id(), QStringLiteral("catalog_theme_-12"));
    EXPECT_EQ(theme.title(), QStringLiteral("<b>Bold</b>"));
    EXPECT_TRUE(theme.isCatalogItem());
}

TEST(SidebarItemTest, ThemesAreEqualOnlyWithTheSameIdAndName)
{
    const SidebarItem police = SidebarItem::catalogTheme(3, QStringLiteral("Police"));
    EXPECT_EQ(police, SidebarItem::catalogTheme(3, QStringLiteral("Police")));
    // Equality compares the name as well as the number, yet the id depends on the number alone.
    // Two unequal items can therefore store the same id.
    EXPECT_NE(police, SidebarItem::catalogTheme(3, QStringLiteral("")));
    EXPECT_EQ(police.id(), SidebarItem::catalogTheme(3, QStringLiteral("")).id());
    EXPECT_NE(police, SidebarItem::catalogTheme(4, QStringLiteral("Police")));
    EXPECT_NE(SidebarItem(Kind::allSets), SidebarItem(Kind::catalogAll));
    // Equal items must hash alike to be usable as QHash or QSet keys.
    EXPECT_EQ(qHash(police), qHash(SidebarItem::catalogTheme(3, QStringLiteral("Police"))));
}

// Rejected here: a missing number, letters, trailing junk, two signs, spaces, a bare minus, a
// value beyond qint64, and kind ids with other case or a trailing space. The exact qint64 limits
// still parse.
TEST(SidebarItemTest, RememberedIdsThatNoVersionWritesGiveNothing)
{
    SharedCatalog catalog;
    for (const char *id : { "catalog_theme_", "catalog_theme_abc", "catalog_theme_12x", "catalog_theme_+-7",
             "catalog_theme_--7", "catalog_theme_ 7", "catalog_theme_7 ", "catalog_theme_-",
             "catalog_theme_99999999999999999999", "All_Sets", "all_sets ", "", "catalog_theme" })
        EXPECT_FALSE(SidebarItem::fromId(QLatin1String(id))) << id;
    EXPECT_EQ(SidebarItem::fromId(QStringLiteral("catalog_theme_9223372036854775807"))->themeID(),
        std::numeric_limits<qint64>::max());
    EXPECT_EQ(SidebarItem::fromId(QStringLiteral("catalog_theme_-9223372036854775808"))->themeID(),
        std::numeric_limits<qint64>::min());
}

// With nothing stored, the model picks allSets and writes its id at once, before any call to
// setSelectedItem.
TEST_F(SidebarViewModelTest, FirstLaunchSelectsAllSetsAndRemembersIt)
{
    SidebarViewModel model(nullptr);
    EXPECT_EQ(model.selectedItem(), SidebarItem(Kind::allSets));
    EXPECT_EQ(model.selectedItemId(), QStringLiteral("all_sets"));
    EXPECT_EQ(stored(), QStringLiteral("all_sets"));
}

// storedAfter shows two rules. An id that fails to parse leaves no selection and stays stored
// unchanged. "+7" parses but is rewritten as "catalog_theme_7". Theme names come from the catalog
// by number, and numbers it lacks (-4, 12345) get an empty name.
TEST_F(SidebarViewModelTest, RestoresRememberedSelections)
{
    SharedCatalog catalog;
    const struct
    {
        const char *stored;
        std::optional<SidebarItem> expected;
        const char *storedAfter;
    } cases[] = {
        { "trash", SidebarItem(Kind::trash), "trash" },
        { "catalog_all_themes", SidebarItem(Kind::catalogAllThemes), "catalog_all_themes" },
        { "catalog_theme_3", SidebarItem::catalogTheme(3, QStringLiteral("Police")), "catalog_theme_3" },
        { "catalog_theme_+7", SidebarItem::catalogTheme(7, QStringLiteral("Ultimate Collector Series")),
            "catalog_theme_7" },
        { "catalog_theme_-4", SidebarItem::catalogTheme(-4, QString()), "catalog_theme_-4" },
        { "catalog_theme_12345", SidebarItem::catalogTheme(12345, QString()), "catalog_theme_12345" },
        { "catalog_theme_", std::nullopt, "catalog_theme_" },
        { "catalog_theme_abc", std::nullopt, "catalog_theme_abc" },
        { "catalog_theme_12x", std::nullopt, "catalog_theme_12x" },
        { "Trash", std::nullopt, "Trash" },
    };
    for (const auto &c : cases) {
        // The key is written before each model is built, because the model reads it only in its
        // constructor.
        Settings::shared().setValue(kKey, QString::fromLatin1(c.stored));
        SidebarViewModel model(nullptr);
        EXPECT_EQ(model.selectedItem(), c.expected) << c.stored;
        EXPECT_EQ(stored(), QLatin1String(c.storedAfter)) << c.stored;
        if (c.expected) {
            EXPECT_EQ(model.selectedItem()->title(), c.expected->title());
        }
    }
}

// With no shared catalog the tree is empty and the path is empty, but the remembered theme is
// still selected by its number.
TEST_F(SidebarViewModelTest, WithoutCatalogARememberedThemeKeepsItsIdWithAnEmptyName)
{
    Kestrova::RebrickableCatalog::setShared(nullptr);
    Settings::shared().setValue(kKey, QStringLiteral("catalog_theme_158"));
    SidebarViewModel model(nullptr);
    EXPECT_TRUE(model.themeTree().empty());
    EXPECT_EQ(model.selectedItem(), SidebarItem::catalogTheme(158, QString()));
    EXPECT_EQ(model.selectedItem()->title(), QString());
    EXPECT_TRUE(model.selectedThemePath().isEmpty());
}

// The counts step from 1 to 4 as follows. Re-setting trash after removing the key writes it again
// without a signal. Clearing signals but keeps "trash" stored. Police and then Polizei under theme
// 3 are two different values, so each one signals.
TEST_F(SidebarViewModelTest, EveryPresentSelectionIsWrittenButOnlyChangesNotify)
{
    SidebarViewModel model(nullptr);
    QSignalSpy changed(&model, &SidebarViewModel::selectedItemChanged);

    model.setSelectedItem(SidebarItem(Kind::trash));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(stored(), QStringLiteral("trash"));

    Settings::shared().remove(kKey);
    // The key was removed just before, so a stored "trash" afterwards can only come from this
    // call.
    model.setSelectedItem(SidebarItem(Kind::trash));
    EXPECT_EQ(changed.count(), 1) << "an equal value does not notify";
    EXPECT_EQ(stored(), QStringLiteral("trash")) << "but is written again";

    model.setSelectedItem(std::nullopt);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(model.hasSelection());
    EXPECT_EQ(stored(), QStringLiteral("trash")) << "clearing keeps the last choice remembered";

    model.setSelectedItem(SidebarItem::catalogTheme(3, QStringLiteral("Police")));
    model.setSelectedItem(SidebarItem::catalogTheme(3, QStringLiteral("Polizei")));
    EXPECT_EQ(changed.count(), 4) << "a theme renamed is another value";
    EXPECT_EQ(stored(), QStringLiteral("catalog_theme_3"));
}

// The first model is destroyed before the second is built, so the second can only learn the choice
// from the stored setting.
TEST_F(SidebarViewModelTest, AnotherWindowRestoresTheLastChoice)
{
    {
        SidebarViewModel first(nullptr);
        first.setSelectedItem(SidebarItem(Kind::favorites));
    }
    SidebarViewModel second(nullptr);
    EXPECT_EQ(second.selectedItem(), SidebarItem(Kind::favorites));
}

TEST_F(SidebarViewModelTest, ThemeTreeFollowsCatalogRebuildsAndKeepsTheSelection)
{
    SharedCatalog catalog;
    Settings::shared().setValue(kKey, QStringLiteral("catalog_theme_3"));
    SidebarViewModel model(nullptr);
    ASSERT_FALSE(model.themeTree().empty());
    std::vector<QString> roots;
    for (const auto &node : model.themeTree())
        roots.push_back(node.name);
    // The expected order puts the lowercase "city" after the capitalized root names.
    EXPECT_EQ(roots, (std::vector<QString> { "Castle", "Star Wars", "Technic", "city" }));

    QSignalSpy treeChanged(&model, &SidebarViewModel::themeTreeChanged);
    QSignalSpy selectionChanged(&model, &SidebarViewModel::selectedItemChanged);
    // The rebuild leaves one root theme with one child. The tree arrives through a later
    // notification, which is why the test waits for treeChanged.
    catalog.rebuild(R"(
INSERT INTO themes VALUES (20, 'Ideas', NULL), (21, 'Books', 20);
INSERT INTO sets VALUES ('21309-1', 'NASA Apollo Saturn V', 2017, 21, 1969, NULL);
)");
    ASSERT_TRUE(waitUntil([&] { return treeChanged.count() == 1; }));
    ASSERT_EQ(model.themeTree().size(), 1u);
    EXPECT_EQ(model.themeTree()[0].name, QStringLiteral("Ideas"));
    EXPECT_EQ(model.themeTree()[0].children[0].name, QStringLiteral("Books"));
    // Theme 3 is absent from the new tree, yet the selection keeps its old name and sends no
    // signal.
    EXPECT_EQ(selectionChanged.count(), 0);
    EXPECT_EQ(model.selectedItem(), SidebarItem::catalogTheme(3, QStringLiteral("Police")))
        << "the selection stays although its theme is gone";

    // A rebuild after which no catalog opens leaves the old tree on screen.
    Kestrova::RebrickableCatalog::setShared(nullptr);
    // The update is posted with no shared catalog. Keeping a size of 1 shows that a failed reopen
    // does not empty the tree.
    Kestrova::NotificationCenter::shared().post(Kestrova::NotificationCenter::catalogDatabaseDidUpdateName);
    drainEvents();
    EXPECT_EQ(model.themeTree().size(), 1u);
}

TEST_F(SidebarViewModelTest, ANotificationAfterTheViewModelIsGoneIsHarmless)
{
    SharedCatalog catalog;
    auto *model = new SidebarViewModel(nullptr);
    delete model;
    // Posting after the delete must not reach the destroyed model; the test passes simply by not
    // crashing.
    Kestrova::NotificationCenter::shared().post(Kestrova::NotificationCenter::catalogDatabaseDidUpdateName);
    drainEvents();
    SUCCEED();
}

TEST_F(SidebarViewModelTest, ThemePathsTellWhichBranchesMustBeOpenToShowASelection)
{
    SharedCatalog catalog;
    Settings::shared().setValue(kKey, QStringLiteral("catalog_theme_10"));
    SidebarViewModel model(nullptr);
    // A path lists the theme numbers from the root down to the theme itself, so theme 10 under
    // theme 9 gives {9, 10}. A root gives just its own number.
    EXPECT_EQ(model.selectedThemePath(), (QList<qint64> { 9, 10 }));
    EXPECT_EQ(model.themePath(7), (QList<qint64> { 6, 7 }));
    EXPECT_EQ(model.themePath(1), (QList<qint64> { 1 }));
    EXPECT_TRUE(model.themePath(5).isEmpty()) << "a theme without sets is not in the tree";
    EXPECT_TRUE(model.themePath(12345).isEmpty());
    // Selecting anything other than a catalog theme leaves selectedThemePath empty.
    model.setSelectedItem(SidebarItem(Kind::catalogAll));
    EXPECT_TRUE(model.selectedThemePath().isEmpty());
}

} // namespace
