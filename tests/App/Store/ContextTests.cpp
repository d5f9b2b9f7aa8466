// One context over a real store file: pending changes in fetches and counts, identity, IDs and URIs,
// delete rules and inverse relationships.

#include "StoreTestSupport.h"

#include <Models/CachedPriceGuide.h>
#include <Models/CatalogColor.h>
#include <Models/CatalogPart.h>
#include <Models/CatalogSetPart.h>
#include <Models/PartInventoryEntry.h>
#include <Models/WishlistItem.h>
#include <Store/ManagedObjectModel.h>

#include <QSignalSpy>

#include <sqlite3.h>

using namespace Kestrova;
using KestrovaTest::StoreFixture;

namespace {

// A fetch of untrashed BrickSet copies whose catalogSet has the given number. The key path runs
// through a relationship, so pending edits on either end affect the result.
FetchRequest copiesOf(const QString &setNumber)
{
    FetchRequest request = BrickSet::fetchRequest();
    request.setPredicate(key("catalogSet.setNumber") == setNumber && key("isTrashed") == false);
    return request;
}

// Checks that count and fetch agree and returns the count. The sentinels -1 and -2 differ, so a
// failed count can never match a failed fetch.
int countOf(Context &context, const FetchRequest &request)
{
    auto n = context.count(request);
    EXPECT_TRUE(n.has_value());
    auto objects = context.fetch(request);
    EXPECT_TRUE(objects.has_value());
    EXPECT_EQ(n ? *n : -1, objects ? int(objects->size()) : -2) << "count and fetch disagree";
    return n ? *n : -1;
}

} // namespace

class ContextTest : public StoreFixture
{
protected:
    // openStore comes from StoreFixture; an assertion failure in SetUp stops the test before the
    // body runs.
    void SetUp() override
    {
        m_container = openStore();
        ASSERT_TRUE(m_container);
    }
    Context &view() { return m_container->viewContext(); }
    std::unique_ptr<Container> m_container;
};

TEST_F(ContextTest, FetchesAndCountsSeePendingInsertsEditsAndNotDeletes)
{
    auto *falcon = makeCatalogSet(view(), "75192-1", "Millennium Falcon");
    auto *castle = makeCatalogSet(view(), "10305-1", "Lion Knights' Castle");
    BrickSet *saved1 = makeCopy(view(), falcon);
    BrickSet *saved2 = makeCopy(view(), falcon);
    makeCopy(view(), castle);
    saveOrFail(view());
    // Only the two falcon copies match; the castle copy does not.
    ASSERT_EQ(countOf(view(), copiesOf("75192-1")), 2);

    // A pending insert through a key path, on a pending catalog set too.
    auto *pendingSet = makeCatalogSet(view(), "21318-1", "Tree House");
    makeCopy(view(), pendingSet);
    // The falcon count becomes 3 while this copy is still unsaved.
    makeCopy(view(), falcon);
    EXPECT_EQ(countOf(view(), copiesOf("21318-1")), 1);
    EXPECT_EQ(countOf(view(), copiesOf("75192-1")), 3);

    // A pending edit that takes a stored copy out of the match, and one that moves it to another set.
    saved1->setIsTrashed(true);
    // saved1 is trashed but not saved, and already drops out of the match: 3 becomes 2.
    EXPECT_EQ(countOf(view(), copiesOf("75192-1")), 2);
    saved2->setCatalogSet(castle);
    // Moving saved2 takes it from the falcon count (1) to the castle count (2).
    EXPECT_EQ(countOf(view(), copiesOf("75192-1")), 1);
    EXPECT_EQ(countOf(view(), copiesOf("10305-1")), 2);

    // A pending delete is gone from fetches at once; so is a deleted unsaved object.
    view().deleteObject(saved2);
    EXPECT_EQ(countOf(view(), copiesOf("10305-1")), 1);
    auto pendingCopies = view().fetch<BrickSet>(copiesOf("21318-1"));
    ASSERT_TRUE(pendingCopies && pendingCopies->size() == 1);
    // The pending copy was never saved, yet deleting it hides it from fetches just as a stored one
    // is hidden.
    view().deleteObject(pendingCopies->front());
    EXPECT_EQ(countOf(view(), copiesOf("21318-1")), 0);

    // What a fresh context sees after the save is what the first one saw before it.
    saveOrFail(view());
    // A background context reads only what the save wrote, so it must match the counts the view
    // context showed before saving.
    auto other = m_container->newBackgroundContext();
    EXPECT_EQ(countOf(*other, copiesOf("75192-1")), 1);
    EXPECT_EQ(countOf(*other, copiesOf("10305-1")), 1);
    EXPECT_EQ(countOf(*other, copiesOf("21318-1")), 0);
}

