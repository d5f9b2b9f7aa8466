/*
 * Tests the wishlist's table model over a store file: where each row's texts come from, newest
 * first, and how removing a set number deletes one item and reports a refused delete. The
 * fixture's wish() inserts an item into the view context with fixed year and pieces and a date a
 * number of minutes ago. Each test saves its items before building the model. Removals run in the
 * background, so the tests wait on the row count, the store's pending changes or the error text.
 */
#include "ViewModelTestSupport.h"

#include "KestrovaApp.h"
#include "Models/WishlistItem.h"
#include "Store/PendingChanges.h"
#include "ViewModels/WishlistModel.h"

#include "QtPrinters.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

// The wishlist over a store file, with the small catalog as the shared reader.
class WishlistModelTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        KestrovaApp::installTranslations();
        m_container = openStore();
        ASSERT_TRUE(m_container);
    }

    Context &context() { return m_container->viewContext(); }

    // The year 1999 and 1234 pieces are stored on every item, so a row showing other values proves
    // the catalog's facts were used.
    WishlistItem *wish(const QString &number, int minutesAgo, const std::optional<QString> &name = std::nullopt,
        const std::optional<QString> &theme = std::nullopt)
    {
        auto *item = context().insert<WishlistItem>();
        item->setSetNumber(number);
        item->setSetName(name);
        item->setThemeName(theme);
        item->setYear(1999);
        item->setPieceCount(1234);
        item->setDateAdded(QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo));
        return item;
    }

    void execOnStore(const char *sql) { execOnStoreFile(storePath(), sql); }

    std::unique_ptr<Container> m_container;
};

TEST_F(WishlistModelTest, RowsComeFromTheCatalogOrTheItemNewestFirst)
{
    SharedCatalog catalog;
    // Added 30, 10 and 20 minutes ago, the rows read newest first: 99999-1, 88888-2, then 60246-1.
    wish(QStringLiteral("60246-1"), 30, QStringLiteral("Stored Name"), QStringLiteral("Stored Theme"));
    wish(QStringLiteral("99999-1"), 10, std::nullopt, QStringLiteral("Trains"));
    wish(QStringLiteral("88888-2"), 20);
    ASSERT_TRUE(context().save().has_value());
    WishlistModel model(*m_container, testEnvironment());
    // Checks the model's index, row and signal consistency, failing the test at the first breach.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model.rowCount(), 3);

    struct Row
    {
        QString setNum, name, number, theme, year, pieces;
    };
    const Row expected[] = {
        // Not in the catalog: the item's number as its name, its stored theme, its year and pieces.
        { QStringLiteral("99999-1"), QStringLiteral("99999-1"), QStringLiteral("99999"), QStringLiteral("Trains"),
            QStringLiteral("1999"), QLocale().toString(1234) },
        { QStringLiteral("88888-2"), QStringLiteral("88888-2"), QStringLiteral("88888-2"), QStringLiteral("-"),
            QStringLiteral("1999"), QLocale().toString(1234) },
        // Known to the catalog: the catalog's facts win over the stored ones.
        { QStringLiteral("60246-1"), QStringLiteral("Police Station"), QStringLiteral("60246"),
            QStringLiteral("Police"), QStringLiteral("2020"), QStringLiteral("743") },
    };
    for (int row = 0; row < 3; ++row) {
        const Row &e = expected[row];
        EXPECT_EQ(model.index(row, 0).data(WishlistModel::SetNumberRole).toString(), e.setNum) << row;
        EXPECT_EQ(model.index(row, 0).data(WishlistModel::NameRole).toString(), e.name) << row;
        // The number column drops only a "-1" suffix: "99999-1" shows as "99999", while "88888-2"
        // shows in full.
        EXPECT_EQ(model.index(row, WishlistModel::setNumberColumn).data().toString(), e.number) << row;
        // An item with no stored theme and no catalog entry shows "-".
        EXPECT_EQ(model.index(row, WishlistModel::themeColumn).data().toString(), e.theme) << row;
        EXPECT_EQ(model.index(row, WishlistModel::yearColumn).data().toString(), e.year) << row;
        EXPECT_EQ(model.index(row, WishlistModel::piecesColumn).data().toString(), e.pieces) << row;
        EXPECT_FALSE(model.index(row, 0).data(WishlistModel::IsOwnedRole).toBool());
    }
    // A header click sorts nothing.
    model.sort(WishlistModel::nameColumn, Qt::DescendingOrder);
    // The order is still newest first after the sort call.
    EXPECT_EQ(model.index(0, 0).data(WishlistModel::SetNumberRole).toString(), QStringLiteral("99999-1"));
}

TEST_F(WishlistModelTest, RemovalDeletesOneItemAndFollowsWithoutAReset)
{
    RebrickableCatalog::setShared(nullptr);
    wish(QStringLiteral("1000-1"), 30);
    // Two items share "2000-1"; a removal must delete just one of them.
    wish(QStringLiteral("2000-1"), 20);
    wish(QStringLiteral("2000-1"), 10);
    ASSERT_TRUE(context().save().has_value());
    WishlistModel model(*m_container, testEnvironment());
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    ASSERT_EQ(model.rowCount(), 3);

    model.removeFromWishlist(QStringLiteral("2000-1"));
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 2; }));
    // The newer "2000-1" (ten minutes old) is gone; the one twenty minutes old is now the newest
    // row.
    EXPECT_EQ(model.rowOf(QStringLiteral("2000-1")), 0) << "the older of the two stays";
    // Removing a number that is not on the list changes nothing and reports no error; the test
    // waits until the store has no pending changes.
    model.removeFromWishlist(QStringLiteral("7777-1"));
    ASSERT_TRUE(waitUntil([&] { return m_container->pendingChanges().pendingCount() == 0; }));
    drainEvents();
    // Rows were removed one by one, never by resetting the whole model.
    EXPECT_EQ(resets.count(), 0);
    EXPECT_TRUE(model.errorText().isEmpty());
}

TEST_F(WishlistModelTest, AFailedRemovalIsToldAndTheItemStays)
{
    RebrickableCatalog::setShared(nullptr);
    wish(QStringLiteral("1000-1"), 30);
    ASSERT_TRUE(context().save().has_value());
    WishlistModel model(*m_container, testEnvironment());
    // Every delete on the wishlist table now aborts.
    execOnStore(R"(CREATE TRIGGER refuse BEFORE DELETE ON "WishlistItem" BEGIN SELECT RAISE(ABORT, 'disk full'); END)");
    model.removeFromWishlist(QStringLiteral("1000-1"));
    ASSERT_TRUE(waitUntil([&] { return !model.errorText().isEmpty(); }));
    // The error names the cause in the store error's own words for a refused write.
    EXPECT_TRUE(model.errorText().contains(StoreError::causeText(StoreError::Cause::writeRefused)))
        << model.errorText().toStdString();
    drainEvents();
    EXPECT_EQ(model.rowCount(), 1);
    // The failed delete leaves no unsaved change in the view context.
    EXPECT_FALSE(context().hasChanges());

    execOnStore("DROP TRIGGER refuse");
    model.removeFromWishlist(QStringLiteral("1000-1"));
    // The error is cleared as soon as the next removal starts.
    EXPECT_TRUE(model.errorText().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return model.rowCount() == 0; }));
}

} // namespace
