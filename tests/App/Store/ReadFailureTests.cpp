// Store reads that fail: a failed read is an error, never a deletion, and a failure inside a batch delete
// fails the whole delete. The failures are real: a second connection renames a table away under the store
// (statements the store holds prepared then fail at their step, new ones at their preparation), and renames
// it back afterwards to show that nothing was lost.

#include "StoreTestSupport.h"

#include <Models/CatalogSetPart.h>
#include <Store/FetchRequest.h>

#include <Ostrande/SQLiteConnection.h>

#include <QSignalSpy>

#include <functional>
#include <set>

using namespace Kestrova;
using KestrovaTest::StoreFixture;

namespace {

class ReadFailureTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        m_container = openStore();
        ASSERT_TRUE(m_container);
        Ostrande::SQLiteConnection::OpenOptions options;
        options.busyTimeoutMs = 5000;
        auto other = Ostrande::SQLiteConnection::open(
            storePath().toStdString(), Ostrande::SQLiteConnection::OpenMode::readWrite, options);
        ASSERT_TRUE(other) << other.error().description();
        m_other = *other;
    }

    Context &view() { return m_container->viewContext(); }

    void renameTable(const std::string &from, const std::string &to)
    {
        const auto renamed = m_other->execute("ALTER TABLE \"" + from + "\" RENAME TO \"" + to + "\"");
        ASSERT_TRUE(renamed) << renamed.error().description();
    }

    std::int64_t rowsOf(const std::string &table)
    {
        auto n = m_other->queryOne<std::int64_t>("SELECT COUNT(*) FROM \"" + table + "\"", nullptr,
            [](const Ostrande::SQLiteStatement &s) { return s.int64(0); });
        return n && *n ? **n : -1;
    }

    // A set with `lines` parts lines, saved.
    CatalogSet *savedSetWithLines(const QString &number, int lines)
    {
        auto *set = makeCatalogSet(view(), number, QStringLiteral("Set ") + number);
        for (int i = 0; i < lines; ++i) {
            auto *line = view().insert<CatalogSetPart>();
            line->setQuantity(i + 1);
            line->setCatalogSet(set);
        }
        saveOrFail(view());
        return set;
    }

    std::unique_ptr<Container> m_container;
    std::shared_ptr<Ostrande::SQLiteConnection> m_other;
};

bool containsID(const QList<QVariant> &arguments, const ObjectID &id, bool deleted)
{
    const auto changes = arguments.at(0).value<ObjectChanges>();
    return (deleted ? changes.deleted : changes.updated).contains(id);
}

} // namespace

TEST_F(ReadFailureTest, RefreshThatCannotReadKeepsTheObjectAndReportsNoDeletion)
{
    CatalogSet *set = savedSetWithLines("6080-1", 0);
    set->setName(QStringLiteral("Unsaved"));
    ASSERT_TRUE(view().refresh(set, true)); // the row statement is now prepared and kept
    view().processPendingChanges();

    renameTable("CatalogSet", "CatalogSet_away");
    QSignalSpy changes(&view(), &Context::objectsDidChange);
    for (const bool merge : { true, false }) {
        SCOPED_TRACE(merge ? "merging" : "discarding");
        const auto refreshed = view().refresh(set, merge);
        ASSERT_FALSE(refreshed);
        EXPECT_EQ(refreshed.error().code(), StoreError::Code::databaseError);
        EXPECT_TRUE(refreshed.error().userInfoValue("reason").contains("CatalogSet"))
            << qPrintable(refreshed.error().userInfoText());
        EXPECT_EQ(set->name(), QStringLiteral("Unsaved")) << "the unsaved value stays";
        EXPECT_FALSE(set->isDeleted());
        EXPECT_TRUE(view().hasChanges());
    }
    EXPECT_EQ(changes.count(), 0) << "a failed read reports nothing, least of all a deletion";

    renameTable("CatalogSet_away", "CatalogSet");
    ASSERT_TRUE(view().refresh(set, false));
    EXPECT_EQ(set->name(), QStringLiteral("Set 6080-1"));
    ASSERT_EQ(changes.count(), 1);
    EXPECT_TRUE(containsID(changes.at(0), set->objectID(), false));
    EXPECT_FALSE(containsID(changes.at(0), set->objectID(), true));
}