// Stored names are none, Bravo, Delta and Foxtrot. Alpha and Echo are pending inserts, and Foxtrot
// is renamed Charlie but not saved. Ascending with limit 4 gives the nameless set first, then
// Alpha, Bravo and Charlie, leaving out Delta and Echo. Descending with limit 2 must give Echo and
// Delta; ordering by stored values alone would put Foxtrot first.
TEST_F(ContextTest, SortedLimitedFetchMergesPendingObjectsIntoStoredOrder)
{
    for (const char *name : { "Bravo", "Delta", "Foxtrot" })
        makeCatalogSet(view(), QString::fromLatin1(name).toLower(), name);
    // With no name argument the set's name stays empty, and sorting puts it first.
    makeCatalogSet(view(), "none"); // no name: sorts first
    saveOrFail(view());
    makeCatalogSet(view(), "alpha", "Alpha");
    makeCatalogSet(view(), "echo", "Echo");
    auto sets = view().fetch<CatalogSet>(CatalogSet::fetchRequest());
    ASSERT_TRUE(sets);
    for (CatalogSet *set : *sets)
        if (set->setNumber() == "foxtrot")
            set->setName(QStringLiteral("Charlie")); // a pending edit of a sort key

    FetchRequest request = CatalogSet::fetchRequest();
    request.setSortDescriptors({ SortDescriptor("name") });
    request.setFetchLimit(4);
    auto fetched = view().fetch<CatalogSet>(request);
    ASSERT_TRUE(fetched);
    QStringList names;
    for (CatalogSet *set : *fetched)
        names << set->name().value_or("-");
    EXPECT_EQ(names, QStringList({ "-", "Alpha", "Bravo", "Charlie" }));

    request.setSortDescriptors({ SortDescriptor("name", SortDescriptor::Order::descending) });
    request.setFetchLimit(2);
    fetched = view().fetch<CatalogSet>(request);
    ASSERT_TRUE(fetched && fetched->size() == 2);
    EXPECT_EQ(fetched->at(0)->name(), "Echo");
    EXPECT_EQ(fetched->at(1)->name(), "Delta");
}

