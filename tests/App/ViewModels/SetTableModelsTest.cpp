/*
 * Tests two table models that read from a shared SetListViewModel. OwnedSetsModel groups a store's
 * copies (BrickSet) into one row per catalog set number, and CatalogResultsModel mirrors the
 * catalog results the view model holds. Both fixtures clear the view-model settings before and
 * after each test, because a header sort is written to Settings::shared and would otherwise carry
 * into the next test. The owned-set tests first build catalog sets and copies in an in-memory
 * store's view context and save them. Only then do they construct the model, and they check its
 * rows against sorting, search, the sidebar, and edits made here or in background contexts. A
 * fatal QAbstractItemModelTester watches every model, so any break of the Qt model contract during
 * these changes fails the test.
 */
#include "ViewModelTestSupport.h"

#include "Models/CachedPriceGuide.h"
#include "QtPrinters.h"
#include "ViewModels/CatalogResultsModel.h"
#include "ViewModels/OwnedSetsModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTranslator>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using Kestrova::BrickSet;
using Kestrova::CatalogResultsModel;
using Kestrova::CatalogSet;
using Kestrova::Context;
using Kestrova::ObjectID;
using Kestrova::OwnedSetsModel;
using Kestrova::SetListViewModel;
using Kestrova::SidebarItem;
using Kind = SidebarItem::Kind;
using SortColumn = SetListViewModel::SortColumn;
using namespace KestrovaTest;

namespace {

using Tester = QAbstractItemModelTester;

// US English numbers and the compiled English texts for the duration of a test.
class EnglishLocale
{
public:
    // Sets the default locale to US English so that piece counts group with commas, as in "7,541",
    // and loads the English translation from resources. A failed load is reported, but the test
    // still runs.
    EnglishLocale()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_TRUE(m_translator.load(QStringLiteral(":/i18n/kestrova_en.qm")));
        QCoreApplication::installTranslator(&m_translator);
    }
    // Removes the translator while m_translator still exists and puts the default locale back to
    // C, so that later tests don't inherit English formatting.
    ~EnglishLocale()
    {
        QCoreApplication::removeTranslator(&m_translator);
        QLocale::setDefault(QLocale::c());
    }

private:
    // installTranslator keeps only a pointer, so the translator is a member that lives as long as
    // it stays installed.
    QTranslator m_translator;
};

class OwnedSetsModelTest : public ::testing::Test
{
protected:
    // Settings are cleared before the view model is built, so it starts from the default sort,
    // which is by name and ascending as the first test shows. All Sets is then chosen so that the
    // model lists every copy that is not trashed.
    void SetUp() override
    {
        clearViewModelSettings();
        container = openMemoryStore();
        // Stops the test here if the in-memory store did not open, because every helper below uses
        // container.
        ASSERT_TRUE(container);
        viewModel = std::make_unique<SetListViewModel>(testEnvironment());
        viewModel->setSidebarItem(SidebarItem(Kind::allSets));
    }
    // Cleared again because model.sort stores the chosen sort in the shared settings.
    void TearDown() override { clearViewModelSettings(); }

    // The context the models are built on. Its edits show after processPendingChanges, while saves
    // made in other contexts arrive later through a merge.
    Context &context() { return container->viewContext(); }

    // Inserts a catalog set without saving it. An empty name skips setName, so the set stays
    // unnamed, which the sort tests use as an absent value. The year is narrowed to qint16.
    CatalogSet *makeSet(const QString &number, const QString &name, int year, int pieces = 0)
    {
        auto *set = context().insert<CatalogSet>();
        set->setSetNumber(number);
        if (!name.isEmpty())
            set->setName(name);
        set->setYear(qint16(year));
        set->setPieceCount(pieces);
        return set;
    }

    // Inserts a copy whose notes act as its label for labels(). dateAdded lies daysAgo days before
    // now in UTC, so a larger daysAgo means the copy was added earlier. A null set gives a copy
    // with no catalog set.
    BrickSet *makeCopy(const QString &label, CatalogSet *set, int daysAgo)
    {
        auto *copy = context().insert<BrickSet>();
        copy->setId(QUuid::createUuid());
        copy->setNotes(label);
        copy->setDateAdded(QDateTime::currentDateTimeUtc().addDays(-daysAgo));
        copy->setCatalogSet(set);
        return copy;
    }

    // An ASSERT inside a helper returns only from the helper, so a failed save is reported but the
    // test body carries on.
    void save() { ASSERT_TRUE(context().save().has_value()); }

    // Reads each row's representing copy, using an empty string when the copy has no notes.
    QStringList labels(const OwnedSetsModel &model) const
    {
        QStringList list;
        for (int row = 0; row < model.rowCount(); ++row)
            list << model.brickSetAt(row)->notes().value_or(QString());
        return list;
    }

    // Display-role text of one cell, which the cell and header tests compare against fixed
    // strings.
    QString text(const OwnedSetsModel &model, int row, int column) const
    {
        return model.data(model.index(row, column)).toString();
    }

    std::unique_ptr<Kestrova::Container> container;
    // Declared after container, so it is destroyed first.
    std::unique_ptr<SetListViewModel> viewModel;
};

