/*
 * Tests the spreadsheet view model against a live in-memory store. The model reads copies from the
 * view context, filters them by the shared status setting, search text and date bounds, and
 * exposes them as a table model with counts and per-currency totals. Changes arrive two ways:
 * edits in the view context delivered by processPendingChanges, and background-context saves that
 * merge later and are awaited with waitUntil. Each table model is watched by a
 * QAbstractItemModelTester and signal spies, checking both the resulting rows and that they change
 * through row signals rather than resets.
 */
#include "InventoryTestSupport.h"
#include "ViewModelTestSupport.h"

#include "ViewModels/Formatters.h"
#include "ViewModels/InventorySpreadsheetModel.h"
#include "ViewModels/InventorySpreadsheetViewModel.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using Kestrova::BrickSet;
using Kestrova::CatalogSet;
using Kestrova::Context;
using Kestrova::InventorySpreadsheetModel;
using Kestrova::InventorySpreadsheetViewModel;
using Kestrova::Settings;
using KestrovaCore::Decimal;
using namespace KestrovaTest;

namespace {

class InventorySpreadsheetViewModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The status filter lives in the shared settings and outlives a test. It is cleared first
        // so each test starts from the default.
        Settings::shared().remove(QStringLiteral("inventoryStatusFilter"));
        container = openMemoryStore();
        ASSERT_TRUE(container);
    }
    // Cleared again so a value set by one test cannot leak into later ones.
    void TearDown() override { Settings::shared().remove(QStringLiteral("inventoryStatusFilter")); }

    Context &context() { return container->viewContext(); }

    // Each call makes a new catalog set, even for a number already used, so copies never share a
    // set. The flags are set before any save.
    BrickSet *copyOf(const QString &number, const QString &name, bool disposed = false, bool trashed = false)
    {
        auto *set = context().insert<CatalogSet>();
        set->setSetNumber(number);
        set->setName(name);
        set->setYear(2020);
        auto *copy = context().insert<BrickSet>();
        copy->setId(QUuid::createUuid());
        copy->setDateAdded(QDateTime::currentDateTimeUtc());
        copy->setCatalogSet(set);
        copy->setIsDisposed(disposed);
        copy->setIsTrashed(trashed);
        return copy;
    }

    static QStringList numbers(const InventorySpreadsheetViewModel &vm)
    {
        QStringList result;
        for (const Kestrova::InventoryRows::Entry *copy : vm.rows())
            result.append(copy->set ? copy->set->setNumber : QString());
        return result;
    }

    std::unique_ptr<Kestrova::Container> container;
};

