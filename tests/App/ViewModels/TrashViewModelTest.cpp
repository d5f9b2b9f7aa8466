/*
 * Tests the trash's list and detail view models against a real store file: listing order and row
 * texts, trashed-date texts that follow one clock, restoring, permanent deletion, emptying the
 * trash, and saves the store refuses. Each test builds a TrashListViewModel and often a
 * TrashDetailViewModel over the fixture's container, with an ObjectSelection over the view context
 * and the fixture's clock. It then acts and waits for the outcome before checking the view models,
 * the selections and counts read fresh from the store. Refused writes come from SQLite triggers
 * added to the store file over another connection.
 */
#include "ViewModelTestSupport.h"

#include "KestrovaApp.h"
#include "Models/PartInventoryEntry.h"
#include "Store/KeyPath.h"
#include "ViewModels/Formatters.h"
#include "ViewModels/ObjectSelection.h"
#include "ViewModels/TickingClock.h"
#include "ViewModels/TrashDetailViewModel.h"
#include "ViewModels/TrashListModel.h"
#include "ViewModels/TrashListViewModel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using Kestrova::BrickSet;
using Kestrova::CatalogSet;
using Kestrova::Context;
using Kestrova::FetchRequest;
namespace Formatters = Kestrova::Formatters;
using Kestrova::ObjectID;
using Kestrova::ObjectSelection;
using Kestrova::TrashDetailViewModel;
using Kestrova::TrashListModel;
using Kestrova::TrashListViewModel;
using namespace KestrovaTest;

namespace {

// A real store file, three copies in the trash (trashed one, two and three days ago) and one outside it. The
// trash tells its dates against a clock of the test's, which stands still unless the test moves it.
class TrashViewModelTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        // The tests build their expected texts with qtTrId, so the translations are installed
        // before any text is made.
        Kestrova::KestrovaApp::installTranslations();
        container = openStore();
        ASSERT_TRUE(container);
        CatalogSet *set = makeCatalogSet(context(), "6080-1", "King's Castle");
        // `now` is fixed once and the trashed dates are set against it; tick() makes the clock
        // read it before any date text is told.
        now = QDateTime::currentDateTimeUtc();
        clock.tick();
        // The order 2, 1, 3 makes trashed[0] two days old, trashed[1] one day and trashed[2]
        // three, so newest first the list reads trashed[1], trashed[0], trashed[2].
        for (int days : { 2, 1, 3 }) {
            BrickSet *copy = makeCopy(context(), set);
            copy->setIsTrashed(true);
            copy->setTrashedDate(now.addDays(-days));
            trashed.append(copy);
        }
        // An untrashed copy of the same catalog set: the store holds four copies, three of them in
        // the trash.
        kept = makeCopy(context(), set);
        // Part counts hang off trashed[0], so a permanent delete can be checked to take them with
        // the copy.
        auto *entry = context().insert<Kestrova::PartInventoryEntry>();
        entry->setQuantityOwned(2);
        entry->setBrickSet(trashed[0]);
        // Saved so that background contexts and other connections to the file see the rows.
        saveOrFail(context());
    }

    // Destroys the container at the end of each test.
    void TearDown() override { container.reset(); }

    Context &context() { return container->viewContext(); }

    // Counts through a new background context, so the number is what the store file holds and not
    // what the view context has unsaved or unmerged.
    int stored(const FetchRequest &request)
    {
        auto fresh = container->newBackgroundContext();
        return storeCount(*fresh, request);
    }
    int storedCopies() { return stored(BrickSet::fetchRequest()); }

    // Runs SQL on the store file over another connection, for example to add or drop a trigger.
    void execOnStore(const char *sql) { execOnStoreFile(storePath(), sql); }

    QDateTime now;
    // Declared after `now`, which the lambda reads through `this`; a test moves time by changing
    // `now` and then calling tick().
    Kestrova::TickingClock clock { [this] { return now; } };
    std::unique_ptr<Kestrova::Container> container;
    QList<BrickSet *> trashed;
    BrickSet *kept = nullptr;
};

