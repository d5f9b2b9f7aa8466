// The live fetch model follows the view context: local edits, merged background saves and deletes.

#include "StoreTestSupport.h"

#include <Models/WishlistItem.h>
#include <Store/FetchedResultsModel.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace Kestrova;
using KestrovaTest::drainEvents;
using KestrovaTest::StoreFixture;
using KestrovaTest::waitUntil;

namespace {

// A live model whose display text is each copy's notes, so that rows read as the short strings the
// tests compare.
class CopyNamesModel : public FetchedResultsModel
{
public:
    using FetchedResultsModel::FetchedResultsModel;

protected:
    // Only the display role has a value. The static_cast relies on every request in this file
    // coming from BrickSet::fetchRequest(). A copy without notes shows as an empty string.
    QVariant objectData(ManagedObject *object, int, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        auto *copy = static_cast<BrickSet *>(object);
        return copy->notes().value_or(QString());
    }
};

// Reads the display text of column 0 for each top-level row, in row order. With CopyNamesModel it
// gives the notes in sort order, for example {"a", "b"}.
QStringList shown(const QAbstractItemModel &model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.data(model.index(row, 0)).toString();
    return names;
}

} // namespace

class FetchedResultsModelTest : public StoreFixture
{
};

TEST_F(FetchedResultsModelTest, FollowsTheViewContext)
{
    auto container = openStore();
    Context &view = container->viewContext();
    FetchRequest request = BrickSet::fetchRequest();
    request.setPredicate(key("isTrashed") == false);
    request.setSortDescriptors({ SortDescriptor("notes") });
    CopyNamesModel model(view, request);
    // The fatal tester aborts as soon as the model's signals and its row counts disagree. Every
    // step below is therefore also checked for consistency.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    EXPECT_EQ(model.rowCount(), 0);

    BrickSet *b = makeCopy(view, nullptr);
    b->setNotes("b");
    // The copy is still unsaved here, so the model follows the view context's pending changes, not
    // only the store.
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 1; })) << "an unsaved insert shows";
    saveOrFail(view);

    // waitForFinished covers only the background work. The merge into the view context comes later
    // through the event loop, hence the waitUntil afterwards.
    QFuture<void> job = container->performBackgroundTask([](Context &background) {
        BrickSet *a = makeCopy(background, nullptr);
        a->setNotes("a");
        saveOrFail(background);
    });
    job.waitForFinished();
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 2; })) << "a background save shows";
    // "a" comes first although it was inserted later, because the request sorts by notes.
    EXPECT_EQ(shown(model), QStringList({ "a", "b" }));

    // Clearing here leaves the spy counting only resets caused by the rating edit.
    resets.clear();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // The rating is neither in the predicate nor in the sort, so the row is expected to repaint
    // through dataChanged and keep row 1.
    b->setRating(5); // not a key of the request: same rows
    ASSERT_TRUE(waitUntil([&] { return changed.count() > 0; }));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(model.rowOf(b->objectID()), 1);

    // Setting isTrashed makes the copy fail the predicate, so its row leaves without a delete.
    // Only "a" remains, at row 0, and the next step deletes it.
    b->setIsTrashed(true);
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 1; })) << "a copy moved to the trash leaves the list";
    view.deleteObject(model.objectAt(0));
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 0; }));
    EXPECT_FALSE(model.lastError().has_value());
}

namespace {

// Every row signal of a model, in order, as short texts ("insert 2-2", "remove 0-1", "move 5-5>1",
// "layout", "reset"); dataChanged is kept apart.
class RowSignals
{
public:
    // Each connection uses m_guard as its context object, so the lambdas are disconnected when
    // this object is destroyed and never touch a dead `this`.
    explicit RowSignals(QAbstractItemModel &model)
    {
        QObject::connect(
            &model, &QAbstractItemModel::rowsInserted, &m_guard, [this](const QModelIndex &, int first, int last) {
                log << QStringLiteral("insert %1-%2").arg(first).arg(last);
            });
        QObject::connect(
            &model, &QAbstractItemModel::rowsRemoved, &m_guard, [this](const QModelIndex &, int first, int last) {
                log << QStringLiteral("remove %1-%2").arg(first).arg(last);
            });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved, &m_guard,
            [this](const QModelIndex &, int first, int last, const QModelIndex &, int to) {
                // Qt reports the destination as the row before which the moved rows land, counted
                // before the move. In a five-row list "move 1-1>5" sends row 1 to the end.
                log << QStringLiteral("move %1-%2>%3").arg(first).arg(last).arg(to);
            });
        QObject::connect(
            &model, &QAbstractItemModel::layoutChanged, &m_guard, [this] { log << QStringLiteral("layout"); });
        QObject::connect(&model, &QAbstractItemModel::modelReset, &m_guard, [this] { log << QStringLiteral("reset"); });
        QObject::connect(
            &model, &QAbstractItemModel::dataChanged, &m_guard, [this](const QModelIndex &from, const QModelIndex &to) {
                // Records only the first and last row of each changed range, such as "2-2".
                changedRows << QStringLiteral("%1-%2").arg(from.row()).arg(to.row());
            });
    }
    // Empties both lists so that the next step sees only its own signals.
    void clear()
    {
        log.clear();
        changedRows.clear();
    }