TEST_F(InventorySpreadsheetViewModelTest, RowsFollowTheStoreTheSettingAndTheSearch)
{
    copyOf("200-1", "Castle");
    copyOf("1000-1", "Station", true);
    copyOf("300-1", "Trashed", false, true);
    // Saved before the view model exists, so the copies are in the store when it first reads them.
    ASSERT_TRUE(context().save().has_value());

    InventorySpreadsheetViewModel vm(context(), Settings::shared());
    // The tester is parented to vm and dies with it. Fatal mode aborts on any model signal that
    // breaks item-model rules.
    new QAbstractItemModelTester(vm.tableModel(), QAbstractItemModelTester::FailureReportingMode::Fatal, &vm);
    EXPECT_EQ(numbers(vm), QStringList({ "1000-1", "200-1" })) << "the trash is left out";
    EXPECT_EQ(vm.inStockCount(), 1);
    // The trashed copy is counted nowhere.
    EXPECT_EQ(vm.disposedCount(), 1);

    QSignalSpy rowsChanged(&vm, &InventorySpreadsheetViewModel::rowsChanged);
    // Changing only the shared setting refilters at once with a single rowsChanged. With only
    // disposed rows listed, inStockCount drops to 0, so the counts cover the rows shown.
    Settings::shared().setValue(QStringLiteral("inventoryStatusFilter"), QStringLiteral("disposed"));
    EXPECT_EQ(numbers(vm), QStringList({ "1000-1" }));
    EXPECT_EQ(vm.inStockCount(), 0);
    EXPECT_EQ(rowsChanged.count(), 1);
    // Back to all so the search below sees every copy.
    Settings::shared().setValue(QStringLiteral("inventoryStatusFilter"), QStringLiteral("all"));

    // The search ignores case: CAST finds Castle.
    vm.setSearchText(QStringLiteral("CAST"));
    EXPECT_EQ(numbers(vm), QStringList({ "200-1" }));
    vm.setSearchText(QString());

    // A copy saved by another context arrives by the merge; a renamed set is searched by its new name.
    container
        ->performBackgroundTask([](Context &background) {
            // Runs in a background context. waitForFinished covers only the task and its save; the
            // merge into the view context comes later, hence the waitUntil below.
            auto *set = background.insert<CatalogSet>();
            set->setSetNumber(QStringLiteral("150-1"));
            set->setName(QStringLiteral("Harbour"));
            auto *copy = background.insert<BrickSet>();
            copy->setId(QUuid::createUuid());
            copy->setDateAdded(QDateTime::currentDateTimeUtc());
            copy->setCatalogSet(set);
            EXPECT_TRUE(background.save().has_value());
        })
        .waitForFinished();
    ASSERT_TRUE(waitUntil([&] { return vm.rowCount() == 3; }));
    EXPECT_EQ(numbers(vm), QStringList({ "1000-1", "150-1", "200-1" }));
    // After the merge, row 2 is the 200-1 copy. Its set is renamed in the view context, and the
    // rename is processed before searching.
    context().existingObject<BrickSet>(vm.rows()[2]->id)->catalogSet()->setName(QStringLiteral("Fortress"));
    context().processPendingChanges();
    vm.setSearchText(QStringLiteral("fort"));
    // fort finds Fortress, so the search reads the set's current name, not the one from when the
    // row was loaded.
    EXPECT_EQ(numbers(vm), QStringList({ "200-1" }));
}

// An edit reads again only the copy edited and repaints only its row; the filter, counts and totals follow.
TEST_F(InventorySpreadsheetViewModelTest, AnEditRepaintsOnlyItsRow)
{
    copyOf("100-1", "Castle");
    BrickSet *edited = copyOf("200-1", "Station");
    copyOf("300-1", "Harbour");
    ASSERT_TRUE(context().save().has_value());
    // Set before construction, so the model starts with only the in-stock rows.
    Settings::shared().setValue(QStringLiteral("inventoryStatusFilter"), QStringLiteral("inStock"));
    InventorySpreadsheetViewModel vm(context(), Settings::shared());
    new QAbstractItemModelTester(vm.tableModel(), QAbstractItemModelTester::FailureReportingMode::Fatal, &vm);
    QSignalSpy repainted(vm.tableModel(), &QAbstractItemModel::dataChanged);

    // The edited copy sits in row 1 of three. The price change must emit one dataChanged whose two
    // ends are both row 1.
    edited->setPricePaid(Decimal(12));
    context().processPendingChanges();
    ASSERT_EQ(repainted.count(), 1);
    EXPECT_EQ(repainted[0][0].toModelIndex().row(), 1);
    EXPECT_EQ(repainted[0][1].toModelIndex().row(), 1);
    // The footer total picks up the new price as one currency total.
    EXPECT_EQ(vm.totalPaid().size(), 1);

    // Saved elsewhere and merged: out of the in-stock rows, into the disposed count.
    repainted.clear();
    const Kestrova::ObjectID id = edited->objectID();
    // Saves the price edit in the view context before the background context changes the same
    // copy.
    ASSERT_TRUE(context().save().has_value());
    container
        ->performBackgroundTask([id](Context &background) {
            background.existingObject<BrickSet>(id)->setIsDisposed(true);
            EXPECT_TRUE(background.save().has_value());
        })
        .waitForFinished();
    // Disposing elsewhere removes the row from the in-stock list. The wait covers the merge
    // arriving asynchronously.
    ASSERT_TRUE(waitUntil([&] { return vm.rowCount() == 2; }));
    EXPECT_EQ(numbers(vm), QStringList({ "100-1", "300-1" }));
    EXPECT_EQ(vm.inStockCount(), 2);
    // Its row is removed rather than repainted, so no dataChanged arrives.
    EXPECT_EQ(repainted.count(), 0) << "no row left to repaint";
    Settings::shared().setValue(QStringLiteral("inventoryStatusFilter"), QStringLiteral("all"));
    // Under all, the disposed copy shows again and is counted.
    EXPECT_EQ(vm.disposedCount(), 1);
}