TEST_F(ReadFailureTest, ObjectWhoseRowCannotBeReadIsNotTakenForDeleted)
{
    const ObjectID id = savedSetWithLines("10305-1", 0)->objectID();
    auto other = m_container->newBackgroundContext();
    ASSERT_TRUE(other->existingObject(id)); // prepares the row statement on its connection
    auto fresh = m_container->newBackgroundContext();

    renameTable("CatalogSet", "CatalogSet_away");
    EXPECT_FALSE(fresh->existingObject(id)) << "it cannot be read now";
    renameTable("CatalogSet_away", "CatalogSet");
    auto *set = fresh->existingObject<CatalogSet>(id);
    ASSERT_TRUE(set) << "once the store reads again the object is there";
    EXPECT_EQ(set->setNumber(), QStringLiteral("10305-1"));
}

TEST_F(ReadFailureTest, BatchDeleteWhoseCascadeCannotReadDeletesNothing)
{
    CatalogSet *first = savedSetWithLines("421-1", 2);
    CatalogSet *second = savedSetWithLines("6080-1", 3);
    const ObjectID firstID = first->objectID();
    const ObjectID secondID = second->objectID();
    {
        // One delete that works, so that every statement of the cascade is prepared and kept.
        FetchRequest request = CatalogSet::fetchRequest();
        request.setPredicate(key("setNumber") == QStringLiteral("421-1"));
        auto deleted = view().executeBatchDelete(request);
        ASSERT_TRUE(deleted);
        EXPECT_EQ(deleted->size(), 3);
    }
    EXPECT_EQ(rowsOf("CatalogSetPart"), 3);

    struct Case
    {
        const char *table; // renamed away during the delete
        std::string reads; // what the failure names
    };
    const Case cases[] = {
        { "CatalogSetPart", "CatalogSetPart" }, // the cascade to the parts lines
        { "PartInventoryEntry", "PartInventoryEntry" }, // the cascade one level further down
        { "BrickSet", "BrickSet" }, // the nullify of the copies
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        QSignalSpy changes(&view(), &Context::objectsDidChange);
        renameTable(c.table, std::string(c.table) + "_away");
        FetchRequest request = CatalogSet::fetchRequest();
        request.setPredicate(key("setNumber") == QStringLiteral("6080-1"));
        const auto deleted = view().executeBatchDelete(request);
        renameTable(std::string(c.table) + "_away", c.table);
        ASSERT_FALSE(deleted);
        EXPECT_EQ(deleted.error().code(), StoreError::Code::databaseError);
        EXPECT_TRUE(deleted.error().userInfoValue("reason").contains(QString::fromStdString(c.reads)))
            << qPrintable(deleted.error().userInfoText());
        EXPECT_EQ(changes.count(), 0) << "nothing reported deleted";
        EXPECT_EQ(rowsOf("CatalogSet"), 1) << "the set stays";
        EXPECT_EQ(rowsOf("CatalogSetPart"), 3) << "and so do its lines";
    }
    EXPECT_FALSE(view().existingObject(firstID));
    auto *kept = view().existingObject<CatalogSet>(secondID);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->catalogSetParts().size(), 3u);
}