    QStringList log;
    QStringList changedRows;

private:
    QObject m_guard;
};

} // namespace

// One saved list of copies sorted by notes ("a".."e"), not in the trash, and the edits a live list follows
// without a reset: each case edits the view context and saves, and names the row signals it expects.
class LiveListTest : public StoreFixture
{
public:
    // Tests that do not loop over cases get the five saved copies without calling start
    // themselves.
    void SetUp() override { start(); }

    // A fresh store with the five copies.
    void start()
    {
        // The old BrickSet pointers belong to the old container, so they are dropped with it. The
        // container goes before its directory is replaced.
        copies.clear();
        container.reset();
        m_caseDir = std::make_unique<KestrovaTest::TempDir>();
        // Each call opens a new store file in a fresh directory, so no case sees another case's
        // edits.
        auto opened = Container::open(
            CollectionModel::model(), QString::fromStdString(m_caseDir->file("Kestrova.sqlite").string()));
        ASSERT_TRUE(opened.has_value());
        container = std::move(*opened);
        // copies[i] holds the i-th letter, so copies[3] is "d" and copies[4] is "e".
        for (const char *note : { "a", "b", "c", "d", "e" }) {
            BrickSet *copy = makeCopy(view(), nullptr);
            copy->setNotes(QString::fromLatin1(note));
            copies.append(copy);
        }
        saveOrFail(view());
        drainEvents();
    }

    Context &view() { return container->viewContext(); }

    // Untrashed copies sorted by notes, ascending.
    static FetchRequest liveRequest()
    {
        FetchRequest request = BrickSet::fetchRequest();
        request.setPredicate(key("isTrashed") == false);
        request.setSortDescriptors({ SortDescriptor("notes") });
        return request;
    }

    std::unique_ptr<KestrovaTest::TempDir> m_caseDir;
    std::unique_ptr<Container> container;
    QList<BrickSet *> copies;
};

