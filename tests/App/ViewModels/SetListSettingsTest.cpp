/*
 * Checks how the set list view model keeps its list choices in the shared Settings store: sort
 * column and direction for the collection and for the catalog, and grid view. It also checks how
 * those choices turn into sort descriptor lists. Each test clears settings before and after
 * itself, writes raw values with `store`, builds a fresh model that reads them when it is
 * constructed, and reads back what was written with `stored`. `describe` flattens descriptors into
 * "keyPath asc|desc" strings, so expected orders can be written as string lists.
 */
#include "ViewModelTestSupport.h"

#include "QtPrinters.h"
#include "ViewModels/SetListViewModel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using Kestrova::SetListViewModel;
using Kestrova::Settings;
using Kestrova::SortDescriptor;
using SortColumn = SetListViewModel::SortColumn;
using Order = SortDescriptor::Order;
using namespace KestrovaTest;

namespace {

// "keyPath asc|desc" per comparator, for readable comparisons.
QStringList describe(const QList<SortDescriptor> &order)
{
    QStringList parts;
    for (const SortDescriptor &d : order)
        parts << d.keyPath() + (d.isAscending() ? QStringLiteral(" asc") : QStringLiteral(" desc"));
    return parts;
}

QVariant stored(const char *key)
{
    // The "<missing>" default lets a test tell an absent key apart from a stored false or an empty
    // string.
    return Settings::shared().value(QString::fromLatin1(key), QStringLiteral("<missing>"));
}

class SetListSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { clearViewModelSettings(); }
    void TearDown() override { clearViewModelSettings(); }

    static void store(const char *key, const QVariant &value)
    {
        Settings::shared().setValue(QString::fromLatin1(key), value);
    }
};

// A fresh model sorts the collection by name ascending and the catalog by year descending, with
// name ascending as the tie-break. Reading these defaults writes no key.
TEST_F(SetListSettingsTest, FirstLaunchDefaultsWriteNothing)
{
    SetListViewModel model(testEnvironment());
    EXPECT_EQ(model.collectionSortColumn(), SortColumn::name);
    EXPECT_TRUE(model.collectionSortAscending());
    EXPECT_EQ(model.catalogSortColumn(), SortColumn::year);
    EXPECT_FALSE(model.catalogSortAscending());
    EXPECT_TRUE(model.isGridView());
    EXPECT_EQ(model.searchText(), QString());
    EXPECT_FALSE(model.currentCatalogThemeID());
    EXPECT_EQ(describe(model.collectionSortOrder()), QStringList({ "catalogSet.name asc" }));
    EXPECT_EQ(describe(model.catalogSortOrder()), QStringList({ "year desc", "name asc" }));
    for (const char *key : { "collectionSortColumn", "collectionSortAscending", "catalogSortColumn",
             "catalogSortAscending", "collectionIsGridView" })
        EXPECT_EQ(stored(key), QStringLiteral("<missing>")) << key;
}