// Unsaved edits of objects that a key path reaches (a catalog set renamed, a price guide added) count in
// fetches, counts and value reads of the objects that reach them, as the saved ones would.
TEST_F(ContextTest, FetchesSeePendingEditsOfRelatedObjects)
{
    auto *alpha = makeCatalogSet(view(), "1-1", "Alpha");
    auto *bravo = makeCatalogSet(view(), "2-1", "Bravo");
    BrickSet *ofAlpha = makeCopy(view(), alpha);
    BrickSet *ofBravo = makeCopy(view(), bravo);
    saveOrFail(view());

    FetchRequest byName = BrickSet::fetchRequest();
    byName.setSortDescriptors({ SortDescriptor("catalogSet.name") });
    // Returns an empty list when the fetch fails, so the comparisons that follow fail instead of
    // dereferencing nothing.
    auto order = [&] {
        auto fetched = view().fetch<BrickSet>(byName);
        EXPECT_TRUE(fetched);
        return fetched ? *fetched : QList<BrickSet *>();
    };
    ASSERT_EQ(order(), (QList<BrickSet *> { ofAlpha, ofBravo }));
    // Renaming alpha to Zulu, unsaved, reverses the sort on catalogSet.name.
    alpha->setName(QStringLiteral("Zulu"));
    EXPECT_EQ(order(), (QList<BrickSet *> { ofBravo, ofAlpha })) << "renamed, not saved";

    // Changing the number on the related set moves its copy from one copiesOf match to the other.
    alpha->setSetNumber(QStringLiteral("3-1"));
    EXPECT_EQ(countOf(view(), copiesOf("1-1")), 0);
    EXPECT_EQ(countOf(view(), copiesOf("3-1")), 1);

    FetchRequest unpriced = BrickSet::fetchRequest();
    // Counts across a to-many key path. Neither set has guides yet, so both copies match.
    unpriced.setPredicate(count("catalogSet.cachedPriceGuides") == 0);
    EXPECT_EQ(countOf(view(), unpriced), 2);
    auto *guide = view().insert<CachedPriceGuide>();
    guide->setConditionType(QStringLiteral("new"));
    guide->setGuideType(QStringLiteral("sold"));
    // Linking an unsaved guide to bravo leaves only ofAlpha unpriced.
    guide->setCatalogSet(bravo);
    EXPECT_EQ(countOf(view(), unpriced), 1) << "a guide added, not saved";
    // fetchValues of a to-one relationship yields the related object's key, so the one row,
    // ofAlpha, holds alpha's key.
    const auto values = view().fetchValues(unpriced, { QStringLiteral("catalogSet") });
    ASSERT_TRUE(values);
    ASSERT_EQ(values->size(), 1u);
    EXPECT_EQ(values->front().id, ofAlpha->objectID());
    EXPECT_EQ(values->front().values, (std::vector<StoredValue> { StoredValue(alpha->objectID().key()) }));

    // Saved, the same answers come from SQL.
    saveOrFail(view());
    EXPECT_EQ(order(), (QList<BrickSet *> { ofBravo, ofAlpha }));
    EXPECT_EQ(countOf(view(), unpriced), 1);
}

// A light read of a few values: stored rows and pending objects alike, without loading objects.
TEST_F(ContextTest, FetchValuesReadsStoredAndPendingObjects)
{
    auto *falcon = makeCatalogSet(view(), "75192-1", "Millennium Falcon");
    BrickSet *stored = makeCopy(view(), falcon);
    BrickSet *trashed = makeCopy(view(), falcon);
    trashed->setIsTrashed(true);
    saveOrFail(view());
    stored->setIsFavorite(true); // pending edit
    BrickSet *pending = makeCopy(view(), falcon);
    view().deleteObject(trashed);

    auto other = m_container->newBackgroundContext();
    for (Context *context : { &view(), other.get() }) {
        const auto rows = context->fetchValues(
            BrickSet::fetchRequest(), { QStringLiteral("isFavorite"), QStringLiteral("catalogSet") });
        ASSERT_TRUE(rows);
        std::unordered_map<ObjectID, std::vector<StoredValue>> byID;
        for (const auto &row : *rows)
            byID[row.id] = row.values;
        // catalogSet values are read as the catalog set's key.
        const StoredValue link(falcon->objectID().key());
        if (context == &view()) {
            EXPECT_EQ(byID.size(), 2u);
            EXPECT_EQ(byID[stored->objectID()], (std::vector<StoredValue> { StoredValue(qint64(1)), link }));
            EXPECT_EQ(byID[pending->objectID()], (std::vector<StoredValue> { StoredValue(qint64(0)), link }));
        } else {
            EXPECT_EQ(byID.size(), 2u) << "the other context sees the stored rows only";
            EXPECT_EQ(byID[stored->objectID()], (std::vector<StoredValue> { StoredValue(qint64(0)), link }));
        }
    }
    // A to-many key has no single value per row, so the whole call fails.
    EXPECT_FALSE(view().fetchValues(BrickSet::fetchRequest(), { QStringLiteral("partInventoryEntries") }))
        << "a to-many has no single value";
}