// The rows follow single copies without reading the collection again: a copy that was only read, never
// loaded, edited here; copies trashed, restored and deleted elsewhere; a copy added here and saved. Rows
// move, come and go by row signals (never a reset or a new layout) and keep the store's order.
TEST_F(InventorySpreadsheetViewModelTest, SingleCopiesMoveComeAndGoInPlace)
{
    // Saved by another context: the view context has none of them as objects.
    QList<Kestrova::ObjectID> ids;
    // All four copies are made and saved in a background context, so the view context holds none
    // of them as objects. Their IDs are collected inside the task.
    container
        ->performBackgroundTask([&ids](Context &background) {
            for (const char *number : { "100-1", "200-1", "300-1", "400-1" }) {
                auto *set = background.insert<CatalogSet>();
                set->setSetNumber(QString::fromLatin1(number));
                auto *copy = background.insert<BrickSet>();
                copy->setId(QUuid::createUuid());
                copy->setDateAdded(QDateTime::currentDateTimeUtc());
                copy->setCatalogSet(set);
            }
            EXPECT_TRUE(background.save().has_value());
            auto copies = background.fetch<BrickSet>(BrickSet::fetchRequest());
            for (BrickSet *copy : *copies)
                ids.append(copy->objectID());
        })
        .waitForFinished();
    ASSERT_EQ(ids.size(), 4);
    // The assertions below need key order to match creation order: firstID is the 100-1 copy and
    // fourthID the 400-1 copy.
    std::sort(ids.begin(), ids.end(), [](const auto &a, const auto &b) { return a.key() < b.key(); });
    const Kestrova::ObjectID firstID = ids[0], secondID = ids[1], thirdID = ids[2], fourthID = ids[3];
    // Delivers queued events, such as the merge of that save, before the view model is built.
    QCoreApplication::processEvents();
    InventorySpreadsheetViewModel vm(context(), Settings::shared());
    new QAbstractItemModelTester(vm.tableModel(), QAbstractItemModelTester::FailureReportingMode::Fatal, &vm);
    QSignalSpy relaidOut(vm.tableModel(), &QAbstractItemModel::layoutChanged);
    QSignalSpy reset(vm.tableModel(), &QAbstractItemModel::modelReset);
    QSignalSpy moved(vm.tableModel(), &QAbstractItemModel::rowsMoved);
    ASSERT_EQ(numbers(vm), QStringList({ "100-1", "200-1", "300-1", "400-1" }));

    // Edited here into another set: its row moves behind the copy of that set that is older.
    CatalogSet *castle = context().existingObject<BrickSet>(firstID)->catalogSet();
    // The 400-1 copy moves onto the 100-1 set and lands at index 1, after the older 100-1 copy,
    // through one rowsMoved.
    context().existingObject<BrickSet>(fourthID)->setCatalogSet(castle);
    context().processPendingChanges();
    EXPECT_EQ(numbers(vm), QStringList({ "100-1", "100-1", "200-1", "300-1" }));
    EXPECT_EQ(vm.rows()[1]->id, fourthID);
    EXPECT_EQ(moved.count(), 1);
    // Saved so the background contexts below work on the store with this set change.
    ASSERT_TRUE(context().save().has_value());

    // Runs one change in a background context, saves it, and blocks until the task ends. The merge
    // into the view context still needs a waitUntil.
    auto elsewhere = [&](const std::function<void(Context &)> &change) {
        container
            ->performBackgroundTask([&change](Context &background) {
                change(background);
                EXPECT_TRUE(background.save().has_value());
            })
            .waitForFinished();
    };
    // Trashed elsewhere: it leaves; restored: it comes back in its place.
    elsewhere([&](Context &c) { c.existingObject<BrickSet>(secondID)->setIsTrashed(true); });
    ASSERT_TRUE(waitUntil([&] { return vm.rowCount() == 3; }));
    EXPECT_EQ(numbers(vm), QStringList({ "100-1", "100-1", "300-1" }));
    elsewhere([&](Context &c) { c.existingObject<BrickSet>(secondID)->setIsTrashed(false); });
    ASSERT_TRUE(waitUntil([&] { return vm.rowCount() == 4; }));
    EXPECT_EQ(numbers(vm), QStringList({ "100-1", "100-1", "200-1", "300-1" }));
    // The restored copy returns at index 2, between the 100-1 copies and 300-1, keeping the
    // store's order.
    EXPECT_EQ(vm.rows()[2]->id, secondID);

    // Deleted elsewhere: it leaves, and the counts follow.
    elsewhere([&](Context &c) { c.deleteObject(c.existingObject<BrickSet>(thirdID)); });
    ASSERT_TRUE(waitUntil([&] { return vm.rowCount() == 3; }));
    EXPECT_EQ(numbers(vm), QStringList({ "100-1", "100-1", "200-1" }));
    // All three remaining rows are in stock, so the count follows the delete.
    EXPECT_EQ(vm.inStockCount(), 3);

    // Added here, saved, then edited: still one row, under the copy's permanent ID.
    auto *added = context().insert<BrickSet>();
    added->setId(QUuid::createUuid());
    added->setDateAdded(QDateTime::currentDateTimeUtc());
    added->setCatalogSet(castle);
    // Inserted and processed before any save, so the row appears while the copy's ID is still
    // temporary. As the newest 100-1 copy, it comes third.
    context().processPendingChanges();
    EXPECT_EQ(numbers(vm), QStringList({ "100-1", "100-1", "100-1", "200-1" }));
    // The save gives the copy its permanent ID. The later edit must update the same row rather
    // than add a second.
    ASSERT_TRUE(context().save().has_value());
    added->setIsDisposed(true);
    context().processPendingChanges();
    EXPECT_EQ(numbers(vm), QStringList({ "100-1", "100-1", "100-1", "200-1" }));
    EXPECT_EQ(vm.rows()[2]->id, added->objectID());
    EXPECT_EQ(vm.disposedCount(), 1);

    // Over the whole test, no layoutChanged or modelReset: every change came as inserts, removes,
    // moves or dataChanged.
    EXPECT_EQ(relaidOut.count(), 0);
    EXPECT_EQ(reset.count(), 0);
}