TEST_F(ReadFailureTest, FetchWhosePrefetchCannotReadFails)
{
    for (int i = 0; i < 3; ++i)
        makeCopy(view(), makeCatalogSet(view(), QStringLiteral("%1-1").arg(7000 + i)));
    saveOrFail(view());
    FetchRequest request = BrickSet::fetchRequest();
    request.setRelationshipsToPrefetch({ QStringLiteral("catalogSet") });
    {
        auto warm = m_container->newBackgroundContext();
        ASSERT_TRUE(warm->fetch(request)); // prepares the prefetch statement on the pooled connection
    }
    auto fresh = m_container->newBackgroundContext();
    renameTable("CatalogSet", "CatalogSet_away");
    const auto fetched = fresh->fetch(request);
    renameTable("CatalogSet_away", "CatalogSet");
    ASSERT_FALSE(fetched) << "a prefetch that could not read fails the fetch";
    EXPECT_EQ(fetched.error().code(), StoreError::Code::databaseError);

    const auto again = fresh->fetch(request);
    ASSERT_TRUE(again);
    ASSERT_EQ(again->size(), 3);
    for (ManagedObject *object : *again)
        EXPECT_TRUE(static_cast<BrickSet *>(object)->catalogSet()) << "every link resolves";
}

// A REAL that another writer left in an integer column is read as the real it is: SQL and the in-memory
// evaluation of pending objects agree on it, and a save of another property leaves it as it was.
TEST_F(ReadFailureTest, RealColumnIsReadAsARealNotTruncated)
{
    savedSetWithLines("6080-1", 0);
    ASSERT_TRUE(m_other->execute("UPDATE \"CatalogSet\" SET \"year\" = 1984.5"));
    auto context = m_container->newBackgroundContext();
    auto stored = context->fetch<CatalogSet>(CatalogSet::fetchRequest());
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 1);
    CatalogSet *set = stored->at(0);
    EXPECT_EQ(set->year(), 1984) << "the typed value converts as SQLite's CAST does";

    struct Case
    {
        const char *name;
        Predicate predicate;
        int expected;
    };
    const Case cases[] = {
        { "== 1984", key("year") == qint64(1984), 0 },
        { "> 1984", key("year") > qint64(1984), 1 },
        { "< 1985", key("year") < qint64(1985), 1 },
        { "!= 1984", key("year") != qint64(1984), 1 },
    };
    for (const bool pending : { false, true }) {
        if (pending)
            set->setName(QStringLiteral("Edited")); // now evaluated in memory
        for (const Case &c : cases) {
            FetchRequest request = CatalogSet::fetchRequest();
            request.setPredicate(c.predicate);
            auto n = context->count(request);
            ASSERT_TRUE(n);
            EXPECT_EQ(*n, c.expected) << c.name << (pending ? " (pending)" : " (stored)");
        }
    }
    auto saved = context->save();
    ASSERT_TRUE(saved);
    auto year = m_other->queryOne<double>(
        "SELECT \"year\" FROM \"CatalogSet\"", nullptr, [](const Ostrande::SQLiteStatement &s) { return s.real(0); });
    ASSERT_TRUE(year && *year);
    EXPECT_EQ(**year, 1984.5);
}

// Columns a fetch left unread are read on first use for every object of that fetch in one statement. When
// that read fails, nothing is taken as read or deleted: the values read as empty meanwhile and are read
// once the store reads again; once read, they no longer need the store.
TEST_F(ReadFailureTest, ColumnsLeftUnreadByAFetchAreReadAgainAfterAFailedRead)
{
    auto *set = makeCatalogSet(view(), "6080-1", "King's Castle");
    for (int i = 0; i < 3; ++i)
        makeCopy(view(), set)->setNotes(QStringLiteral("notes %1").arg(i));
    saveOrFail(view());
    auto context = m_container->newBackgroundContext();
    FetchRequest request = BrickSet::fetchRequest();
    request.setSortDescriptors({ SortDescriptor("dateAdded") });
    auto copies = context->fetch<BrickSet>(request);
    ASSERT_TRUE(copies && copies->size() == 3);

    renameTable("BrickSet", "BrickSet_away");
    EXPECT_FALSE(copies->at(1)->notes()) << "it cannot be read now";
    EXPECT_FALSE(copies->at(1)->isDeleted());
    renameTable("BrickSet_away", "BrickSet");
    std::set<std::optional<QString>> notes;
    notes.insert(copies->at(1)->notes());

    renameTable("BrickSet", "BrickSet_away");
    notes.insert(copies->at(0)->notes()); // read with the first one's
    notes.insert(copies->at(2)->notes());
    renameTable("BrickSet_away", "BrickSet");
    EXPECT_EQ(notes, (std::set<std::optional<QString>> { "notes 0", "notes 1", "notes 2" }));

    // A fetch that prefetches reads every column with its rows.
    auto walker = m_container->newBackgroundContext();
    request.setRelationshipsToPrefetch({ QStringLiteral("catalogSet") });
    auto walked = walker->fetch<BrickSet>(request);
    ASSERT_TRUE(walked && walked->size() == 3);
    renameTable("BrickSet", "BrickSet_away");
    for (BrickSet *copy : *walked)
        EXPECT_TRUE(copy->notes());
    renameTable("BrickSet_away", "BrickSet");
}

