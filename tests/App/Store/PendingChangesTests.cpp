// The hand-back of a stored change: whoever takes the outcome reads the stored values from the view
// context, however fast the save ran.

#include "StoreTestSupport.h"

#include <Models/CatalogSet.h>
#include <Models/CollectionModel.h>
#include <Store/PendingChanges.h>

#include <sched.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Kestrova;
using KestrovaTest::StoreFixture;
using KestrovaTest::waitUntil;

namespace {

class PendingChangesTest : public StoreFixture
{
};

// Moves the calling thread, and every thread it starts meanwhile, to one processor that two busy threads
// share with them: the GUI thread is taken off the processor at any point, as on a loaded machine.
class CrowdedProcessor
{
public:
    CrowdedProcessor()
    {
        sched_getaffinity(0, sizeof(m_saved), &m_saved);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &m_saved)) {
                CPU_SET(cpu, &one);
                break;
            }
        sched_setaffinity(0, sizeof(one), &one);
        for (int i = 0; i < 2; ++i)
            m_spinners.emplace_back([this] {
                while (m_busy)
                    ;
            });
    }
    ~CrowdedProcessor()
    {
        m_busy = false;
        for (std::thread &spinner : m_spinners)
            spinner.join();
        sched_setaffinity(0, sizeof(m_saved), &m_saved);
    }
    CrowdedProcessor(const CrowdedProcessor &) = delete;
    CrowdedProcessor &operator=(const CrowdedProcessor &) = delete;

private:
    cpu_set_t m_saved;
    std::atomic<bool> m_busy = true;
    std::vector<std::thread> m_spinners;
};

// A save can end on the pool before the queue has attached its hand-back; the outcome (the `done`
// callback and `changed`) must still come after the view context's merge of that save. In memory a save
// takes microseconds, and on a crowded processor many saves in a row give that order many chances to slip.
TEST_F(PendingChangesTest, AStoredChangeIsInTheViewContextWhenItsOutcomeArrives)
{
    const CrowdedProcessor crowded;
    auto opened = Container::openInMemory(CollectionModel::model());
    ASSERT_TRUE(opened.has_value());
    std::unique_ptr<Container> container = std::move(*opened);
    Context &view = container->viewContext();
    auto *set = makeCatalogSet(view, "6080-1", "King's Castle");
    saveOrFail(view);
    const ObjectID id = set->objectID();
    PendingChanges &changes = container->pendingChanges();
    const QString key = QStringLiteral("year");

    int year = 0;
    int stale = 0;
    QObject::connect(&changes, &PendingChanges::changed, &view, [&] {
        if (!changes.isPending(key) && set->year() != year)
            ++stale;
    });
    for (year = 1; year <= 300; ++year) {
        bool handedBack = false;
        changes.submit(
            key, QStringLiteral("a year"),
            [id, year](Context &context) -> KestrovaCore::Expected<void, QString> {
                context.existingObject<CatalogSet>(id)->setYear(year);
                return {};
            },
            PendingChanges::Retry::untilStored, {}, &view,
            [&](const KestrovaCore::Expected<void, QString> &outcome) {
                EXPECT_TRUE(outcome.has_value());
                handedBack = true;
                if (set->year() != year)
                    ++stale;
            });
        ASSERT_TRUE(waitUntil([&] { return handedBack && changes.isSettled(); })) << year;
    }
    EXPECT_EQ(stale, 0) << "outcomes handed back before the view context merged their save";
}

} // namespace