// A change of catalog sets shows only when it changes what the rows read of a set; many copies saved at
// once are read in one pass.
TEST_F(InventorySpreadsheetViewModelTest, CatalogSetsAndLargeSavesFromElsewhere)
{
    BrickSet *copy = copyOf("100-1", "Castle");
    BrickSet *station = copyOf("200-1", "Station");
    ASSERT_TRUE(context().save().has_value());
    // The set IDs are read after the save so the background contexts can look them up.
    const Kestrova::ObjectID setID = copy->catalogSet()->objectID();
    const Kestrova::ObjectID stationSetID = station->catalogSet()->objectID();
    InventorySpreadsheetViewModel vm(context(), Settings::shared());
    new QAbstractItemModelTester(vm.tableModel(), QAbstractItemModelTester::FailureReportingMode::Fatal, &vm);
    QSignalSpy repainted(vm.tableModel(), &QAbstractItemModel::dataChanged);
    QSignalSpy rowsChanged(&vm, &InventorySpreadsheetViewModel::rowsChanged);

    // A change of the set that the rows do not show.
    container
        ->performBackgroundTask([setID](Context &background) {
            // Piece count is not among the cells, so the merge brings one rowsChanged but repaints
            // nothing.
            background.existingObject<CatalogSet>(setID)->setPieceCount(999);
            EXPECT_TRUE(background.save().has_value());
        })
        .waitForFinished();
    ASSERT_TRUE(waitUntil([&] { return rowsChanged.count() == 1; }));
    EXPECT_EQ(repainted.count(), 0);

    // Renumbered: the copy moves, its cell and the search follow.
    container
        ->performBackgroundTask([setID](Context &background) {
            // Renumbering 100-1 to 300-1 moves its copy behind 200-1. The number cell shows 300,
            // without the -1 suffix.
            background.existingObject<CatalogSet>(setID)->setSetNumber(QStringLiteral("300-1"));
            EXPECT_TRUE(background.save().has_value());
        })
        .waitForFinished();
    ASSERT_TRUE(waitUntil([&] { return numbers(vm) == QStringList({ "200-1", "300-1" }); }));
    EXPECT_EQ(vm.tableModel()->index(1, InventorySpreadsheetModel::setNumberColumn).data().toString(), "300");
    vm.setSearchText(QStringLiteral("300"));
    EXPECT_EQ(numbers(vm), QStringList({ "300-1" }));
    vm.setSearchText(QString());

    // A set and its copy added here and saved: the set's key changes, and a later change of sets still finds it.
    auto *harbour = context().insert<CatalogSet>();
    harbour->setSetNumber(QStringLiteral("250-1"));
    auto *moored = context().insert<BrickSet>();
    moored->setId(QUuid::createUuid());
    moored->setDateAdded(QDateTime::currentDateTimeUtc());
    moored->setCatalogSet(harbour);
    context().processPendingChanges();
    // Before the save, the new row already sorts between 200-1 and 300-1.
    EXPECT_EQ(numbers(vm), QStringList({ "200-1", "250-1", "300-1" }));
    ASSERT_TRUE(context().save().has_value());
    container
        ->performBackgroundTask([setID](Context &background) {
            // Renames the 300-1 set, now in row 2. The row shows Fortress and the order is
            // unchanged.
            background.existingObject<CatalogSet>(setID)->setName(QStringLiteral("Fortress"));
            EXPECT_TRUE(background.save().has_value());
        })
        .waitForFinished();
    ASSERT_TRUE(waitUntil([&] {
        return vm.tableModel()->index(2, InventorySpreadsheetModel::nameColumn).data().toString() == "Fortress";
    }));
    EXPECT_EQ(numbers(vm), QStringList({ "200-1", "250-1", "300-1" }));

    // A set deleted elsewhere: its copy stays, with no set, first.
    container
        ->performBackgroundTask([stationSetID](Context &background) {
            // Deleting the Station set leaves its copy. With no set, its number is empty, so it
            // sorts first and its year cell reads 0.
            background.deleteObject(background.existingObject<CatalogSet>(stationSetID));
            EXPECT_TRUE(background.save().has_value());
        })
        .waitForFinished();
    ASSERT_TRUE(waitUntil([&] { return numbers(vm) == QStringList({ "", "250-1", "300-1" }); }));
    EXPECT_EQ(vm.rows()[0]->id, station->objectID());
    EXPECT_EQ(vm.tableModel()->index(0, InventorySpreadsheetModel::yearColumn).data().toString(), "0");

    // More copies in one save than are read one by one.
    const int many = InventorySpreadsheetViewModel::kMaxCopiesReadOneByOne + 1;
    container
        ->performBackgroundTask([setID, many](Context &background) {
            auto *set = background.existingObject<CatalogSet>(setID);
            for (int i = 0; i < many; ++i) {
                auto *added = background.insert<BrickSet>();
                added->setId(QUuid::createUuid());
                added->setDateAdded(QDateTime::currentDateTimeUtc());
                added->setCatalogSet(set);
                // Even indices are disposed, so (many + 1) / 2 copies are. If many were 5, i = 0,
                // 2 and 4 would give 3.
                added->setIsDisposed(i % 2 == 0);
            }
            EXPECT_TRUE(background.save().has_value());
        })
        .waitForFinished();
    // The rows are the many new copies plus the three already shown.
    ASSERT_TRUE(waitUntil([&] { return vm.rowCount() == many + 3; }));
    EXPECT_EQ(numbers(vm).first(), "");
    // The new copies join the 300-1 set, next to the copy already there.
    EXPECT_EQ(numbers(vm).count("300-1"), many + 1);
    // Index 2 comes after the set-less copy and 250-1. The copy added earliest leads its set.
    EXPECT_EQ(vm.rows()[2]->id, copy->objectID()) << "the oldest copy of the set first";
    EXPECT_EQ(vm.disposedCount(), (many + 1) / 2);
}