TEST_F(SetListSettingsTest, StoredSettingsAreReadAndColumnsNoComparatorExpressesAreRewritten)
{
    const struct
    {
        // A null column or an empty optional leaves that key unset before the model is built.
        const char *collectionColumn; // null: not stored
        std::optional<bool> collectionAscending;
        const char *catalogColumn;
        std::optional<bool> catalogAscending;
        QStringList collectionOrder;
        QStringList catalogOrder;
        // The three *After fields are the raw stored values once the model is built, showing which
        // keys it rewrote during construction.
        QVariant collectionColumnAfter;
        // Example: with dateAdded for both lists, the collection sorts "dateAdded asc". The
        // catalog has no such comparator, so its column is rewritten to "year" and its direction
        // to false.
        QVariant catalogColumnAfter;
        QVariant catalogAscendingAfter;
    } cases[] = {
        // "value" sorts as name, so the stored column becomes "name".
        { "value", true, nullptr, std::nullopt, { "catalogSet.name asc" }, { "year desc", "name asc" }, "name",
            "<missing>", "<missing>" },
        // A descending default column: the comparators follow, nothing is rewritten.
        { nullptr, false, nullptr, std::nullopt, { "catalogSet.name desc" }, { "year desc", "name asc" }, "<missing>",
            "<missing>", "<missing>" },
        // An unknown column takes the default and its text stays until the column is written.
        { "Name", std::nullopt, "bogus", std::nullopt, { "catalogSet.name asc" }, { "year desc", "name asc" }, "Name",
            "bogus", "<missing>" },
        { "year", false, "pieces", true, { "catalogSet.year desc", "catalogSet.name asc" }, { "numParts asc" }, "year",
            "pieces", true },
        // Catalog columns without a catalog comparator become year, descending.
        { "dateAdded", true, "dateAdded", true, { "dateAdded asc" }, { "year desc" }, "dateAdded", "year", false },
        { "condition", false, "condition", true, { "overallCondition desc" }, { "year desc" }, "condition", "year",
            false },
        { "setNumber", true, "value", false, { "catalogSet.setNumber asc" }, { "year desc" }, "setNumber", "year",
            false },
        { "pieces", true, "setNumber", false, { "catalogSet.pieceCount asc" }, { "setNum desc" }, "pieces", "setNumber",
            false },
    };
    for (const auto &c : cases) {
        // All cases share the process-wide store, so each one starts from cleared settings.
        clearViewModelSettings();
        if (c.collectionColumn)
            store("collectionSortColumn", QString::fromLatin1(c.collectionColumn));
        if (c.collectionAscending)
            store("collectionSortAscending", *c.collectionAscending);
        if (c.catalogColumn)
            store("catalogSortColumn", QString::fromLatin1(c.catalogColumn));
        if (c.catalogAscending)
            store("catalogSortAscending", *c.catalogAscending);
        SetListViewModel model(testEnvironment());
        const std::string label = std::string(c.collectionColumn ? c.collectionColumn : "-") + "/"
            + (c.catalogColumn ? c.catalogColumn : "-");
        EXPECT_EQ(describe(model.collectionSortOrder()), c.collectionOrder) << label;
        EXPECT_EQ(describe(model.catalogSortOrder()), c.catalogOrder) << label;
        EXPECT_EQ(stored("collectionSortColumn"), c.collectionColumnAfter) << label;
        EXPECT_EQ(stored("catalogSortColumn"), c.catalogColumnAfter) << label;
        // Compared as text, so a stored bool and the expected bool agree, and "<missing>" still
        // differs from both.
        EXPECT_EQ(stored("catalogSortAscending").toString(), c.catalogAscendingAfter.toString()) << label;
    }
}

// Grid view and collection ascending both default to true, so the model must read a stored false
// instead of treating it as absent.
TEST_F(SetListSettingsTest, AStoredFalseIsNotAMissingKey)
{
    store("collectionIsGridView", false);
    store("catalogSortAscending", false);
    store("collectionSortAscending", false);
    SetListViewModel model(testEnvironment());
    EXPECT_FALSE(model.isGridView());
    EXPECT_FALSE(model.collectionSortAscending());
    EXPECT_FALSE(model.catalogSortAscending());
}

TEST_F(SetListSettingsTest, SettingsAreWrittenOnEveryAssignmentButNotifyOnlyOnChange)
{
    SetListViewModel model(testEnvironment());
    QSignalSpy grid(&model, &SetListViewModel::isGridViewChanged);
    QSignalSpy column(&model, &SetListViewModel::collectionSortColumnChanged);

    // True equals the default, so no change signal is emitted, yet the key is still written.
    model.setGridView(true);
    EXPECT_EQ(grid.count(), 0);
    EXPECT_EQ(stored("collectionIsGridView"), true) << "an equal value is written too";
    model.setGridView(false);
    EXPECT_EQ(grid.count(), 1);
    EXPECT_EQ(stored("collectionIsGridView"), false);

    // Name is already the column, so the spy stays at zero, but "name" is stored.
    model.setCollectionSortColumn(SortColumn::name);
    EXPECT_EQ(column.count(), 0);
    EXPECT_EQ(stored("collectionSortColumn"), QStringLiteral("name"));
    model.setCatalogSortColumn(SortColumn::pieces);
    model.setCatalogSortAscending(true);
    model.setCollectionSortAscending(false);
    EXPECT_EQ(stored("catalogSortColumn"), QStringLiteral("pieces"));
    EXPECT_EQ(stored("catalogSortAscending"), true);
    EXPECT_EQ(stored("collectionSortAscending"), false);

    // A second model on the same settings reads back every value written above, so the choices
    // outlive the instance that made them.
    SetListViewModel restarted(testEnvironment());
    EXPECT_FALSE(restarted.isGridView());
    EXPECT_EQ(restarted.catalogSortColumn(), SortColumn::pieces);
    EXPECT_TRUE(restarted.catalogSortAscending());
    EXPECT_FALSE(restarted.collectionSortAscending());
}

