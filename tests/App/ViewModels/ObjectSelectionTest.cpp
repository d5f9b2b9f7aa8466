/*
 * Tests of ObjectSelection, which keeps an object's ID against the view context, hands the object
 * back from it, and empties itself once that object is deleted, whether by a deletion in the view
 * context, a save in a background context or a batch delete. Each test opens a fresh in-memory
 * store, inserts copies with makeCopy and saves them before or after selecting. Deletions that
 * arrive from outside the view context reach the selection later, so those tests poll with
 * waitUntil rather than checking at once.
 */
#include "ViewModelTestSupport.h"

#include "ViewModels/ObjectSelection.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using Kestrova::BrickSet;
using Kestrova::Context;
using Kestrova::ObjectID;
using Kestrova::ObjectSelection;
using namespace KestrovaTest;

namespace {

class ObjectSelectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        container = openMemoryStore();
        ASSERT_TRUE(container);
    }

    Context &context() { return container->viewContext(); }

    BrickSet *makeCopy()
    {
        auto *copy = context().insert<BrickSet>();
        copy->setId(QUuid::createUuid());
        copy->setDateAdded(QDateTime::currentDateTimeUtc());
        return copy;
    }

    void save() { ASSERT_TRUE(context().save().has_value()); }

    // Deletes the object in a background context and saves there; the view context merges the deletion.
    void deleteElsewhere(const ObjectID &id)
    {
        // waitForFinished waits only for the background save; the merge into the view context
        // comes afterwards, which is why callers still poll with waitUntil.
        container
            ->performBackgroundTask([id](Context &background) {
                background.deleteObject(background.existingObject(id));
                EXPECT_TRUE(background.save().has_value());
            })
            .waitForFinished();
    }

    std::unique_ptr<Kestrova::Container> container;
};

TEST_F(ObjectSelectionTest, HoldsAnIdAndResolvesTheObject)
{
    BrickSet *copy = makeCopy();
    save();
    ObjectSelection selection(context());
    QSignalSpy changed(&selection, &ObjectSelection::changed);
    selection.setObject(copy);
    // The second call sets the same object, so changed fires only once here.
    selection.setObject(copy);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(selection.object<BrickSet>(), copy);
    EXPECT_EQ(selection.objectID(), copy->objectID());
    selection.clear();
    EXPECT_TRUE(selection.isEmpty());
    EXPECT_EQ(selection.object(), nullptr);
    // clear() adds exactly one more signal, giving 2.
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(ObjectSelectionTest, ADeletionInTheContextClearsIt)
{
    BrickSet *copy = makeCopy();
    BrickSet *other = makeCopy();
    save();
    ObjectSelection selection(context());
    selection.setObject(copy);
    QSignalSpy changed(&selection, &ObjectSelection::changed);

    context().deleteObject(other);
    // The deletion of other reaches the selection only when pending changes are processed, so the
    // check below is meaningful.
    context().processPendingChanges();
    EXPECT_FALSE(selection.isEmpty()) << "another object's deletion leaves it";

    context().deleteObject(copy);
    // object() is checked after deleteObject but before processPendingChanges.
    EXPECT_EQ(selection.object(), nullptr) << "never hands out a deleted object, even before the signal";
    context().processPendingChanges();
    EXPECT_TRUE(selection.isEmpty());
    // Only the deletion of copy emitted changed; other's deletion added nothing.
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ObjectSelectionTest, ADeletionSavedElsewhereClearsIt)
{
    BrickSet *copy = makeCopy();
    save();
    ObjectSelection selection(context());
    selection.setObject(copy);
    deleteElsewhere(copy->objectID());
    ASSERT_TRUE(waitUntil([&] { return selection.isEmpty(); }));
}

TEST_F(ObjectSelectionTest, AnUnsavedSelectionFollowsItsSaveAndLaterDeletion)
{
    BrickSet *copy = makeCopy();
    ObjectSelection selection(context());
    selection.setObject(copy);
    // An unsaved object has a temporary ID; the save must move the selection to the permanent one.
    ASSERT_TRUE(selection.objectID()->isTemporary());
    save();
    EXPECT_FALSE(selection.objectID()->isTemporary()) << "the permanent ID after the save";
    EXPECT_EQ(selection.object<BrickSet>(), copy);
    deleteElsewhere(copy->objectID());
    ASSERT_TRUE(waitUntil([&] { return selection.isEmpty(); }));
}

TEST_F(ObjectSelectionTest, ABatchDeleteClearsIt)
{
    BrickSet *copy = makeCopy();
    save();
    ObjectSelection selection(context());
    selection.setObject(copy);
    auto deleted = context().executeBatchDelete(BrickSet::fetchRequest());
    ASSERT_TRUE(deleted.has_value());
    ASSERT_TRUE(waitUntil([&] { return selection.isEmpty(); }));
}

} // namespace