// A new object gets a temporary ID, and the save replaces it with a permanent one. In this context
// the old ID keeps resolving to the same object; another context knows only the permanent ID. A
// fetch returns the same object, not a second copy.
TEST_F(ContextTest, OneObjectPerIdentityAndTemporaryIDsBecomePermanent)
{
    auto *set = makeCatalogSet(view(), "6080-1", "King's Castle");
    const ObjectID temporary = set->objectID();
    EXPECT_TRUE(temporary.isTemporary());
    EXPECT_EQ(view().existingObject(temporary), set);
    saveOrFail(view());
    EXPECT_FALSE(set->objectID().isTemporary());
    EXPECT_NE(set->objectID(), temporary);
    EXPECT_EQ(view().existingObject(temporary), set) << "an ID handed out before the save still resolves here";
    EXPECT_EQ(view().existingObject(set->objectID()), set);
    auto fetched = view().fetch<CatalogSet>(CatalogSet::fetchRequest());
    ASSERT_TRUE(fetched && fetched->size() == 1);
    EXPECT_EQ(fetched->front(), set);

    auto other = m_container->newBackgroundContext();
    EXPECT_EQ(other->existingObject(temporary), nullptr);
    auto *there = other->existingObject<CatalogSet>(set->objectID());
    ASSERT_TRUE(there);
    EXPECT_EQ(there->name(), "King's Castle");
}

// A pending delete already hides the object, and after the save no context finds it. A
// default-constructed ObjectID resolves to nothing.
TEST_F(ContextTest, ExistingObjectFailsForDeletedObjects)
{
    auto *set = makeCatalogSet(view(), "6080-1");
    saveOrFail(view());
    const ObjectID id = set->objectID();
    view().deleteObject(set);
    EXPECT_EQ(view().existingObject(id), nullptr) << "pending delete";
    saveOrFail(view());
    EXPECT_EQ(view().existingObject(id), nullptr);
    auto other = m_container->newBackgroundContext();
    EXPECT_EQ(other->existingObject(id), nullptr);
    EXPECT_EQ(other->existingObject(ObjectID()), nullptr);
}

// One valid set and one missing its required setNumber. The save fails validation naming the
// attribute and writes neither, while the view still holds both as pending changes.
TEST_F(ContextTest, FailedSaveWritesNothingAndKeepsChangesPending)
{
    makeCatalogSet(view(), "6080-1");
    view().insert<CatalogSet>(); // required setNumber missing
    auto saved = view().save();
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code(), StoreError::Code::validationFailed);
    EXPECT_EQ(saved.error().userInfoValue("attribute"), "setNumber");
    EXPECT_TRUE(view().hasChanges());
    auto other = m_container->newBackgroundContext();
    EXPECT_EQ(KestrovaTest::storeCount(*other, CatalogSet::fetchRequest()), 0);
    EXPECT_EQ(KestrovaTest::storeCount(view(), CatalogSet::fetchRequest()), 2);
}

// Setting the to-one end updates the to-many list on the set at once, before any save.
TEST_F(ContextTest, InverseRelationshipsChangeOnBothEndsAtOnce)
{
    auto *set = makeCatalogSet(view(), "6080-1");
    auto *other = makeCatalogSet(view(), "6081-1");
    saveOrFail(view());
    EXPECT_TRUE(set->catalogSetParts().isEmpty());

    auto *line = view().insert<CatalogSetPart>();
    line->setQuantity(4);
    line->setCatalogSet(set);
    EXPECT_EQ(set->catalogSetParts(), QList<CatalogSetPart *> { line });
    EXPECT_EQ(line->catalogSet(), set);

    // Reassigning removes the line from the old set's list in the same step.
    line->setCatalogSet(other);
    EXPECT_TRUE(set->catalogSetParts().isEmpty());
    EXPECT_EQ(other->catalogSetParts(), QList<CatalogSetPart *> { line });
    saveOrFail(view());

    // Deleting the line removes it from the inverse list before saving; after saving, a fresh
    // context reads the same empty list from the file.
    view().deleteObject(line);
    EXPECT_TRUE(other->catalogSetParts().isEmpty());
    saveOrFail(view());
    auto fresh = m_container->newBackgroundContext();
    EXPECT_TRUE(fresh->existingObject<CatalogSet>(other->objectID())->catalogSetParts().isEmpty());
}