TEST_F(InventorySpreadsheetViewModelTest, FooterTotalsKeepCurrenciesApart)
{
    BrickSet *a = copyOf("1-1", "A");
    a->setPricePaid(Decimal(10));
    a->setPriceCurrency(QStringLiteral("USD"));
    BrickSet *b = copyOf("2-1", "B", true);
    b->setPricePaid(Decimal(5));
    b->setPriceCurrency(QStringLiteral("EUR"));
    // Disposed for a price of zero, which the cell shows but the sold total leaves out.
    b->setDisposalPrice(Decimal(0));
    ASSERT_TRUE(context().save().has_value());

    InventorySpreadsheetViewModel vm(context(), Settings::shared());
    // Totals are ordered by code, EUR before USD, and joined with a space, middle dot and space.
    EXPECT_EQ(InventorySpreadsheetViewModel::totalsText(vm.totalPaid()),
        Kestrova::Formatters::formatPrice(Decimal(5), QStringLiteral("EUR")) + QStringLiteral(" \u00B7 ")
            + Kestrova::Formatters::formatPrice(Decimal(10), QStringLiteral("USD")));
    EXPECT_TRUE(vm.totalSold().isEmpty()) << "a sale for 0 is no total";
    // The disposal cell of that sale still shows its price.
    const QModelIndex sale = vm.tableModel()->index(1, InventorySpreadsheetModel::disposalColumn);
    // Confirms that row 1 is the disposed copy before its disposal cell is read.
    ASSERT_EQ(sale.data(InventorySpreadsheetModel::ObjectIDRole).value<Kestrova::ObjectID>(), b->objectID());
    // No disposal currency was set, and the cell matches the dollar format of 0.
    EXPECT_EQ(sale.data().toString(), Kestrova::Formatters::formatPrice(Decimal(0), QStringLiteral("USD")));

    // Only the rows shown count.
    vm.setSearchText(QStringLiteral("1-1"));
    // Searching 1-1 leaves only copy A, so EUR drops out of the paid total.
    EXPECT_EQ(InventorySpreadsheetViewModel::totalsText(vm.totalPaid()),
        Kestrova::Formatters::formatPrice(Decimal(10), QStringLiteral("USD")));
}