// A single header comparator is mapped back to a column and a direction, and both are stored.
TEST_F(SetListSettingsTest, AHeaderComparatorBecomesTheCollectionSortColumn)
{
    SetListViewModel model(testEnvironment());
    const struct
    {
        const char *keyPath;
        Order order;
        SortColumn column;
        bool ascending;
    } cases[] = {
        { "catalogSet.year", Order::descending, SortColumn::year, false },
        { "catalogSet.setNumber", Order::ascending, SortColumn::setNumber, true },
        { "catalogSet.pieceCount", Order::descending, SortColumn::pieces, false },
        { "dateAdded", Order::ascending, SortColumn::dateAdded, true },
        { "overallCondition", Order::descending, SortColumn::condition, false },
        { "catalogSet.name", Order::descending, SortColumn::name, false },
        // A comparator on any other key path: name, ascending.
        { "catalogSet", Order::descending, SortColumn::name, true },
        { "catalogSet.themeName", Order::descending, SortColumn::name, true },
    };
    for (const auto &c : cases) {
        model.setCollectionSortOrder({ SortDescriptor(QLatin1String(c.keyPath), c.order) });
        EXPECT_EQ(model.collectionSortColumn(), c.column) << c.keyPath;
        EXPECT_EQ(model.collectionSortAscending(), c.ascending) << c.keyPath;
        EXPECT_EQ(stored("collectionSortColumn"), SetListViewModel::rawValue(c.column)) << c.keyPath;
        EXPECT_EQ(stored("collectionSortAscending"), c.ascending) << c.keyPath;
    }

    // The spy is created after the loop, so it counts only the two calls below.
    QSignalSpy orderChanged(&model, &SetListViewModel::collectionSortOrderChanged);
    // Setting an equal list emits nothing. An empty list emits once, but the column stays name,
    // left over from the last case above.
    model.setCollectionSortOrder(model.collectionSortOrder());
    EXPECT_EQ(orderChanged.count(), 0);
    model.setCollectionSortOrder({});
    EXPECT_EQ(orderChanged.count(), 1);
    EXPECT_EQ(model.collectionSortColumn(), SortColumn::name) << "an empty list changes no column";
}

// Each column maps to its descriptor list. Year adds a name-ascending tie-break whatever its own
// direction, and value sorts as name.
TEST_F(SetListSettingsTest, CollectionComparatorsPerColumn)
{
    SetListViewModel model(testEnvironment());
    const struct
    {
        SortColumn column;
        bool ascending;
        QStringList order;
    } cases[] = {
        { SortColumn::name, false, { "catalogSet.name desc" } },
        { SortColumn::setNumber, true, { "catalogSet.setNumber asc" } },
        { SortColumn::year, false, { "catalogSet.year desc", "catalogSet.name asc" } },
        { SortColumn::pieces, false, { "catalogSet.pieceCount desc" } },
        { SortColumn::dateAdded, false, { "dateAdded desc" } },
        { SortColumn::condition, true, { "overallCondition asc" } },
        { SortColumn::value, false, { "catalogSet.name desc" } },
    };
    for (const auto &c : cases) {
        model.setCollectionSortColumn(c.column);
        model.setCollectionSortAscending(c.ascending);
        EXPECT_EQ(describe(model.makeCollectionSortOrder()), c.order)
            << SetListViewModel::rawValue(c.column).toStdString();
        // With no sidebar item set, the model's current descriptors equal the collection order.
        EXPECT_EQ(describe(model.sortDescriptors()), c.order);
    }
}

TEST_F(SetListSettingsTest, RawValuesOfTheSortColumns)
{
    const QStringList raw { "name", "setNumber", "year", "pieces", "dateAdded", "condition", "value" };
    // Enum values 0 to 6 line up in order with these raw strings, in both directions.
    for (int i = 0; i < raw.size(); ++i) {
        EXPECT_EQ(SetListViewModel::rawValue(SortColumn(i)), raw[i]);
        EXPECT_EQ(SetListViewModel::sortColumnFromRawValue(raw[i]), SortColumn(i));
    }
    // Parsing is case-sensitive: "Year" gives no column.
    EXPECT_FALSE(SetListViewModel::sortColumnFromRawValue(QStringLiteral("Year")));
}

TEST_F(SetListSettingsTest, EveryRequestForSearchFocusIsSignalled)
{
    SetListViewModel model(testEnvironment());
    QSignalSpy spy(&model, &SetListViewModel::searchFocusRequested);
    // Repeated requests are not merged; each one emits its own signal.
    model.requestSearchFocus();
    model.requestSearchFocus();
    EXPECT_EQ(spy.count(), 2);
}

} // namespace