TEST_F(LiveListTest, EditsBecomeRowSignals)
{
    // what labels the trace and feeds the "nothing" check below. signalsExpected is the exact
    // RowSignals log. rowsAfter is the list shown once the save has been handled.
    struct Case
    {
        const char *what;
        std::function<void(LiveListTest &)> edit;
        QStringList signalsExpected;
        QStringList rowsAfter;
    };
    const std::vector<Case> cases {
        { "a wishlist entry: nothing to do",
            [](LiveListTest &t) {
                // WishlistItem is not the request's entity, so the model is expected to stay
                // silent.
                auto *wish = t.view().insert<WishlistItem>();
                wish->setSetNumber("75192-1");
                wish->setDateAdded(QDateTime::currentDateTimeUtc());
            },
            {}, { "a", "b", "c", "d", "e" } },
        { "a catalog set the request does not reach: nothing to do",
            [](LiveListTest &t) { makeCatalogSet(t.view(), "6080-1", "King's Castle"); }, {},
            { "a", "b", "c", "d", "e" } },
        { "a new match", [](LiveListTest &t) { makeCopy(t.view(), nullptr)->setNotes("bb"); }, { "insert 2-2" },
            { "a", "b", "bb", "c", "d", "e" } },
        { "a copy that no longer matches", [](LiveListTest &t) { t.copies[3]->setIsTrashed(true); }, { "remove 3-3" },
            { "a", "b", "c", "e" } },
        { "a deleted copy", [](LiveListTest &t) { t.view().deleteObject(t.copies[0]); }, { "remove 0-0" },
            { "b", "c", "d", "e" } },
        { "a re-sort to the front", [](LiveListTest &t) { t.copies[4]->setNotes("0"); }, { "move 4-4>0" },
            { "0", "a", "b", "c", "d" } },
        { "a re-sort to the back", [](LiveListTest &t) { t.copies[1]->setNotes("z"); }, { "move 1-1>5" },
            { "a", "c", "d", "e", "z" } },
        { "a change in place", [](LiveListTest &t) { t.copies[2]->setRating(4); }, {}, { "a", "b", "c", "d", "e" } },
        { "an edit and a deletion in one change",
            [](LiveListTest &t) {
                // Both edits land in one save. Removing "b" at row 1 is reported first; in the
                // remaining a, c, d, e, the "0" copy then moves from row 3 to the front: "move
                // 3-3>0".
                t.copies[4]->setNotes("0");
                t.view().deleteObject(t.copies[1]);
            },
            { "remove 1-1", "move 3-3>0" }, { "0", "a", "c", "d" } },
        { "many new matches at once",
            [](LiveListTest &t) {
                // Twenty notes c00..c19 sort between "c" at row 2 and "d". They are expected as
                // one insert of rows 3 to 22, not twenty separate inserts.
                for (int i = 0; i < 20; ++i)
                    makeCopy(t.view(), nullptr)->setNotes(QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0')));
            },
            { "insert 3-22" },
            { "a", "b", "c", "c00", "c01", "c02", "c03", "c04", "c05", "c06", "c07", "c08", "c09", "c10", "c11", "c12",
                "c13", "c14", "c15", "c16", "c17", "c18", "c19", "d", "e" } },
        { "many edits at once, one of them a re-sort",
            [](LiveListTest &t) {
                // After the twenty z-rows are inserted at rows 5 to 24, "a" renamed "ca" moves
                // from row 0 to before row 3 ("d"). The rating edit adds no row signal.
                for (int i = 0; i < 20; ++i)
                    makeCopy(t.view(), nullptr)->setNotes(QStringLiteral("z%1").arg(i, 2, 10, QLatin1Char('0')));
                t.copies[0]->setNotes("ca");
                t.copies[2]->setRating(3);
            },
            { "insert 5-24", "move 0-0>3" },
            { "b", "c", "ca", "d", "e", "z00", "z01", "z02", "z03", "z04", "z05", "z06", "z07", "z08", "z09", "z10",
                "z11", "z12", "z13", "z14", "z15", "z16", "z17", "z18", "z19" } },
        { "a trashed copy back, another out",
            [](LiveListTest &t) {
                // "b" leaves by the predicate ("remove 1-1"). Then "ab", at row 3 of a, c, d, e,
                // moves before row 1.
                t.copies[1]->setIsTrashed(true);
                t.copies[4]->setNotes("ab");
            },
            { "remove 1-1", "move 3-3>1" }, { "a", "ab", "c", "d" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the five saved copies.
        start();
        // The model is built from the fresh store, so each case starts from the same five rows.
        CopyNamesModel model(view(), liveRequest());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        ASSERT_EQ(shown(model), QStringList({ "a", "b", "c", "d", "e" }));
        // Connected after the model has shown its rows, so the initial fetch is not logged.
        RowSignals rows(model);
        QSignalSpy results(&model, &FetchedResultsModel::resultsChanged);
        c.edit(*this);
        saveOrFail(view());
        // The save's notifications reach the model through the event loop, so they are drained
        // before the log is compared.
        drainEvents();
        EXPECT_EQ(rows.log, c.signalsExpected);
        EXPECT_EQ(shown(model), c.rowsAfter);
        // Only the quiet cases are checked for no dataChanged and no resultsChanged. "a change in
        // place" is excluded by name because it does repaint its row.
        if (c.signalsExpected.isEmpty() && c.rowsAfter.size() == 5 && QString(c.what).contains("nothing")) {
            EXPECT_TRUE(rows.changedRows.isEmpty());
            EXPECT_EQ(results.count(), 0) << "neither fetched nor announced";
        }
    }
}

TEST_F(LiveListTest, ChangedObjectsRepaintOnlyTheirRows)
{
    CopyNamesModel model(view(), liveRequest());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    RowSignals rows(model);
    copies[2]->setRating(4);
    // Without a save, processing the pending changes is enough to repaint row 2 alone, with no row
    // signal.
    view().processPendingChanges();
    EXPECT_EQ(rows.changedRows, QStringList({ "2-2" }));
    EXPECT_TRUE(rows.log.isEmpty());
}

// A background save arrives with the merge: a sort key changed elsewhere moves the row; a related entity
// that the sort reaches makes the list fetch again and still follow by moves.
TEST_F(LiveListTest, MergedSavesMoveRowsAndKeepPersistentIndexes)
{
    auto *castle = makeCatalogSet(view(), "6080-1", "B castle");
    auto *falcon = makeCatalogSet(view(), "75192-1", "A falcon");
    copies[0]->setCatalogSet(castle);
    copies[1]->setCatalogSet(falcon);
    saveOrFail(view());
    FetchRequest request = liveRequest();
    // Sorts by set name descending, then by notes. "B castle" puts "a" ahead of "b" ("A falcon").
    // Copies with no set follow, as the ASSERT below confirms.
    request.setSortDescriptors(
        { SortDescriptor("catalogSet.name", SortDescriptor::Order::descending), SortDescriptor("notes") });
    CopyNamesModel model(view(), request);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(shown(model), QStringList({ "a", "b", "c", "d", "e" }));
    QPersistentModelIndex selectedC = model.index(2, 0);
    RowSignals rows(model);

    // Objects belong to one context, so the background job looks the set up again by its ID.
    const ObjectID falconID = falcon->objectID();
    container
        ->performBackgroundTask([falconID](Context &background) {
            // "C falcon" now sorts above "B castle", so "b" and "a" swap places. A swap of two
            // rows is expected as a single move.
            background.existingObject<CatalogSet>(falconID)->setName("C falcon");
            saveOrFail(background);
        })
        .waitForFinished();
    ASSERT_TRUE(waitUntil([&] { return !rows.log.isEmpty(); }));
    ASSERT_EQ(rows.log.size(), 1) << "one row of the two swapped moves";
    EXPECT_TRUE(rows.log.front().startsWith("move")) << qPrintable(rows.log.front());
    EXPECT_EQ(shown(model), QStringList({ "b", "a", "c", "d", "e" }));
    // The persistent index on "c" stays valid and stays at row 2 through the move.
    EXPECT_EQ(selectedC.row(), 2);

    rows.clear();
    const ObjectID eID = copies[4]->objectID();
    container
        ->performBackgroundTask([eID](Context &background) {
            // Among the copies with no set, "0" sorts before "c", so row 4 moves before row 2,
            // giving b, a, 0, c, d. The persistent index follows "c" to row 3.
            background.existingObject<BrickSet>(eID)->setNotes("0");
            saveOrFail(background);
        })
        .waitForFinished();
    ASSERT_TRUE(waitUntil([&] { return !rows.log.isEmpty(); }));
    EXPECT_EQ(rows.log, QStringList({ "move 4-4>2" }));
    EXPECT_EQ(shown(model), QStringList({ "b", "a", "0", "c", "d" }));
    EXPECT_EQ(selectedC.data().toString(), "c");
}

// A new sort order moves most rows: one layout change, persistent indexes carried along; a request
// that does not fit its entity shows no rows and tells why until a good request fetches again.
TEST_F(LiveListTest, NewRequestsKeepRowsAndReportTheirError)
{
    // Sixty copies n00..n59 sort after "e", giving 65 rows with "b" at row 1.
    for (int i = 0; i < 60; ++i)
        makeCopy(view(), nullptr)->setNotes(QStringLiteral("n%1").arg(i, 2, 10, QLatin1Char('0')));
    saveOrFail(view());
    CopyNamesModel model(view(), liveRequest());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model.rowCount(), 65);
    QPersistentModelIndex b = model.index(1, 0);
    RowSignals rows(model);
    QSignalSpy errors(&model, &FetchedResultsModel::lastErrorChanged);

    FetchRequest reversed = liveRequest();
    reversed.setSortDescriptors({ SortDescriptor("notes", SortDescriptor::Order::descending) });
    // Reversing the order is expected as one layoutChanged. "b" lands at row 65 - 1 - 1 = 63, and
    // its persistent index goes with it.
    model.setFetchRequest(reversed);
    EXPECT_EQ(rows.log, QStringList({ "layout" }));
    EXPECT_EQ(b.row(), 63);
    EXPECT_EQ(b.data().toString(), "b");
    EXPECT_EQ(model.errorText(), QString());

    rows.clear();
    FetchRequest wrong = liveRequest();
    // An attribute the entity lacks makes the fetch fail. All 65 rows go in one removal, and the
    // error is reported once.
    wrong.setPredicate(key("noSuchAttribute") == 1);
    model.setFetchRequest(wrong);
    EXPECT_EQ(rows.log, QStringList({ "remove 0-64" }));
    EXPECT_FALSE(model.errorText().isEmpty());
    // errorText is also readable as a Qt property of the same name.
    EXPECT_EQ(model.property("errorText").toString(), model.errorText());
    EXPECT_EQ(errors.count(), 1);

    // A valid request fetches the 65 rows again and clears the error, which counts as the second
    // lastErrorChanged.
    model.setFetchRequest(liveRequest());
    EXPECT_EQ(model.rowCount(), 65);
    EXPECT_EQ(model.errorText(), QString());
    EXPECT_EQ(errors.count(), 2);
}