// Six copies are made, and one is trashed. The five left are fetched, and the falcon's two
// untrashed copies fold into one row, which gives four rows.
TEST_F(OwnedSetsModelTest, OneRowPerSetNumberWithItsCopyCount)
{
    auto *falcon = makeSet(QStringLiteral("75192-1"), QStringLiteral("Millennium Falcon"), 2017, 7541);
    makeCopy(QStringLiteral("falcon-old"), falcon, 30);
    makeCopy(QStringLiteral("falcon-new"), falcon, 1);
    makeCopy(QStringLiteral("falcon-trash"), falcon, 2)->setIsTrashed(true);
    makeCopy(QStringLiteral("castle"), makeSet(QStringLiteral("6080-1"), QStringLiteral("King's Castle"), 1984), 3);
    makeCopy(QStringLiteral("orphan-1"), nullptr, 4);
    makeCopy(QStringLiteral("orphan-2"), nullptr, 5);
    save();

    OwnedSetsModel model(context(), *viewModel);
    // Fatal mode aborts as soon as the model breaks a QAbstractItemModel rule while it is being
    // built or read.
    Tester tester(&model, Tester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.fetchedCount(), 5);
    ASSERT_EQ(model.rowCount(), 4);
    // By name: copies without a catalog set (no name) first, each a row of its own.
    EXPECT_EQ(labels(model), QStringList({ "orphan-1", "orphan-2", "castle", "falcon-old" }));
    // Counts three copies: falcon-old, falcon-new and falcon-trash.
    EXPECT_EQ(model.data(model.index(3, 0), OwnedSetsModel::CopyCountRole), 3) << "the trashed copy counts";
    EXPECT_EQ(model.data(model.index(2, 0), OwnedSetsModel::CopyCountRole), 1);
    // Rows 0 and 1 are the two copies without a catalog set. They show a fallback name, an empty
    // set number and year 0, and each counts only itself.
    for (int row : { 0, 1 }) {
        EXPECT_EQ(text(model, row, OwnedSetsModel::nameColumn), QStringLiteral("Unknown Set"));
        EXPECT_EQ(text(model, row, OwnedSetsModel::setNumberColumn), QString());
        EXPECT_EQ(text(model, row, OwnedSetsModel::yearColumn), QStringLiteral("0"));
        EXPECT_EQ(model.data(model.index(row, 0), OwnedSetsModel::CopyCountRole), 1);
    }
    // Copies without a catalog set add no set number, so only the two linked sets are owned.
    EXPECT_EQ(viewModel->ownedSetNumbers(), (QSet<QString> { "75192-1", "6080-1" }));
}

// Which copy represents a set depends on the sort direction. Ascending by date added, the copy
// added 30 days ago comes first. Descending, the newer copy represents the set instead, and it is
// the one marked as a favourite.
TEST_F(OwnedSetsModelTest, TheCopyFirstInTheSortRepresentsItsSet)
{
    auto *falcon = makeSet(QStringLiteral("75192-1"), QStringLiteral("Millennium Falcon"), 2017);
    makeCopy(QStringLiteral("old"), falcon, 30);
    makeCopy(QStringLiteral("new"), falcon, 1)->setIsFavorite(true);
    save();
    OwnedSetsModel model(context(), *viewModel);
    Tester tester(&model, Tester::FailureReportingMode::Fatal);

    // The header sort also writes the view model's collection sort, which the checks below read
    // back.
    model.sort(OwnedSetsModel::addedColumn, Qt::AscendingOrder);
    EXPECT_EQ(labels(model), QStringList({ "old" }));
    EXPECT_FALSE(model.data(model.index(0, 0), OwnedSetsModel::IsFavoriteRole).toBool())
        << "the representative's own favourite flag";
    model.sort(OwnedSetsModel::addedColumn, Qt::DescendingOrder);
    EXPECT_EQ(labels(model), QStringList({ "new" }));
    EXPECT_TRUE(model.data(model.index(0, 0), OwnedSetsModel::IsFavoriteRole).toBool());
    // sort() translated addedColumn into SortColumn::dateAdded on the view model.
    EXPECT_EQ(viewModel->collectionSortColumn(), SortColumn::dateAdded);
    EXPECT_FALSE(viewModel->collectionSortAscending());
    EXPECT_EQ(model.sortIndicatorColumn(), int(OwnedSetsModel::addedColumn));
    EXPECT_EQ(model.sortIndicatorOrder(), Qt::DescendingOrder);
}

// Sorting by name gives Alpha (a), Bravo (b), Charlie (c). The year and piece sorts below reorder
// the same three rows.
TEST_F(OwnedSetsModelTest, HeaderClicksWriteTheSortAndRowsFollow)
{
    makeCopy(QStringLiteral("b"), makeSet(QStringLiteral("2-1"), QStringLiteral("Bravo"), 2001, 300), 1);
    makeCopy(QStringLiteral("a"), makeSet(QStringLiteral("1-1"), QStringLiteral("Alpha"), 2002, 100), 2);
    makeCopy(QStringLiteral("c"), makeSet(QStringLiteral("3-1"), QStringLiteral("Charlie"), 2001, 200), 3);
    save();
    OwnedSetsModel model(context(), *viewModel);
    Tester tester(&model, Tester::FailureReportingMode::Fatal);
    EXPECT_EQ(labels(model), QStringList({ "a", "b", "c" }));

    // Descending by year puts 2002 (a) first. The 2001 tie between Bravo and Charlie then falls to
    // the name, which keeps b before c.
    model.sort(OwnedSetsModel::yearColumn, Qt::DescendingOrder);
    EXPECT_EQ(labels(model), QStringList({ "a", "b", "c" })) << "2002, then 2001 by name";
    EXPECT_EQ(Kestrova::Settings::shared().string(QStringLiteral("collectionSortColumn")), QStringLiteral("year"));
    EXPECT_EQ(Kestrova::Settings::shared().value(QStringLiteral("collectionSortAscending")), false);
    // Ascending by year puts the 2001 sets b and c first, still in name order, and then a from
    // 2002.
    model.sort(OwnedSetsModel::yearColumn, Qt::AscendingOrder);
    EXPECT_EQ(labels(model), QStringList({ "b", "c", "a" }));
    // Descending by pieces gives 300 (b), 200 (c), 100 (a). This happens to match the ascending
    // year order above.
    model.sort(OwnedSetsModel::piecesColumn, Qt::DescendingOrder);
    EXPECT_EQ(labels(model), QStringList({ "b", "c", "a" }));

    // Columns that do not sort leave order and settings alone.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // The thumbnail, theme and value columns, and the out-of-range column 99, have no sort. The
    // pieces-descending sort set above stays in place, and no reset is emitted.
    for (int column : { int(OwnedSetsModel::thumbnailColumn), int(OwnedSetsModel::themeColumn),
             int(OwnedSetsModel::valueColumn), 99 }) {
        model.sort(column, Qt::AscendingOrder);
        EXPECT_EQ(viewModel->collectionSortColumn(), SortColumn::pieces);
        EXPECT_FALSE(viewModel->collectionSortAscending());
    }
    EXPECT_EQ(reset.count(), 0);
    // The value column maps to no sort, and SortColumn::value maps back to no table column (-1).
    // sortColumnOf and columnOf are therefore not inverses for every value.
    EXPECT_FALSE(OwnedSetsModel::sortColumnOf(OwnedSetsModel::valueColumn));
    EXPECT_EQ(OwnedSetsModel::sortColumnOf(OwnedSetsModel::conditionColumn), SortColumn::condition);
    EXPECT_EQ(OwnedSetsModel::columnOf(SortColumn::value), -1);

    // The same sort written again (as a header does when sorting is switched on) changes nothing.
    model.sort(model.sortIndicatorColumn(), model.sortIndicatorOrder());
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(viewModel->collectionSortColumn(), SortColumn::pieces);
}

