// The copy row, the checklist (header and ring) and the parts tab count the same lines and quantities.

#include "Services/Collection/SyncTestSupport.h"

#include "Foundation/NotificationCenter.h"
#include "Models/PartInventoryEntry.h"
#include "Store/PendingChanges.h"
#include "Store/StoreTestSupport.h"
#include "ViewModels/ChecklistFixture.h"
#include "ViewModels/InventoryViewModel.h"
#include "ViewModels/PartsChecklistViewModel.h"
#include "ViewModels/PartsTabViewModel.h"

#include <QThreadPool>

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

class PartCountsAgreeTest : public SyncFixture
{
protected:
    ViewModelEnvironment environment()
    {
        return { Settings::shared(), NotificationCenter::shared(), [this] { return catalog; }, m_pool };
    }

    // An owned copy of the stored catalog set, saved in the view context.
    BrickSet *copyOf(CatalogSet *set)
    {
        Context &context = container->viewContext();
        auto *copy = context.insert<BrickSet>();
        copy->setId(QUuid::createUuid());
        copy->setDateAdded(QDateTime::currentDateTimeUtc());
        copy->setCatalogSet(set);
        EXPECT_TRUE(context.save().has_value());
        return copy;
    }

    static const PartsChecklistViewModel::ChecklistItem *item(const PartsChecklistViewModel &vm, const QString &id)
    {
        for (const auto &candidate : vm.items())
            if (candidate.id == id)
                return &candidate;
        return nullptr;
    }

    QThreadPool m_pool;

    // Every count handed to the pending changes is stored and its outcome is back.
    void settleSaves()
    {
        EXPECT_TRUE(waitUntil([&] { return container->pendingChanges().isSettled(); }));
        drainEvents();
    }
};

// 60246-1 lists 3001 in black as a regular line of 6 and then as a spare of 2; 60247-1 the other way round.
// Counting 2 of the 6 leaves that line short everywhere, whatever the order.
TEST_F(PartCountsAgreeTest, aRegularAndASpareLineOfOnePartCountTheSameEverywhere)
{
    for (const QString &number : { QStringLiteral("60246-1"), QStringLiteral("60247-1") }) {
        SCOPED_TRACE(number.toStdString());
        const ObjectID setID = syncOrFail(number);
        auto *set = container->viewContext().existingObject<CatalogSet>(setID);
        ASSERT_TRUE(set);
        BrickSet *copy = copyOf(set);

        PartsChecklistViewModel checklist(*copy, *container, environment());
        ASSERT_TRUE(loadChecklist(checklist));
        ASSERT_FALSE(checklist.items().empty());
        checklist.markAllComplete();
        const auto *black3001 = item(checklist, QStringLiteral("3001-0"));
        ASSERT_TRUE(black3001);
        EXPECT_EQ(black3001->quantity, 6);
        for (int i = 0; i < 4; ++i)
            checklist.decrement(*black3001);
        EXPECT_EQ(checklist.ownedCount(*black3001), 2);
        settleSaves();

        PartsTabViewModel partsTab(set->setNumber(), environment());
        partsTab.loadParts();

        const auto progress = InventoryRowData::of(*copy).progress;
        ASSERT_TRUE(progress.has_value());
        EXPECT_EQ(progress->total, qint64(checklist.items().size()));
        EXPECT_EQ(progress->complete, checklist.completedCount());
        EXPECT_FALSE(progress->isComplete()) << "the row shows no complete check while the checklist is short";
        EXPECT_LT(checklist.completionPercent(), 100);
        EXPECT_EQ(qsizetype(partsTab.regularParts().size()), qsizetype(checklist.items().size()));
        EXPECT_EQ(partsTab.totalPieces(), checklist.totalRequired());
    }
}

// A copy whose set's parts were never synced (an imported copy): the store knows only the lines counted so
// far, so one full line is no reason for a complete check.
TEST_F(PartCountsAgreeTest, aSetWhosePartsWereNeverSyncedShowsNoCompleteCheck)
{
    auto *set = container->viewContext().insert<CatalogSet>();
    set->setSetNumber(QStringLiteral("60139-1"));
    BrickSet *copy = copyOf(set);
    PartsChecklistViewModel checklist(*copy, *container, environment());
    ASSERT_TRUE(loadChecklist(checklist));
    const auto *black3001 = item(checklist, QStringLiteral("3001-0"));
    ASSERT_TRUE(black3001);
    for (int i = 0; i < black3001->quantity; ++i)
        checklist.increment(*black3001);
    settleSaves();
    EXPECT_EQ(checklist.completedCount(), 1);
    EXPECT_EQ(checklist.items().size(), 2u);
    EXPECT_FALSE(InventoryRowData::of(*copy).progress.has_value());
}

} // namespace