TEST_F(TrashViewModelTest, ListsTheTrashNewestFirstWithItsTexts)
{
    ObjectSelection selection(context());
    TrashListViewModel list(*container, selection, clock);
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.model()->copyAt(0), trashed[1]);
    EXPECT_EQ(list.model()->copyAt(1), trashed[0]);
    EXPECT_EQ(list.model()->copyAt(2), trashed[2]);
    const QModelIndex first = list.model()->index(0, 0);
    EXPECT_EQ(first.data().toString(), "King's Castle");
    EXPECT_EQ(first.data(TrashListModel::SetNumberTextRole).toString(), "6080");
    // The shown text is the translated pattern with its "%@" filled by the relative age; row 0 is
    // trashed[1], one day old.
    EXPECT_EQ(
        first.data(TrashListModel::TrashedDateTextRole).toString(), qtTrId("trash.trashedDate.%@").arg("1 day ago"));

    // Fallbacks: no trashed date, no catalog set, a set without a name.
    trashed[1]->setTrashedDate(std::nullopt);
    // The text is told against the clock's time, and without a trashed date there is none.
    EXPECT_FALSE(TrashListModel::trashedDateText(trashed[1], clock.now()).has_value());
    trashed[1]->setCatalogSet(nullptr);
    EXPECT_EQ(Formatters::copyDisplayName(trashed[1]), "Unknown Set");
    EXPECT_EQ(TrashListModel::setNumberText(trashed[1]), "");
    // With the set's name gone, the display name falls back to the full set number "6080-1", while
    // the set number column above shows "6080".
    kept->catalogSet()->setName(std::nullopt);
    EXPECT_EQ(Formatters::copyDisplayName(kept), "6080-1");
}