// The rows come in the store's order for every sort, both directions: ties broken by key, absent values
// (no catalog set, no name, no condition) first when ascending, texts by code point. Copies that are not
// saved yet follow the saved ones on a tie. The store's own fetch of the same request is the reference.
TEST_F(OwnedSetsModelTest, RowsComeInTheStoreOrderForEverySort)
{
    // a and b differ only in letter case, and d starts with an accented capital. Compared by code
    // point, "Beta" (0x42) comes before "beta" (0x62), which comes before the accented name
    // (0xC9). In the same way, "10-1" sorts before "2-1".
    CatalogSet *a = makeSet(QStringLiteral("10-1"), QStringLiteral("beta"), 2001, 50);
    CatalogSet *b = makeSet(QStringLiteral("2-1"), QStringLiteral("Beta"), 2001, 50);
    // c has no name and zero pieces, which gives the absent-name case.
    CatalogSet *c = makeSet(QStringLiteral("3-1"), QString(), 1999, 0);
    CatalogSet *d = makeSet(QStringLiteral("4-1"), QStringLiteral("\u00c9clair"), 2001, 900);
    CatalogSet *e = makeSet(QStringLiteral("5-1"), QStringLiteral("beta"), 2010, 50);
    // A condition of nullopt stands for a copy with no overall condition.
    const struct
    {
        CatalogSet *set;
        int daysAgo;
        std::optional<QString> condition;
    } copies[] = {
        { a, 3, QStringLiteral("used") },
        { b, 3, std::nullopt },
        { c, 1, QStringLiteral("new") },
        { d, 2, QStringLiteral("mint") },
        { e, 5, QStringLiteral("used") },
        { nullptr, 4, QStringLiteral("new") },
        { nullptr, 3, std::nullopt },
    };
    // Every copy gets the same label, because this test compares object IDs, not labels. The loop
    // variable c hides the CatalogSet c declared above.
    for (const auto &c : copies)
        makeCopy(QStringLiteral("c"), c.set, c.daysAgo)->setOverallCondition(c.condition);
    save();
    // One more of set e, not saved: it ties with the saved copies of its values.
    makeCopy(QStringLiteral("unsaved"), e, 5)->setOverallCondition(QStringLiteral("used"));

    // The model is built once. Each change of the view model's sort below must re-sort it without
    // a new model.
    OwnedSetsModel model(context(), *viewModel);
    for (SortColumn column : { SortColumn::name, SortColumn::setNumber, SortColumn::year, SortColumn::pieces,
             SortColumn::dateAdded, SortColumn::condition }) {
        for (bool ascending : { true, false }) {
            viewModel->setCollectionSortColumn(column);
            viewModel->setCollectionSortAscending(ascending);
            // The reference list uses the view model's own fetch request for the current sidebar
            // item. It then keeps the first copy of each set number and every copy with no catalog
            // set, which is the grouping the model applies.
            auto fetched = context().fetch<BrickSet>(viewModel->fetchRequest(viewModel->sidebarItem()));
            ASSERT_TRUE(fetched.has_value());
            QList<ObjectID> expected;
            QSet<QString> numbers;
            for (BrickSet *copy : *fetched) {
                if (copy->catalogSet() && numbers.contains(copy->catalogSet()->setNumber()))
                    continue;
                if (copy->catalogSet())
                    numbers.insert(copy->catalogSet()->setNumber());
                expected << copy->objectID();
            }
            QList<ObjectID> shown;
            for (int row = 0; row < model.rowCount(); ++row)
                shown << model.data(model.index(row, 0), OwnedSetsModel::ObjectIDRole).value<ObjectID>();
            EXPECT_EQ(shown, expected) << int(column) << (ascending ? " ascending" : " descending");
        }
    }
}