// loadValues() reads what a fetch or a fault left unread, or gives the error: an object whose read failed is
// left as it was and says so, whether the read was asked for (loadValues) or made by a first use.
TEST_F(ReadFailureTest, LoadValuesGivesTheErrorOfAFailedReadAndLeavesTheValuesUnread)
{
    auto *set = makeCatalogSet(view(), "6080-1", "King's Castle");
    for (int i = 0; i < 3; ++i)
        makeCopy(view(), set)->setNotes(QStringLiteral("notes %1").arg(i));
    saveOrFail(view());
    auto context = m_container->newBackgroundContext();
    FetchRequest request = BrickSet::fetchRequest();
    request.setSortDescriptors({ SortDescriptor("dateAdded") });
    auto fetched = context->fetch<BrickSet>(request);
    ASSERT_TRUE(fetched && fetched->size() == 3);
    const QList<BrickSet *> copies = *fetched;
    for (BrickSet *copy : copies)
        EXPECT_TRUE(copy->hasUnreadValues()) << "the fetch read its sort column only";

    struct Case
    {
        const char *name;
        std::function<KestrovaCore::Expected<void, StoreError>()> read;
    };
    const Case cases[] = {
        { "one object", [&] { return context->loadValues(copies.at(1)); } },
        { "a list", [&] { return context->loadValues(copies); } },
    };
    renameTable("BrickSet", "BrickSet_away");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = c.read();
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().code(), StoreError::Code::databaseError);
        EXPECT_TRUE(read.error().userInfoValue("reason").contains("BrickSet"))
            << qPrintable(read.error().userInfoText());
        for (BrickSet *copy : copies) {
            EXPECT_TRUE(copy->hasUnreadValues()) << "a failed read is not taken as read";
            EXPECT_FALSE(copy->isDeleted());
        }
    }
    EXPECT_FALSE(copies.at(2)->notes()) << "a first use that cannot read reads empty";
    EXPECT_TRUE(copies.at(2)->hasUnreadValues()) << "and says that the value is not read";
    renameTable("BrickSet_away", "BrickSet");

    ASSERT_TRUE(context->loadValues(copies.at(0)));
    renameTable("BrickSet", "BrickSet_away"); // the values are in memory now, for every object of the fetch
    std::set<std::optional<QString>> notes;
    for (BrickSet *copy : copies) {
        EXPECT_FALSE(copy->hasUnreadValues());
        notes.insert(copy->notes());
    }
    EXPECT_TRUE(context->loadValues(copies)) << "nothing left to read";
    renameTable("BrickSet_away", "BrickSet");
    EXPECT_EQ(notes, (std::set<std::optional<QString>> { "notes 0", "notes 1", "notes 2" }));
}