// Deleting the catalog set cascades to its lines and guides, and through the line to its inventory
// entry. It nullifies the copy's link and the part's list. The copy and the part themselves
// remain, so one stored part is still counted.
TEST_F(ContextTest, DeleteRulesCascadeAndNullify)
{
    auto *set = makeCatalogSet(view(), "6080-1");
    auto *part = view().insert<CatalogPart>();
    part->setPartNumber("3001");
    auto *line = view().insert<CatalogSetPart>();
    line->setCatalogSet(set);
    line->setCatalogPart(part);
    auto *guide = view().insert<CachedPriceGuide>();
    guide->setConditionType("new");
    guide->setGuideType("sold");
    guide->setCatalogSet(set);
    BrickSet *copy = makeCopy(view(), set);
    auto *entry = view().insert<PartInventoryEntry>();
    entry->setBrickSet(copy);
    entry->setCatalogSetPart(line);
    saveOrFail(view());
    const ObjectID lineID = line->objectID();
    const ObjectID entryID = entry->objectID();
    const ObjectID guideID = guide->objectID();

    // A catalog set takes its lines (and their counts) and guides along; the copy stays, unlinked.
    view().deleteObject(set);
    EXPECT_TRUE(line->isDeleted());
    EXPECT_TRUE(entry->isDeleted());
    EXPECT_TRUE(guide->isDeleted());
    // The copy is nullified, not cascaded: it stays, unlinked, and has lost the entry that was
    // deleted through the line.
    EXPECT_FALSE(copy->isDeleted());
    EXPECT_EQ(copy->catalogSet(), nullptr);
    EXPECT_TRUE(copy->inventoryEntries().isEmpty());
    EXPECT_TRUE(part->catalogSetParts().isEmpty());
    saveOrFail(view());

    auto fresh = m_container->newBackgroundContext();
    EXPECT_EQ(fresh->existingObject(lineID), nullptr);
    EXPECT_EQ(fresh->existingObject(entryID), nullptr);
    EXPECT_EQ(fresh->existingObject(guideID), nullptr);
    auto *storedCopy = fresh->existingObject<BrickSet>(copy->objectID());
    ASSERT_TRUE(storedCopy);
    EXPECT_EQ(storedCopy->catalogSet(), nullptr);
    EXPECT_EQ(KestrovaTest::storeCount(*fresh, CatalogPart::fetchRequest()), 1);

    // A copy takes its owned part counts along.
    auto *newEntry = view().insert<PartInventoryEntry>();
    newEntry->setBrickSet(copy);
    saveOrFail(view());
    view().deleteObject(copy);
    EXPECT_TRUE(newEntry->isDeleted());
    saveOrFail(view());
    // storeCount on the earlier background context still sees the new save, so it reads from the
    // file rather than from objects it already holds.
    EXPECT_EQ(KestrovaTest::storeCount(*fresh, PartInventoryEntry::fetchRequest()), 0);
}

// Edits are gathered and announced together. Nothing is signalled while the insert and two
// attribute sets happen, then one signal lists the set as inserted. processPendingChanges delivers
// without running the event loop. Setting the same name twice still yields one signal with one
// updated ID.
TEST_F(ContextTest, LocalEditsAreSignalledOncePerEventLoopPass)
{
    QSignalSpy spy(&view(), &Context::objectsDidChange);
    auto *set = makeCatalogSet(view(), "6080-1");
    set->setName("King's Castle");
    set->setYear(1984);
    EXPECT_EQ(spy.count(), 0);
    KestrovaTest::drainEvents();
    ASSERT_EQ(spy.count(), 1);
    const auto changes = spy.takeFirst().at(0).value<ObjectChanges>();
    EXPECT_EQ(changes.inserted, QList<ObjectID> { set->objectID() });
    saveOrFail(view());

    set->setName("Castle");
    set->setName("Castle"); // unchanged value: nothing more to tell
    view().processPendingChanges();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst().at(0).value<ObjectChanges>().updated, QList<ObjectID> { set->objectID() });
}