// At the start the list has no sidebar item, then the sidebar restores All Sets: the same rows, not read
// again (a whole collection read at every start). Another list reads.
TEST_F(OwnedSetsModelTest, AllSetsAfterNoItemIsNotReadAgain)
{
    makeCopy(QStringLiteral("a"), makeSet(QStringLiteral("1-1"), QStringLiteral("A"), 2001), 1)->setIsFavorite(true);
    makeCopy(QStringLiteral("b"), makeSet(QStringLiteral("2-1"), QStringLiteral("B"), 2002), 2);
    save();
    // Starts with no sidebar item, so the model is built before any list is chosen.
    viewModel->setSidebarItem(std::nullopt);
    OwnedSetsModel model(context(), *viewModel);
    Tester tester(&model, Tester::FailureReportingMode::Fatal);
    QSignalSpy results(&model, &OwnedSetsModel::resultsChanged);
    viewModel->setSidebarItem(SidebarItem(Kind::allSets));
    // Zero reads: switching from no item to All Sets must reuse the rows already held.
    EXPECT_EQ(results.count(), 0);
    EXPECT_EQ(labels(model), (QStringList { "a", "b" }));
    // Favourites is a different list, so it is read once and keeps only the copy marked as
    // favourite.
    viewModel->setSidebarItem(SidebarItem(Kind::favorites));
    EXPECT_EQ(results.count(), 1);
    EXPECT_EQ(labels(model), QStringList { "a" });
}

TEST_F(OwnedSetsModelTest, RowsFollowTheStoreSearchAndSidebar)
{
    auto *falcon = makeSet(QStringLiteral("75192-1"), QStringLiteral("Millennium Falcon"), 2017);
    auto *castle = makeSet(QStringLiteral("6080-1"), QStringLiteral("King's Castle"), 1984);
    makeCopy(QStringLiteral("falcon"), falcon, 1);
    BrickSet *castleCopy = makeCopy(QStringLiteral("castle"), castle, 1);
    save();
    OwnedSetsModel model(context(), *viewModel);
    Tester tester(&model, Tester::FailureReportingMode::Fatal);
    EXPECT_EQ(labels(model), QStringList({ "castle", "falcon" }));

    // The search matches the falcon's name. The owned set numbers shrink with the search to the
    // rows it leaves.
    viewModel->setSearchText(QStringLiteral("falc"));
    EXPECT_EQ(labels(model), QStringList({ "falcon" }));
    EXPECT_EQ(viewModel->ownedSetNumbers(), QSet<QString> { "75192-1" });
    viewModel->setSearchText({});

    // A deleted copy leaves at once, before any save.
    context().deleteObject(castleCopy);
    context().processPendingChanges();
    EXPECT_EQ(labels(model), QStringList({ "falcon" }));
    EXPECT_EQ(model.rowOf(castleCopy->objectID()), -1);

    // A copy saved by another context arrives with the merge.
    container
        ->performBackgroundTask([](Context &background) {
            auto *set = background.insert<CatalogSet>();
            set->setSetNumber(QStringLiteral("10305-1"));
            set->setName(QStringLiteral("Lion Knights' Castle"));
            auto *copy = background.insert<BrickSet>();
            copy->setId(QUuid::createUuid());
            copy->setNotes(QStringLiteral("lion"));
            copy->setDateAdded(QDateTime::currentDateTimeUtc());
            copy->setCatalogSet(set);
            EXPECT_TRUE(background.save().has_value());
        })
        .waitForFinished();
    // The background save reaches the view context through a merge that arrives later, so the test
    // polls instead of checking at once.
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 2; }));
    // Sorted by name, "Lion…" comes before "Millennium…", so the merged copy takes the first row.
    EXPECT_EQ(labels(model), QStringList({ "lion", "falcon" }));

    // In the catalog the search text searches the catalog, and every copy not in the trash is owned.
    viewModel->setSidebarItem(SidebarItem(Kind::catalogAll));
    viewModel->setSearchText(QStringLiteral("falc"));
    // Both rows stay, because in the catalog the search text does not filter the copies.
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(viewModel->ownedSetNumbers(), (QSet<QString> { "75192-1", "10305-1" }));
    viewModel->setSidebarItem(SidebarItem(Kind::trash));
    // Nothing is trashed, and the "falc" search applies again to the trash list.
    EXPECT_EQ(model.rowCount(), 0) << "the search applies again, and nothing is in the trash";
}

// Saves of other contexts that arrive together (a price refresh stores set after set) are read in one pass
// once the event loop comes back; an edit in the view context shows at once.
TEST_F(OwnedSetsModelTest, SavesOfOtherContextsArrivingTogetherAreReadOnce)
{
    makeCopy(
        QStringLiteral("falcon"), makeSet(QStringLiteral("75192-1"), QStringLiteral("Millennium Falcon"), 2017), 3);
    save();
    OwnedSetsModel model(context(), *viewModel);
    Tester tester(&model, Tester::FailureReportingMode::Fatal);
    QSignalSpy reads(&model, &OwnedSetsModel::resultsChanged);
    const QStringList numbers { QStringLiteral("10305-1"), QStringLiteral("6080-1"), QStringLiteral("21318-1") };
    // Each background save is waited for in turn, so all three merges are queued before the event
    // loop runs again. A single resultsChanged then covers them.
    for (const QString &number : numbers)
        container
            ->performBackgroundTask([number](Context &background) {
                auto *set = background.insert<CatalogSet>();
                set->setSetNumber(number);
                auto *copy = background.insert<BrickSet>();
                copy->setId(QUuid::createUuid());
                copy->setNotes(number);
                copy->setDateAdded(QDateTime::currentDateTimeUtc());
                copy->setCatalogSet(set);
                EXPECT_TRUE(background.save().has_value());
            })
            .waitForFinished();
    // 4 rows: the saved falcon copy and the three copies merged from the background saves.
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 4; }));
    EXPECT_EQ(reads.count(), 1);

    reads.clear();
    // A delete in the view context takes another path. After processPendingChanges, the row count
    // drops right away, with one read.
    BrickSet *copy = model.brickSetAt(0);
    ASSERT_TRUE(copy);
    context().deleteObject(copy);
    context().processPendingChanges();
    EXPECT_EQ(model.rowCount(), 3) << "an edit here shows at once";
    EXPECT_EQ(reads.count(), 1);
}