// The list and the detail tell the trashed date against one clock: both advance as it moves, and they agree.
TEST_F(TrashViewModelTest, TrashedDatesAdvanceWithTheClockAndAgree)
{
    ObjectSelection selection(context());
    // Six seconds old, trashed[1] is the newest row and steps of seconds show in its text.
    trashed[1]->setTrashedDate(now.addSecs(-6));
    saveOrFail(context());
    TrashListViewModel list(*container, selection, clock);
    TrashDetailViewModel detail(*container, trashed[1]->objectID(), clock);
    ASSERT_EQ(list.model()->copyAt(0), trashed[1]);
    const QModelIndex row = list.model()->index(0, 0);
    QSignalSpy repainted(list.model(), &QAbstractItemModel::dataChanged);
    QSignalSpy detailTold(&detail, &TrashDetailViewModel::trashedDateTextChanged);
    const struct
    {
        qint64 step; // seconds the clock moves before it ticks
        const char *shown;
    } cases[] = {
        { 0, "6 sec. ago" },
        { 1, "7 sec. ago" },
        { 73, "1 min. ago" },
        { 3600, "1 hr. ago" },
        { 86400 * 2, "2 days ago" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        repainted.clear();
        detailTold.clear();
        // The steps add up: the age goes 6, 7, 80 (shown as 1 min.), 3680 (1 hr.) and 176480
        // seconds (2 days).
        now = now.addSecs(c.step);
        clock.tick();
        const QString expected = qtTrId("trash.trashedDate.%@").arg(QString::fromLatin1(c.shown));
        EXPECT_EQ(row.data(TrashListModel::TrashedDateTextRole).toString(), expected);
        // The accessible text of the row ends with the same date text.
        EXPECT_TRUE(row.data(Qt::AccessibleTextRole).toString().endsWith(expected));
        EXPECT_EQ(detail.trashedDateText(), expected);
        // A single dataChanged per tick spans rows 0 to 2, so every row's date is drawn again
        // together.
        ASSERT_EQ(repainted.count(), 1) << "the list draws its dates again";
        EXPECT_EQ(repainted.front()[0].value<QModelIndex>().row(), 0);
        EXPECT_EQ(repainted.front()[1].value<QModelIndex>().row(), 2);
        EXPECT_EQ(detailTold.count(), 1) << "the detail tells its date again";
    }
}

TEST_F(TrashViewModelTest, RestoreLeavesTheListAndKeepsTheSelection)
{
    ObjectSelection selection(context());
    TrashListViewModel list(*container, selection, clock);
    selection.setObject(trashed[0]);
    TrashDetailViewModel detail(*container, trashed[0]->objectID(), clock);
    ASSERT_TRUE(detail.isInTrash());

    detail.restoreFromTrash();
    // The restore runs in the background; the detail stays busy until its outcome comes back.
    EXPECT_TRUE(detail.isActing());
    ASSERT_TRUE(waitUntil([&] { return !detail.isActing(); }));
    EXPECT_TRUE(detail.error().isEmpty());
    EXPECT_EQ(list.count(), 2) << "the restored copy has left when the outcome comes back";
    EXPECT_FALSE(trashed[0]->isTrashed());
    EXPECT_FALSE(trashed[0]->trashedDate().has_value());
    // Restoring keeps the copy selected, unlike a permanent delete.
    EXPECT_EQ(selection.objectID(), trashed[0]->objectID());
    EXPECT_TRUE(detail.exists());
    EXPECT_FALSE(detail.isInTrash());
    FetchRequest inCollection = BrickSet::fetchRequest();
    inCollection.setPredicate(Kestrova::key("isTrashed") == false);
    // Outside the trash are the kept copy and the restored one.
    EXPECT_EQ(stored(inCollection), 2);

    // Nothing more to do on a restored copy: no second restore, and no permanent delete of a copy that is
    // back in the collection.
    detail.restoreFromTrash();
    // Refused at once with the "copy gone" text, with no store work started, so isActing stays
    // false and four copies remain.
    EXPECT_EQ(detail.error(), qtTrId("trash.detail.copyGone"));
    detail.deletePermanently();
    EXPECT_EQ(detail.error(), qtTrId("trash.detail.copyGone"));
    EXPECT_FALSE(detail.isActing());
    // Lets any queued work run before the store is counted.
    drainEvents();
    EXPECT_EQ(storedCopies(), 4);
}

TEST_F(TrashViewModelTest, DeletePermanentlyEmptiesEverySelectionOfTheCopy)
{
    ObjectSelection selection(context());
    TrashListViewModel list(*container, selection, clock);
    selection.setObject(trashed[0]);
    // Another window's selection of the same copy, over the same view context.
    ObjectSelection otherWindow(context());
    // Both selections point at one object of one view context, and both must empty when it is
    // deleted.
    otherWindow.setObject(trashed[0]);
    TrashDetailViewModel detail(*container, trashed[0]->objectID(), clock);
    QSignalSpy changed(&detail, &TrashDetailViewModel::changed);

    detail.deletePermanently();
    ASSERT_TRUE(waitUntil([&] { return !detail.isActing(); }));
    EXPECT_TRUE(detail.error().isEmpty());
    // The merge came before the outcome.
    EXPECT_EQ(list.count(), 2);
    EXPECT_TRUE(selection.isEmpty());
    EXPECT_TRUE(otherWindow.isEmpty());
    EXPECT_FALSE(detail.exists());
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(storedCopies(), 3);
    // The part inventory entry made in SetUp is gone with its copy.
    EXPECT_EQ(stored(Kestrova::PartInventoryEntry::fetchRequest()), 0) << "the copy's part counts go with it";

    // The merge that follows changes nothing more; a second delete says the copy is gone.
    drainEvents();
    EXPECT_EQ(list.count(), 2);
    detail.deletePermanently();
    EXPECT_EQ(detail.error(), qtTrId("trash.detail.copyGone"));
    EXPECT_EQ(storedCopies(), 3);
}

TEST_F(TrashViewModelTest, ACopyDeletedInAnotherContextLeavesEveryView)
{
    ObjectSelection selection(context());
    TrashListViewModel list(*container, selection, clock);
    selection.setObject(trashed[2]);
    TrashDetailViewModel detail(*container, trashed[2]->objectID(), clock);
    const ObjectID id = trashed[2]->objectID();
    container
        ->performBackgroundTask([id](Context &background) {
            // The deletion happens in a background context, so the view models learn of it only
            // through the merge, hence the wait on the list's count.
            background.deleteObject(background.existingObject(id));
            EXPECT_TRUE(background.save().has_value());
        })
        .waitForFinished();
    ASSERT_TRUE(waitUntil([&] { return list.count() == 2; }));
    // A copy deleted elsewhere leaves the selection empty and the detail without an object.
    EXPECT_TRUE(selection.isEmpty());
    EXPECT_FALSE(detail.exists());
    detail.restoreFromTrash();
    EXPECT_EQ(detail.error(), qtTrId("trash.detail.copyGone")) << "nothing to act on";
}

TEST_F(TrashViewModelTest, EmptyTrashDeletesOnlyTheTrashAndClearsTheSelection)
{
    ObjectSelection selection(context());
    TrashListViewModel list(*container, selection, clock);
    // Emptying clears the selection even when the selected copy is not in the trash.
    selection.setObject(kept);
    QSignalSpy count(&list, &TrashListViewModel::countChanged);
    QSignalSpy emptied(&list, &TrashListViewModel::emptied);
    list.emptyTrash();
    // The selection is cleared when emptying starts, before any store work ends.
    EXPECT_TRUE(selection.isEmpty()) << "at once";
    ASSERT_TRUE(waitUntil([&] { return emptied.count() == 1; }));
    EXPECT_EQ(list.count(), 0);
    // The count goes from 3 to 0 in one change, not one per copy.
    EXPECT_EQ(count.count(), 1);
    EXPECT_TRUE(selection.isEmpty());
    // Only the kept copy is left in the store.
    EXPECT_EQ(storedCopies(), 1);
    EXPECT_EQ(stored(CatalogSet::fetchRequest()), 1) << "the catalog set stays";
    EXPECT_FALSE(kept->isDeleted());
    EXPECT_TRUE(list.error().isEmpty());
}

// The background save restores trashed[1] while the view context still lists it in the trash;
// emptying must go by what the store holds, so two copies remain: kept and the restored one.
TEST_F(TrashViewModelTest, EmptyTrashSkipsACopyRestoredMeanwhile)
{
    ObjectSelection selection(context());
    TrashListViewModel list(*container, selection, clock);
    // Restored by another context; the view context has not merged it yet.
    const ObjectID id = trashed[1]->objectID();
    auto background = container->newBackgroundContext();
    auto *copy = background->existingObject<BrickSet>(id);
    copy->setIsTrashed(false);
    ASSERT_TRUE(background->save().has_value());
    ASSERT_EQ(list.count(), 3);

    QSignalSpy emptied(&list, &TrashListViewModel::emptied);
    list.emptyTrash();
    ASSERT_TRUE(waitUntil([&] { return emptied.count() == 1; }));
    EXPECT_TRUE(list.error().isEmpty());
    EXPECT_EQ(storedCopies(), 2);
}

TEST_F(TrashViewModelTest, FailedSavesChangeNothingAndSayWhy)
{
    ObjectSelection selection(context());
    TrashListViewModel list(*container, selection, clock);
    TrashDetailViewModel detail(*container, trashed[0]->objectID(), clock);
    // Every delete and every update of a BrickSet row now aborts, so emptying, deleting and
    // restoring all fail.
    execOnStore(
        R"(CREATE TRIGGER refuseDelete BEFORE DELETE ON "BrickSet" BEGIN SELECT RAISE(ABORT, 'disk full'); END)");
    execOnStore(
        R"(CREATE TRIGGER refuseUpdate BEFORE UPDATE ON "BrickSet" BEGIN SELECT RAISE(ABORT, 'disk full'); END)");

    struct Case
    {
        const char *what;
        std::function<void()> act;
        const char *key;
        std::function<QString()> error;
    };
    const Case cases[] = {
        { "empty", [&] { list.emptyTrash(); }, "trash.emptyFailed", [&] { return list.error(); } },
        { "delete", [&] { detail.deletePermanently(); }, "trash.deleteFailed", [&] { return detail.error(); } },
        { "restore", [&] { detail.restoreFromTrash(); }, "trash.restoreFailed", [&] { return detail.error(); } },
    };
    for (const Case &c : cases) {
        c.act();
        ASSERT_TRUE(waitUntil([&] { return !c.error().isEmpty(); })) << c.what;
        const QString error = c.error();
        // The error must begin with the translated message up to its "%1", the part that section()
        // cuts before the first placeholder.
        EXPECT_TRUE(error.startsWith(qtTrId(c.key).section(QStringLiteral("%1"), 0, 0)))
            << c.what << ": " << qPrintable(error);
        // The cause in words, not the store's own text.
        EXPECT_TRUE(error.contains(QStringLiteral("refused the change"))) << c.what << ": " << qPrintable(error);
        EXPECT_FALSE(error.contains("disk full")) << c.what << ": " << qPrintable(error);
        drainEvents();
        EXPECT_EQ(list.count(), 3) << c.what;
        EXPECT_EQ(storedCopies(), 4) << c.what;
        EXPECT_TRUE(detail.isInTrash()) << c.what;
        // A failed save leaves nothing unsaved behind, so the next action starts from what the
        // store holds.
        EXPECT_FALSE(context().hasChanges()) << c.what << ": nothing unsaved lingers in the view context";
    }

    // The next action that succeeds clears the error.
    execOnStore("DROP TRIGGER refuseUpdate");
    detail.restoreFromTrash();
    // The previous error is cleared as soon as the new action starts, before its outcome comes
    // back.
    EXPECT_TRUE(detail.error().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !detail.isActing(); }));
    EXPECT_TRUE(detail.error().isEmpty());
    EXPECT_FALSE(detail.isInTrash());
}

} // namespace