// The background context saves year 1985 and name Castle while the view holds an unsaved name,
// Mine. Refreshing with merge keeps Mine but takes the stored year. Refreshing without merge drops
// Mine for Castle and leaves no changes.
TEST_F(ContextTest, RefreshKeepsOrDiscardsUnsavedValues)
{
    auto *set = makeCatalogSet(view(), "6080-1", "King's Castle");
    set->setYear(1984);
    saveOrFail(view());
    auto background = m_container->newBackgroundContext();
    auto *there = background->existingObject<CatalogSet>(set->objectID());
    there->setYear(1985);
    there->setName("Castle");
    saveOrFail(*background);

    set->setName("Mine");
    ASSERT_TRUE(view().refresh(set, true));
    EXPECT_EQ(set->name(), "Mine");
    EXPECT_EQ(set->year(), 1985);
    ASSERT_TRUE(view().refresh(set, false));
    EXPECT_EQ(set->name(), "Castle");
    EXPECT_FALSE(view().hasChanges());
}

// A fetch that prefetches catalogSet returns the related set already filled in, not a fault. The
// second fetch prefetches cachedPriceGuides and must still add the unsaved guide to the three
// stored ones: 4.
TEST_F(ContextTest, PrefetchedRelationshipsMatchFaultedOnes)
{
    auto *set = makeCatalogSet(view(), "6080-1", "King's Castle");
    for (int i = 0; i < 3; ++i) {
        auto *guide = view().insert<CachedPriceGuide>();
        guide->setConditionType("used");
        guide->setGuideType("sold");
        guide->setCatalogSet(set);
    }
    makeCopy(view(), set);
    saveOrFail(view());

    auto fresh = m_container->newBackgroundContext();
    FetchRequest request = BrickSet::fetchRequest();
    request.setRelationshipsToPrefetch({ "catalogSet" });
    auto copies = fresh->fetch<BrickSet>(request);
    ASSERT_TRUE(copies && copies->size() == 1);
    CatalogSet *prefetched = copies->front()->catalogSet();
    ASSERT_TRUE(prefetched);
    EXPECT_FALSE(prefetched->isFault());
    EXPECT_EQ(prefetched->name(), "King's Castle");

    FetchRequest sets = CatalogSet::fetchRequest();
    sets.setRelationshipsToPrefetch({ "cachedPriceGuides" });
    auto pending = fresh->insert<CachedPriceGuide>();
    pending->setCatalogSet(prefetched);
    auto fetched = fresh->fetch<CatalogSet>(sets);
    ASSERT_TRUE(fetched && fetched->size() == 1);
    EXPECT_EQ(fetched->front()->cachedPriceGuides().size(), 4);
}