TEST_F(InventorySpreadsheetViewModelTest, DateBarClearsItsBoundsWhenClosed)
{
    InventorySpreadsheetViewModel vm(context(), Settings::shared());
    const QDateTime day = QDateTime::currentDateTime();
    // The bar starts closed, since one toggle opens it.
    vm.toggleDateFilter();
    ASSERT_TRUE(vm.showDateFilter());
    vm.setFilterDateFrom(day);
    vm.setFilterDateTo(day);
    // Clearing empties both bounds while the bar stays open.
    vm.clearDateFilter();
    EXPECT_TRUE(vm.showDateFilter()) << "clearing keeps the bar open";
    EXPECT_FALSE(vm.filterDateFrom() || vm.filterDateTo());
    vm.setFilterDateTo(day);
    // Closing the bar also clears the to bound that was set while it was open.
    vm.toggleDateFilter();
    EXPECT_FALSE(vm.showDateFilter());
    EXPECT_FALSE(vm.filterDateTo()) << "closing clears the bounds";
}

// Cells of the table, by the copy's stored values.
TEST_F(InventorySpreadsheetViewModelTest, Cells)
{
    using Model = InventorySpreadsheetModel;
    using Style = Model::CellStyle;
    struct Case
    {
        const char *what;
        std::function<void(BrickSet *)> edit;
        int column;
        QString text;
        Style style;
    };
    // Each case edits a fresh 6000-1 Castle copy and reads one cell through the static cellText
    // and cellStyle on a one-entry snapshot, with no view model. The built status is compared
    // exactly, so Built in capitals reads as unknown. A disposal price shows only once the copy is
    // disposed.
    const Case cases[] = {
        { "default variant hidden", [](BrickSet *) {}, Model::setNumberColumn, "6000", Style::monospaced },
        { "no catalog set: empty number", [](BrickSet *c) { c->setCatalogSet(nullptr); }, Model::setNumberColumn, "",
            Style::monospaced },
        { "no catalog set: empty name", [](BrickSet *c) { c->setCatalogSet(nullptr); }, Model::nameColumn, "",
            Style::plain },
        { "no catalog set: year 0", [](BrickSet *c) { c->setCatalogSet(nullptr); }, Model::yearColumn, "0",
            Style::plain },
        { "condition new", [](BrickSet *c) { c->setOverallCondition(QStringLiteral("new")); }, Model::conditionColumn,
            "New/Sealed", Style::conditionBadge },
        { "other condition", [](BrickSet *c) { c->setOverallCondition(QStringLiteral("mint")); },
            Model::conditionColumn, "-", Style::placeholder },
        { "built", [](BrickSet *c) { c->setBuiltStatus(QStringLiteral("partially_built")); }, Model::builtColumn,
            "Partially Built", Style::caption },
        { "built unknown", [](BrickSet *c) { c->setBuiltStatus(QStringLiteral("Built")); }, Model::builtColumn,
            QStringLiteral("\u2014"), Style::caption },
        { "no price", [](BrickSet *) {}, Model::paidColumn, "-", Style::placeholder },
        { "not disposed, with a price", [](BrickSet *c) { c->setDisposalPrice(Decimal(7)); }, Model::disposalColumn,
            "-", Style::placeholder },
        { "gifted",
            [](BrickSet *c) {
                c->setIsDisposed(true);
                c->setDisposalType(QStringLiteral("gifted"));
            },
            Model::disposalColumn, "Gifted", Style::disposalWord },
        { "disposed, no type", [](BrickSet *c) { c->setIsDisposed(true); }, Model::disposalColumn,
            qtTrId("inventory.disposed.yes"), Style::disposalWord },
        { "no acquisition date", [](BrickSet *) {}, Model::acquiredColumn, "-", Style::placeholder },
    };
    for (const Case &c : cases) {
        // copyOf makes a new set each time, so cases share only the store.
        BrickSet *copy = copyOf(QStringLiteral("6000-1"), QStringLiteral("Castle"));
        c.edit(copy);
        Kestrova::InventoryEntries entries;
        loadFromObjects(entries, { copy });
        // Exactly one entry, so index 0 is this copy.
        ASSERT_EQ(entries.ordered().size(), 1U);
        EXPECT_EQ(Model::cellText(*entries.ordered()[0], c.column), c.text) << c.what;
        EXPECT_EQ(Model::cellStyle(*entries.ordered()[0], c.column), c.style) << c.what;
    }
}

} // namespace