// Edits of copies keep the rows (no row signals, the cells repaint); an edit that links a copy to another
// catalog set or takes its link away groups the copies again, even when the copy keeps its place in the sort.
TEST_F(OwnedSetsModelTest, EditedCopiesKeepTheirGroupsUnlessTheirSetChanged)
{
    auto *falcon = makeSet(QStringLiteral("75192-1"), QStringLiteral("Millennium Falcon"), 2017);
    auto *castle = makeSet(QStringLiteral("6080-1"), QStringLiteral("King's Castle"), 1984);
    BrickSet *falconOld = makeCopy(QStringLiteral("falcon-old"), falcon, 30);
    BrickSet *castleCopy = makeCopy(QStringLiteral("castle"), castle, 20);
    BrickSet *falconNew = makeCopy(QStringLiteral("falcon-new"), falcon, 1);
    save();
    // Sorted by date added: falcon-old (30 days ago), castle (20 days ago), then falcon-new (1 day
    // ago), which joins the falcon row, so only two rows show.
    viewModel->setCollectionSortColumn(SortColumn::dateAdded);
    OwnedSetsModel model(context(), *viewModel);
    Tester tester(&model, Tester::FailureReportingMode::Fatal);
    ASSERT_EQ(labels(model), QStringList({ "falcon-old", "castle" }));

    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // The cases run in order, and each starts from the links left by the one before.
    const struct
    {
        const char *what;
        std::function<void()> edit;
        QStringList rows;
        QSet<QString> owned;
        bool rowSignals;
    } cases[] = {
        { "a note of a representing copy", [&] { falconOld->setNotes(QStringLiteral("falcon-first")); },
            { "falcon-first", "castle" }, { "75192-1", "6080-1" }, false },
        { "the favourite flag of a copy that no row shows", [&] { falconNew->setIsFavorite(true); },
            { "falcon-first", "castle" }, { "75192-1", "6080-1" }, false },
        { "a copy linked to a set represented earlier", [&] { falconNew->setCatalogSet(castle); },
            { "falcon-first", "castle" }, { "75192-1", "6080-1" }, false },
        { "the representing copy of a set linked to another", [&] { castleCopy->setCatalogSet(falcon); },
            { "falcon-first", "falcon-new" }, { "75192-1", "6080-1" }, true },
        { "a copy's link taken away", [&] { falconNew->setCatalogSet(nullptr); }, { "falcon-first", "falcon-new" },
            { "75192-1" }, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        inserted.clear();
        removed.clear();
        moved.clear();
        changed.clear();
        c.edit();
        save();
        EXPECT_EQ(labels(model), c.rows);
        EXPECT_EQ(viewModel->ownedSetNumbers(), c.owned);
        // Row inserts, removes or moves must appear exactly in the cases marked rowSignals.
        EXPECT_EQ(inserted.count() + removed.count() + moved.count() > 0, c.rowSignals);
        // Every case, even one that keeps all rows, must emit dataChanged.
        EXPECT_FALSE(changed.isEmpty()) << "the cells repaint";
    }
    // Row 0 counts falcon-first and the castle copy now linked to the falcon.
    EXPECT_EQ(model.data(model.index(1, 0), OwnedSetsModel::CopyCountRole), 1) << "falcon-new has no set now";
    EXPECT_EQ(model.data(model.index(0, 0), OwnedSetsModel::CopyCountRole), 2);
}

// A few copies edited, here or elsewhere, re-place only their sets' rows: after each edit the rows and the
// owned set numbers are those of a list read afresh.
TEST_F(OwnedSetsModelTest, EditsOfAFewCopiesGiveTheRowsOfAFreshRead)
{
    // Runs an edit in a background context, saves it and waits for the task. The model sees the
    // edit only once the merge arrives.
    auto elsewhere = [this](const std::function<void(Context &)> &edit) {
        container
            ->performBackgroundTask([&edit](Context &background) {
                edit(background);
                EXPECT_TRUE(background.save().has_value());
            })
            .waitForFinished();
    };
    // Looks up the same copy in another context by its object ID.
    auto in = [](Context &context, BrickSet *copy) { return context.existingObject<BrickSet>(copy->objectID()); };
    auto rowsOf = [](const OwnedSetsModel &model) {
        QList<ObjectID> rows;
        for (int row = 0; row < model.rowCount(); ++row)
            rows << model.data(model.index(row, 0), OwnedSetsModel::ObjectIDRole).value<ObjectID>();
        return rows;
    };
    // Each pass adds three new sets and their copies. Rows from earlier passes stay in both the
    // followed model and the fresh one.
    for (const SortColumn column : { SortColumn::dateAdded, SortColumn::condition, SortColumn::name }) {
        // Sets of their own for each sort (those of the sorts before stay, in both lists).
        const QString suffix = QStringLiteral("-%1").arg(int(column));
        CatalogSet *a = makeSet(QStringLiteral("1") + suffix, QStringLiteral("Alpha"), 2001);
        CatalogSet *b = makeSet(QStringLiteral("2") + suffix, QStringLiteral("Bravo"), 2002);
        CatalogSet *c = makeSet(QStringLiteral("3") + suffix, QStringLiteral("Charlie"), 2003);
        BrickSet *a1 = makeCopy(QStringLiteral("a1"), a, 10);
        BrickSet *a2 = makeCopy(QStringLiteral("a2"), a, 5);
        BrickSet *b1 = makeCopy(QStringLiteral("b1"), b, 8);
        BrickSet *c1 = makeCopy(QStringLiteral("c1"), c, 3);
        // c2 gets the condition "used" and a1 gets "new". The other copies have none, so the
        // condition sort sees values and absent values mixed.
        makeCopy(QStringLiteral("c2"), c, 1)->setOverallCondition(QStringLiteral("used"));
        a1->setOverallCondition(QStringLiteral("new"));
        // The cases below run in order, and each starts from the state the one before left.
        save();
        const struct
        {
            const char *what;
            std::function<void()> edit;
        } cases[] = {
            { "a copy added earlier than its set's first", [&] { a2->setDateAdded(a1->dateAdded().addDays(-1)); } },
            { "the first copy of a set trashed", [&] { a2->setIsTrashed(true); } },
            { "the first copy of a set deleted elsewhere",
                [&] { elsewhere([&](Context &other) { other.deleteObject(in(other, c1)); }); } },
            { "a set's only copy linked to another set", [&] { b1->setCatalogSet(c); } },
            { "a copy of an emptied set added elsewhere",
                [&] {
                    elsewhere([&](Context &other) {
                        auto *copy = other.insert<BrickSet>();
                        copy->setId(QUuid::createUuid());
                        copy->setNotes(QStringLiteral("b2"));
                        copy->setDateAdded(QDateTime::currentDateTimeUtc().addDays(-30));
                        copy->setCatalogSet(other.existingObject<CatalogSet>(b->objectID()));
                    });
                } },
            { "a trashed copy restored elsewhere",
                [&] { elsewhere([&](Context &other) { in(other, a2)->setIsTrashed(false); }); } },
            { "a favourite marked on a copy no row shows", [&] { a1->setIsFavorite(true); } },
            { "a price guide added elsewhere",
                [&] {
                    elsewhere([&](Context &other) {
                        auto *guide = other.insert<Kestrova::CachedPriceGuide>();
                        guide->setConditionType(QStringLiteral("used"));
                        guide->setGuideType(QStringLiteral("sold"));
                        guide->setCatalogSet(other.existingObject<CatalogSet>(a->objectID()));
                    });
                } },
        };
        viewModel->setCollectionSortColumn(column);
        // Condition is sorted descending and the other two columns ascending, so both directions
        // are covered.
        viewModel->setCollectionSortAscending(column != SortColumn::condition);
        OwnedSetsModel model(context(), *viewModel);
        Tester tester(&model, Tester::FailureReportingMode::Fatal);
        QSignalSpy results(&model, &OwnedSetsModel::resultsChanged);
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", sorted by column " + std::to_string(int(column)));
            results.clear();
            c.edit();
            // Edits made elsewhere leave the view context unchanged, so only local edits need a
            // save.
            if (context().hasChanges())
                save();
            ASSERT_TRUE(waitUntil([&] { return !results.isEmpty(); }));
            // Runs any queued updates left after resultsChanged before the rows are read.
            QCoreApplication::processEvents();
            const QList<ObjectID> followed = rowsOf(model);
            // Taken before the fresh model is built, because building it sets the view model's
            // owned numbers again. The check below then shows that a fresh read changes nothing.
            const QSet<QString> owned = viewModel->ownedSetNumbers();
            OwnedSetsModel fresh(context(), *viewModel);
            EXPECT_EQ(followed, rowsOf(fresh));
            EXPECT_EQ(owned, viewModel->ownedSetNumbers());
            EXPECT_EQ(model.fetchedCount(), fresh.fetchedCount());
        }
    }
}