// A save that SQLite refuses midway (here a trigger on the last table written) writes nothing, keeps every
// change pending with its temporary ID, and a retry once the cause is gone stores each object exactly once
// with its links.
TEST_F(ContextTest, SaveRefusedMidwayByTheDatabaseCanBeRetried)
{
    auto *kept = makeCatalogSet(view(), "1-1", "stored before");
    saveOrFail(view());

    // A second SQLite connection to the same file, outside the store, used only to install and
    // remove the trigger.
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(storePath().toUtf8().constData(), &raw), SQLITE_OK);
    auto exec = [raw](const char *sql) { return sqlite3_exec(raw, sql, nullptr, nullptr, nullptr); };
    // Any insert into WishlistItem aborts. The save has other rows to write, so it fails partway
    // through.
    ASSERT_EQ(exec("CREATE TRIGGER refuse BEFORE INSERT ON \"WishlistItem\" BEGIN SELECT RAISE(ABORT, 'no'); END"),
        SQLITE_OK);

    // The pending work mixes an edit of a stored set, new linked objects and the insert the
    // trigger refuses.
    kept->setName("edited");
    auto *set = makeCatalogSet(view(), "6080-1", "King's Castle");
    auto *copy = makeCopy(view(), set);
    auto *wish = view().insert<WishlistItem>();
    wish->setSetNumber("10305-1");
    wish->setDateAdded(QDateTime::currentDateTimeUtc());
    // Kept so the test can show that the pre-save ID still resolves after the retry.
    const ObjectID temporary = copy->objectID();

    auto refused = view().save();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code(), StoreError::Code::databaseError);
    EXPECT_TRUE(view().hasChanges());
    EXPECT_TRUE(copy->objectID().isTemporary());
    {
        auto other = m_container->newBackgroundContext();
        // The file still holds only kept, with its old name, and no copy: nothing from the refused
        // save was written.
        EXPECT_EQ(KestrovaTest::storeCount(*other, CatalogSet::fetchRequest()), 1);
        EXPECT_EQ(KestrovaTest::storeCount(*other, BrickSet::fetchRequest()), 0);
        EXPECT_EQ(other->existingObject<CatalogSet>(kept->objectID())->name(), "stored before");
    }

    // The trigger is removed and the connection closed before the retry.
    ASSERT_EQ(exec("DROP TRIGGER refuse"), SQLITE_OK);
    sqlite3_close(raw);
    saveOrFail(view());
    EXPECT_FALSE(view().hasChanges());
    EXPECT_FALSE(copy->objectID().isTemporary());
    // After the retry the temporary ID resolves to the same object, and the copy's link points at
    // the set's permanent ID.
    EXPECT_EQ(view().existingObject(temporary), copy);

    auto other = m_container->newBackgroundContext();
    EXPECT_EQ(KestrovaTest::storeCount(*other, CatalogSet::fetchRequest()), 2);
    EXPECT_EQ(KestrovaTest::storeCount(*other, BrickSet::fetchRequest()), 1);
    EXPECT_EQ(KestrovaTest::storeCount(*other, WishlistItem::fetchRequest()), 1);
    EXPECT_EQ(other->existingObject<CatalogSet>(kept->objectID())->name(), "edited");
    auto *storedCopy = other->existingObject<BrickSet>(copy->objectID());
    ASSERT_TRUE(storedCopy);
    ASSERT_TRUE(storedCopy->catalogSet());
    EXPECT_EQ(storedCopy->catalogSet()->objectID(), set->objectID());
}

// A save writes each new object's columns that hold a value; the others take NULL. More sets of filled
// columns than the save keeps statements for are written in full.
TEST_F(ContextTest, NewObjectsWithDifferentAbsentValuesStoreExactlyTheirValues)
{
    const QStringList optionalTexts { "notes", "acquisitionType", "priceCurrency", "acquisitionSource",
        "overallCondition", "boxCondition", "instructionsCondition", "builtStatus", "stickerStatus", "completeness",
        "disposalType", "disposalCurrency", "disposalNotes" };
    auto *set = makeCatalogSet(view(), "6080-1");
    std::vector<BrickSet *> copies;
    // Runs one more time than there are texts: copies 0 to 12 each fill one text, and copy 13
    // fills none. Copies 0, 3, 6, 9 and 12 have no catalog set.
    for (qsizetype i = 0; i <= optionalTexts.size(); ++i) {
        BrickSet *copy = makeCopy(view(), i % 3 ? set : nullptr);
        // acquisitionType is cleared on every copy, so copy 1's text is the only one it holds.
        copy->setStoredValue(QStringLiteral("acquisitionType"), StoredValue()); // only the i-th text is set
        if (i < optionalTexts.size())
            copy->setStoredValue(optionalTexts[i], StoredValue(QStringLiteral("value %1").arg(i)));
        // rating differs per copy, giving each stored row a non-null value to check.
        copy->setRating(qint16(i));
        copies.push_back(copy);
    }
    saveOrFail(view());

    auto other = m_container->newBackgroundContext();
    for (size_t i = 0; i < copies.size(); ++i) {
        auto *stored = other->existingObject<BrickSet>(copies[i]->objectID());
        ASSERT_TRUE(stored);
        for (qsizetype t = 0; t < optionalTexts.size(); ++t)
            EXPECT_EQ(stored->storedValue(optionalTexts[t]),
                qsizetype(i) == t ? StoredValue(QStringLiteral("value %1").arg(i)) : StoredValue())
                << "copy " << i << ' ' << qPrintable(optionalTexts[t]);
        EXPECT_EQ(stored->rating(), qint16(i));
        // isFavorite is never set, so each stored copy must read false.
        EXPECT_FALSE(stored->isFavorite());
        EXPECT_EQ(stored->catalogSet() != nullptr, i % 3 != 0);
    }
}