// An object whose row is gone from the store has no values to read: loadValues() says so instead of handing
// on empty values, and the others of its fetch read theirs.
TEST_F(ReadFailureTest, LoadValuesOfAnObjectWhoseRowIsGoneFails)
{
    auto *set = makeCatalogSet(view(), "6080-1", "King's Castle");
    for (int i = 0; i < 2; ++i)
        makeCopy(view(), set)->setNotes(QStringLiteral("notes %1").arg(i));
    saveOrFail(view());
    auto context = m_container->newBackgroundContext();
    FetchRequest request = BrickSet::fetchRequest();
    request.setSortDescriptors({ SortDescriptor("dateAdded") });
    auto copies = context->fetch<BrickSet>(request);
    ASSERT_TRUE(copies && copies->size() == 2);
    ASSERT_TRUE(copies->at(0)->hasUnreadValues());
    ASSERT_TRUE(m_other->execute(
        "DELETE FROM \"BrickSet\" WHERE \"_pk\" = " + std::to_string(copies->at(0)->objectID().key())));

    const auto read = context->loadValues(*copies);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().userInfoValue("entity"), QStringLiteral("BrickSet"));
    EXPECT_TRUE(context->loadValues(copies->at(1)));
    EXPECT_EQ(copies->at(1)->notes(), QStringLiteral("notes 1"));
}

// A save checks the required values of an edited object whose columns its fetch left unread: when they cannot
// be read, the save fails with the read's error (not a missing value) and writes nothing.
TEST_F(ReadFailureTest, SaveWhoseCheckCannotReadFailsWithTheReadError)
{
    auto *first = makeCatalogSet(view(), "6080-1", "King's Castle");
    auto *second = makeCatalogSet(view(), "421-1", "Train Set");
    makeCopy(view(), first);
    saveOrFail(view());
    auto context = m_container->newBackgroundContext();
    FetchRequest request = BrickSet::fetchRequest();
    request.setSortDescriptors({ SortDescriptor("dateAdded") });
    auto copies = context->fetch<BrickSet>(request);
    ASSERT_TRUE(copies && copies->size() == 1);
    BrickSet *copy = copies->at(0);
    copy->setCatalogSet(context->existingObject<CatalogSet>(second->objectID()));
    ASSERT_TRUE(copy->hasUnreadValues());

    renameTable("BrickSet", "BrickSet_away");
    const auto saved = context->save();
    renameTable("BrickSet_away", "BrickSet");
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code(), StoreError::Code::databaseError) << qPrintable(saved.error().userInfoText());
    EXPECT_TRUE(context->hasChanges());
    ASSERT_TRUE(context->save());
    auto check = m_container->newBackgroundContext();
    auto *stored = check->existingObject<BrickSet>(copy->objectID());
    ASSERT_TRUE(stored && stored->catalogSet());
    EXPECT_EQ(stored->catalogSet()->setNumber(), QStringLiteral("421-1"));
}

// A link whose target cannot be read is not taken for no link: the target comes unread, and loadValues() gives
// the error until the store reads again.
TEST_F(ReadFailureTest, LinkWhoseTargetCannotBeReadGivesTheUnreadTarget)
{
    makeCopy(view(), makeCatalogSet(view(), "6080-1", "King's Castle"));
    saveOrFail(view());
    auto context = m_container->newBackgroundContext();
    auto copies = context->fetch<BrickSet>(BrickSet::fetchRequest());
    ASSERT_TRUE(copies && copies->size() == 1);
    BrickSet *copy = copies->at(0);
    ASSERT_TRUE(context->loadValues(copy));

    renameTable("CatalogSet", "CatalogSet_away");
    CatalogSet *set = copy->catalogSet();
    ASSERT_TRUE(set) << "the copy still has its set";
    EXPECT_TRUE(set->hasUnreadValues());
    EXPECT_FALSE(context->loadValues(set));
    renameTable("CatalogSet_away", "CatalogSet");

    ASSERT_TRUE(context->loadValues(set));
    EXPECT_FALSE(set->hasUnreadValues());
    EXPECT_EQ(set->setNumber(), QStringLiteral("6080-1"));
    EXPECT_EQ(copy->catalogSet(), set);
}
