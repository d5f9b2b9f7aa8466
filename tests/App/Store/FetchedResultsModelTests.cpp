// The live fetch model follows the view context: local edits, merged background saves and deletes.

#include "StoreTestSupport.h"

#include <Store/FetchedResultsModel.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace Kestrova;
using KestrovaTest::StoreFixture;
using KestrovaTest::waitUntil;

namespace {

class CopyNamesModel : public FetchedResultsModel
{
public:
    using FetchedResultsModel::FetchedResultsModel;

protected:
    QVariant objectData(ManagedObject *object, int, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        auto *copy = static_cast<BrickSet *>(object);
        return copy->notes().value_or(QString());
    }
};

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
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    EXPECT_EQ(model.rowCount(), 0);

    BrickSet *b = makeCopy(view, nullptr);
    b->setNotes("b");
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 1; })) << "an unsaved insert shows";
    saveOrFail(view);

    QFuture<void> job = container->performBackgroundTask([](Context &background) {
        BrickSet *a = makeCopy(background, nullptr);
        a->setNotes("a");
        saveOrFail(background);
    });
    job.waitForFinished();
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 2; })) << "a background save shows";
    EXPECT_EQ(shown(model), QStringList({ "a", "b" }));

    resets.clear();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    b->setRating(5); // not a key of the request: same rows
    ASSERT_TRUE(waitUntil([&] { return changed.count() > 0; }));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(model.rowOf(b->objectID()), 1);

    b->setIsTrashed(true);
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 1; })) << "a copy moved to the trash leaves the list";
    view.deleteObject(model.objectAt(0));
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 0; }));
    EXPECT_FALSE(model.lastError().has_value());
}
