// The three set lists (owned sets, catalog results, wishlist) speak one vocabulary: one set shown in each
// reads the same through the shared roles and columns, and a role a list does not have reads as nothing.
#include "ViewModelTestSupport.h"

#include "KestrovaApp.h"
#include "Models/BrickSet.h"
#include "Models/CatalogSet.h"
#include "Models/WishlistItem.h"
#include "ViewModels/CatalogResultsModel.h"
#include "ViewModels/OwnedSetsModel.h"
#include "ViewModels/WishlistModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

using Tester = QAbstractItemModelTester;

class SetListVocabularyTest : public ::testing::Test
{
protected:
    // Translations are installed first so that header texts come from the app's translations, as
    // the lists show them.
    void SetUp() override
    {
        KestrovaApp::installTranslations();
        clearViewModelSettings();
        container = openMemoryStore();
        ASSERT_TRUE(container);
        Context &context = container->viewContext();

        // One catalog set with one owned copy, and a wishlist item carrying the same number, name,
        // year and pieces, so all three lists describe the same set.
        auto *set = context.insert<CatalogSet>();
        set->setSetNumber(setNumber);
        set->setName(name);
        set->setYear(qint16(year));
        set->setPieceCount(pieces);
        auto *copy = context.insert<BrickSet>();
        copy->setId(QUuid::createUuid());
        copy->setDateAdded(QDateTime::currentDateTimeUtc());
        copy->setCatalogSet(set);
        copy->setOverallCondition(QStringLiteral("used"));
        auto *wish = context.insert<WishlistItem>();
        wish->setSetNumber(setNumber);
        wish->setSetName(name);
        wish->setYear(year);
        wish->setPieceCount(pieces);
        wish->setDateAdded(QDateTime::currentDateTimeUtc());
        ASSERT_TRUE(context.save().has_value());

        viewModel = std::make_unique<SetListViewModel>(testEnvironment());
        viewModel->setSidebarItem(SidebarItem(SidebarItem::Kind::allSets));
        // The 7 is read back later as this result's theme ID through ThemeIDRole.
        viewModel->setCatalogResults({ { setNumber, name, year, 7, pieces, std::nullopt } });
        // The owned list reads from the context and the view model, the catalog list from the view
        // model's results, and the wishlist from the container, so each list gets its row through
        // its own path.
        owned = std::make_unique<OwnedSetsModel>(context, *viewModel);
        catalog = std::make_unique<CatalogResultsModel>(*viewModel);
        wishlist = std::make_unique<WishlistModel>(*container, testEnvironment());
    }
    void TearDown() override { clearViewModelSettings(); }

    const QString setNumber = QStringLiteral("75192-1");
    const QString name = QStringLiteral("Millennium Falcon");
    const int year = 2017;
    const int pieces = 7541;

    std::unique_ptr<Container> container;
    std::unique_ptr<SetListViewModel> viewModel;
    std::unique_ptr<OwnedSetsModel> owned;
    std::unique_ptr<CatalogResultsModel> catalog;
    std::unique_ptr<WishlistModel> wishlist;
};

TEST_F(SetListVocabularyTest, OneSetReadsTheSameInEachList)
{
    const std::pair<const char *, SetTableModel *> lists[]
        = { { "owned", owned.get() }, { "catalog", catalog.get() }, { "wishlist", wishlist.get() } };
    for (const auto &[list, model] : lists) {
        // Fatal mode makes the tester stop the test at the first structural inconsistency in this
        // model.
        Tester tester(model, Tester::FailureReportingMode::Fatal);
        ASSERT_EQ(model->rowCount(), 1) << list;
        const QModelIndex tile = model->index(0, 0);
        EXPECT_EQ(tile.data(SetTableModel::SetNumberRole).toString(), setNumber) << list;
        EXPECT_EQ(tile.data(SetTableModel::NameRole).toString(), name) << list;
        EXPECT_EQ(tile.data(SetTableModel::YearRole).toLongLong(), year) << list;
        EXPECT_EQ(tile.data(SetTableModel::PieceCountRole).toLongLong(), pieces) << list;
        // The set number column shows the number without its "-1" suffix, while SetNumberRole
        // keeps the full "75192-1".
        EXPECT_EQ(model->index(0, SetTableModel::setNumberColumn).data().toString(), QStringLiteral("75192")) << list;
        EXPECT_EQ(model->index(0, SetTableModel::nameColumn).data().toString(), name) << list;
        EXPECT_EQ(model->index(0, SetTableModel::yearColumn).data().toString(), QStringLiteral("2017")) << list;
        // The owned list's headers serve as the reference for every column the lists share, from 0
        // through pieces.
        for (int column = 0; column <= SetTableModel::piecesColumn; ++column)
            EXPECT_EQ(model->headerData(column, Qt::Horizontal), owned->headerData(column, Qt::Horizontal))
                << list << " column " << column;
    }
    // Only the owned list has columns past pieces; the catalog and wishlist stop there.
    EXPECT_EQ(owned->columnCount(), int(SetTableModel::columnCountValue));
    EXPECT_EQ(catalog->columnCount(), SetTableModel::piecesColumn + 1);
    EXPECT_EQ(wishlist->columnCount(), SetTableModel::piecesColumn + 1);
}