// A tile counts every copy of its set, trashed ones included: a copy that represents no row (a second
// copy, one in the trash), deleted or linked to another set, here or elsewhere, repaints the count of the
// rows it left and joined.
TEST_F(OwnedSetsModelTest, CopyCountsFollowCopiesNoRowShows)
{
    auto *falcon = makeSet(QStringLiteral("75192-1"), QStringLiteral("Millennium Falcon"), 2017);
    auto *castle = makeSet(QStringLiteral("6080-1"), QStringLiteral("King's Castle"), 1984);
    // The falcon has five copies, one of them trashed, so its count is 5. The castle copy, added
    // 40 days ago, is first by date added.
    makeCopy(QStringLiteral("falcon-first"), falcon, 30);
    BrickSet *second = makeCopy(QStringLiteral("falcon-second"), falcon, 20);
    BrickSet *third = makeCopy(QStringLiteral("falcon-third"), falcon, 10);
    BrickSet *trashed = makeCopy(QStringLiteral("falcon-trashed"), falcon, 5);
    trashed->setIsTrashed(true);
    BrickSet *moved = makeCopy(QStringLiteral("falcon-moved"), falcon, 1);
    makeCopy(QStringLiteral("castle"), castle, 40);
    // Cases in order: a delete here gives 4, deleting the trashed copy gives 3, deleting the third
    // copy gives 2, and moving the last copy to the castle leaves the falcon at 1 and the castle
    // at 2.
    save();
    viewModel->setCollectionSortColumn(SortColumn::dateAdded);
    OwnedSetsModel model(context(), *viewModel);
    Tester tester(&model, Tester::FailureReportingMode::Fatal);
    ASSERT_EQ(labels(model), QStringList({ "castle", "falcon-first" }));
    const auto countOf = [&](int row) { return model.data(model.index(row, 0), OwnedSetsModel::CopyCountRole); };
    ASSERT_EQ(countOf(1), 5);

    const auto elsewhere = [this](const std::function<void(Context &)> &edit) {
        container
            ->performBackgroundTask([&edit](Context &background) {
                edit(background);
                EXPECT_TRUE(background.save().has_value());
            })
            .waitForFinished();
    };
    const auto in = [](Context &other, BrickSet *copy) { return other.existingObject<BrickSet>(copy->objectID()); };
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Whether a dataChanged since the last clear covered the copy count of a row.
    const auto repainted = [&](int row) {
        return std::any_of(changed.begin(), changed.end(), [row](const QList<QVariant> &signal) {
            const auto from = signal[0].value<QModelIndex>();
            const auto to = signal[1].value<QModelIndex>();
            const auto roles = signal[2].value<QList<int>>();
            // An empty roles list in dataChanged means all roles changed, so it covers the copy
            // count too.
            return from.row() <= row && row <= to.row() && from.column() == 0
                && (roles.isEmpty() || roles.contains(OwnedSetsModel::CopyCountRole));
        });
    };
    const struct
    {
        const char *what;
        std::function<void()> edit;
        int castleCount, falconCount;
    } cases[] = {
        { "a second copy deleted here", [&] { context().deleteObject(second); }, 1, 4 },
        { "a trashed copy deleted elsewhere", [&] { elsewhere([&](Context &o) { o.deleteObject(in(o, trashed)); }); },
            1, 3 },
        { "a second copy deleted elsewhere", [&] { elsewhere([&](Context &o) { o.deleteObject(in(o, third)); }); }, 1,
            2 },
        { "a second copy linked to another set elsewhere",
            [&] {
                elsewhere(
                    [&](Context &o) { in(o, moved)->setCatalogSet(o.existingObject<CatalogSet>(castle->objectID())); });
            },
            2, 1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        changed.clear();
        c.edit();
        if (context().hasChanges())
            save();
        // Waits for the count, because edits made elsewhere arrive through a merge.
        ASSERT_TRUE(waitUntil([&] { return countOf(1) == c.falconCount; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(labels(model), QStringList({ "castle", "falcon-first" }));
        EXPECT_EQ(countOf(0), c.castleCount);
        EXPECT_TRUE(repainted(1)) << "the falcon tile shows " << c.falconCount;
        // The castle count only changes in the last case, so the castle row's repaint is checked
        // only there.
        if (c.castleCount != 1) {
            EXPECT_TRUE(repainted(0)) << "the castle tile shows " << c.castleCount;
        }
    }
}

TEST_F(OwnedSetsModelTest, CellTextsForTheCollectionTable)
{
    EnglishLocale english;
    auto *falcon = makeSet(QStringLiteral("75192-1"), QStringLiteral("Millennium Falcon"), 2017, 7541);
    falcon->setThemeName(QStringLiteral("Ultimate Collector Series"));
    auto *guide = context().insert<Kestrova::CachedPriceGuide>();
    guide->setConditionType(QStringLiteral("new"));
    guide->setGuideType(QStringLiteral("sold"));
    // Dereferences the parse result directly, so it relies on "812.5" parsing.
    guide->setAvgPrice(*KestrovaCore::Decimal::parse("812.5"));
    guide->setCurrency(QStringLiteral("EUR"));
    guide->setCatalogSet(falcon);
    BrickSet *copy = makeCopy(QStringLiteral("falcon"), falcon, 0);
    copy->setOverallCondition(QStringLiteral("used"));
    // A fixed date makes the Added cell text predictable for the falcon.
    copy->setDateAdded(QDateTime(QDate(2024, 1, 5), QTime(12, 0)));
    // The variant has no name, so its name cell falls back to the set number. It was added now, so
    // its Added cell would vary between runs.
    auto *variant = makeSet(QStringLiteral("10-12"), QString(), 2023, 1234);
    makeCopy(QStringLiteral("variant"), variant, 0)->setOverallCondition(QStringLiteral("mint"));
    save();

    OwnedSetsModel model(context(), *viewModel);
    Tester tester(&model, Tester::FailureReportingMode::Fatal);
    // Sorted by name, the unnamed variant comes first.
    ASSERT_EQ(labels(model), QStringList({ "variant", "falcon" }));
    // The variant has no theme (em dash), no price guide ("N/A"), and its condition shows as "-".
    // Its set number keeps the "-12" suffix, while the falcon's "75192-1" shows as "75192".
    const QStringList variantRow { "", "10-12", "10-12", "\u2014", "2023", "1,234", "-", "N/A", "" };
    const QStringList falconRow { "", "75192", "Millennium Falcon", "Ultimate Collector Series", "2017", "7,541",
        "Used", "\u20ac812.50", "Jan 5, 2024" };
    // The loop stops before addedColumn. Only the falcon's fixed date is compared, and
    // variantRow's last entry is never read.
    for (int column = 0; column < OwnedSetsModel::addedColumn; ++column) {
        EXPECT_EQ(text(model, 0, column), variantRow[column]) << column;
        EXPECT_EQ(text(model, 1, column), falconRow[column]) << column;
    }
    EXPECT_EQ(text(model, 1, OwnedSetsModel::addedColumn), falconRow.last());

    QStringList headers;
    for (int column = 0; column < model.columnCount(); ++column)
        headers << model.headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(
        headers, QStringList({ "", "Set Number", "Name", "Theme", "Year", "Pieces", "Condition", "Value", "Added" }));
    // SetNumberRole gives the full number, even though the display drops the "-1".
    EXPECT_EQ(model.data(model.index(1, 0), OwnedSetsModel::SetNumberRole), QStringLiteral("75192-1"));
    // ObjectIDRole returns the representing copy, the one whose date was fixed above.
    EXPECT_EQ(model.data(model.index(1, 0), OwnedSetsModel::ObjectIDRole).value<ObjectID>(), copy->objectID());
}

class CatalogResultsModelTest : public ::testing::Test
{
protected:
    void SetUp() override { clearViewModelSettings(); }
    void TearDown() override { clearViewModelSettings(); }

    SharedCatalog catalog;
    // Built with the fixture before SetUp runs, so it starts from whatever settings the previous
    // TearDown left cleared.
    SetListViewModel viewModel { testEnvironment() };
    // Row 0 has an image URL and rows 1 and 2 have none. The second and third set numbers test the
    // trimmed display and rowOf.
    std::vector<SetListViewModel::CatalogSetResult> results {
        { "75192-1", "Millennium Falcon", 2017, 7, 7541, QStringLiteral("https://img.test/75192.jpg") },
        { "10-12", "Variant", 2017, 999, 1234, std::nullopt },
        { "421-1", "Castle Set", 1970, 9, 100, std::nullopt },
    };
};

TEST_F(CatalogResultsModelTest, RowsMirrorTheResultsWithOwnedMarksAndThemeNames)
{
    EnglishLocale english;
    CatalogResultsModel model(viewModel);
    Tester tester(&model, Tester::FailureReportingMode::Fatal);
    // The results arrive after the model exists, so the model must follow the view model's change.
    viewModel.setCatalogResults(results);
    ASSERT_EQ(model.rowCount(), 3);
    // A "-1" suffix is dropped from the display, and other suffixes such as "-12" stay.
    EXPECT_EQ(model.data(model.index(0, CatalogResultsModel::setNumberColumn)), QStringLiteral("75192"));
    EXPECT_EQ(model.data(model.index(1, CatalogResultsModel::setNumberColumn)), QStringLiteral("10-12"));
    EXPECT_EQ(model.data(model.index(1, CatalogResultsModel::piecesColumn)), QStringLiteral("1,234"));
    EXPECT_EQ(model.data(model.index(1, CatalogResultsModel::yearColumn)), QStringLiteral("2017"));
    EXPECT_EQ(
        model.data(model.index(0, 0), CatalogResultsModel::ImageURLRole), QStringLiteral("https://img.test/75192.jpg"));
    // A result with no image URL gives an invalid QVariant, not an empty string.
    EXPECT_FALSE(model.data(model.index(1, 0), CatalogResultsModel::ImageURLRole).isValid());
    EXPECT_EQ(model.rowOf(QStringLiteral("421-1")), 2);
    EXPECT_EQ(model.resultAt(2)->name, QStringLiteral("Castle Set"));

    // Names not cached show a dash while they are looked up off the GUI thread; the column then repaints.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    EXPECT_EQ(model.data(model.index(0, CatalogResultsModel::themeColumn)), QStringLiteral("\u2014"));
    EXPECT_EQ(model.data(model.index(1, CatalogResultsModel::themeColumn)), QStringLiteral("\u2014"));
    ASSERT_TRUE(waitUntil([&] { return changed.count() >= 1; })) << "names looked up while drawing update later";
    // The first repaint starts in the theme column, where the name lookup finished.
    EXPECT_EQ(changed.first().at(0).value<QModelIndex>().column(), int(CatalogResultsModel::themeColumn));
    EXPECT_EQ(
        model.data(model.index(0, CatalogResultsModel::themeColumn)), QStringLiteral("Ultimate Collector Series"));
    // Row 1's theme still finds no name after the lookup, so it keeps the dash.
    EXPECT_EQ(model.data(model.index(1, CatalogResultsModel::themeColumn)), QStringLiteral("\u2014"));

    changed.clear();
    EXPECT_FALSE(model.data(model.index(2, 0), CatalogResultsModel::IsOwnedRole).toBool());
    // Changing the owned set numbers repaints the rows with exactly one dataChanged.
    viewModel.setOwnedSetNumbers({ QStringLiteral("421-1") });
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(model.data(model.index(2, 0), CatalogResultsModel::IsOwnedRole).toBool());

    QStringList headers;
    for (int column = 0; column < model.columnCount(); ++column)
        headers << model.headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(headers, QStringList({ "", "Set Number", "Name", "Theme", "Year", "Pieces" }));
}

TEST_F(CatalogResultsModelTest, HeaderClicksWriteTheCatalogSort)
{
    // The results are set before the model exists, so the model must pick them up when it is
    // built.
    viewModel.setCatalogResults(results);
    CatalogResultsModel model(viewModel);
    Tester tester(&model, Tester::FailureReportingMode::Fatal);
    // With the settings cleared, the catalog's default sort is by year, descending.
    EXPECT_EQ(model.sortIndicatorColumn(), int(CatalogResultsModel::yearColumn));
    EXPECT_EQ(model.sortIndicatorOrder(), Qt::DescendingOrder);

    // Ascending by year puts set 421-1 (1970) first, ahead of the two from 2017.
    model.sort(CatalogResultsModel::yearColumn, Qt::AscendingOrder);
    EXPECT_EQ(model.resultAt(0)->setNum, QStringLiteral("421-1"));
    EXPECT_EQ(viewModel.catalogSortColumn(), SortColumn::year);
    EXPECT_TRUE(viewModel.catalogSortAscending());
    // Descending by name: "Variant", then "Millennium…", then "Castle Set", so 10-12 comes first.
    model.sort(CatalogResultsModel::nameColumn, Qt::DescendingOrder);
    EXPECT_EQ(model.resultAt(0)->setNum, QStringLiteral("10-12"));
    EXPECT_EQ(Kestrova::Settings::shared().string(QStringLiteral("catalogSortColumn")), QStringLiteral("name"));

    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // The theme column has no sort, and resending the current sort changes nothing, so neither
    // call may reset the model.
    model.sort(CatalogResultsModel::themeColumn, Qt::AscendingOrder);
    model.sort(model.sortIndicatorColumn(), model.sortIndicatorOrder());
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(viewModel.catalogSortColumn(), SortColumn::name);
    // The catalog table has no date-added column, so columnOf returns -1.
    EXPECT_EQ(CatalogResultsModel::columnOf(SortColumn::dateAdded), -1);
}

} // namespace