TEST_F(SetListVocabularyTest, ARoleAListDoesNotHaveReadsAsNothing)
{
    const QModelIndex ownedTile = owned->index(0, 0);
    EXPECT_EQ(ownedTile.data(SetTableModel::CopyCountRole).toInt(), 1);
    EXPECT_EQ(ownedTile.data(SetTableModel::ConditionRole).toString(), QStringLiteral("used"));
    // Catalog-only roles are invalid on an owned tile, not false or zero.
    EXPECT_FALSE(ownedTile.data(SetTableModel::IsOwnedRole).isValid());
    EXPECT_FALSE(ownedTile.data(SetTableModel::ThemeIDRole).isValid());

    // Owned numbers come from the view model, and they alone turn on IsOwnedRole for the matching
    // catalog result.
    viewModel->setOwnedSetNumbers({ setNumber });
    const QModelIndex catalogTile = catalog->index(0, 0);
    EXPECT_TRUE(catalogTile.data(SetTableModel::IsOwnedRole).toBool());
    EXPECT_EQ(catalogTile.data(SetTableModel::ThemeIDRole).toLongLong(), 7);
    const QModelIndex wishTile = wishlist->index(0, 0);
    // Roles tied to an owned copy read as invalid on catalog and wishlist tiles.
    for (const QModelIndex &tile : { catalogTile, wishTile })
        for (const int role : { SetTableModel::ObjectIDRole, SetTableModel::CopyUUIDRole, SetTableModel::CopyCountRole,
                 SetTableModel::IsFavoriteRole, SetTableModel::ConditionRole, SetTableModel::DateAddedRole })
            EXPECT_FALSE(tile.data(role).isValid()) << role;
    EXPECT_FALSE(wishTile.data(SetTableModel::IsOwnedRole).toBool()) << "a wished-for set is never marked owned";
}

TEST_F(SetListVocabularyTest, AnEditRepaintsTheColumnsEachListHas)
{
    Tester ownedTester(owned.get(), Tester::FailureReportingMode::Fatal);
    Tester catalogTester(catalog.get(), Tester::FailureReportingMode::Fatal);
    Tester wishlistTester(wishlist.get(), Tester::FailureReportingMode::Fatal);
    QSignalSpy ownedChanged(owned.get(), &QAbstractItemModel::dataChanged);
    QSignalSpy wishlistChanged(wishlist.get(), &QAbstractItemModel::dataChanged);

    Context &context = container->viewContext();
    // Both edits go through the shared view context, and the lists see them only after the save.
    owned->brickSetAt(0)->setIsFavorite(true);
    const auto wishes = context.fetch<WishlistItem>(WishlistItem::fetchRequest());
    ASSERT_TRUE(wishes.has_value());
    for (WishlistItem *wish : *wishes)
        wish->setSetName(QStringLiteral("Falcon"));
    ASSERT_TRUE(context.save().has_value());

    // The models' dataChanged signals may come after save() returns, so the test waits until both
    // have fired.
    ASSERT_TRUE(waitUntil([&] { return !ownedChanged.isEmpty() && !wishlistChanged.isEmpty(); }));
    // Argument 1 of dataChanged is the bottom-right index. Its column shows how far the repaint
    // reaches: through every owned column, but only through pieces for the wishlist.
    const auto lastColumn = [](const QSignalSpy &spy) { return spy.last().at(1).value<QModelIndex>().column(); };
    EXPECT_EQ(lastColumn(ownedChanged), owned->columnCount() - 1);
    EXPECT_EQ(lastColumn(wishlistChanged), wishlist->columnCount() - 1);
    EXPECT_TRUE(owned->index(0, 0).data(SetTableModel::IsFavoriteRole).toBool());
    EXPECT_EQ(wishlist->index(0, 0).data(SetTableModel::NameRole).toString(), QStringLiteral("Falcon"));
}

} // namespace
