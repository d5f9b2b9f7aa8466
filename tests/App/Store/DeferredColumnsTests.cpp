// Objects that a fetch makes from some of their row's columns (their links and the attributes its request
// names) and that read the other columns on first use, for every object of that fetch at once: they read
// what the store holds, follow merges and deletions that came in meanwhile, and save like any other object.

#include "StoreTestSupport.h"

#include <Store/FetchRequest.h>

#include <QSignalSpy>

using namespace Kestrova;
using KestrovaTest::drainEvents;
using KestrovaTest::StoreFixture;

namespace {

// What a copy holds, read through its typed accessors.
struct CopyValues
{
    QUuid id;
    QDateTime dateAdded;
    bool isFavorite = false;
    std::optional<QString> notes;
    int rating = 0;
    QString pricePaid;
    std::optional<QString> overallCondition;
    bool isTrashed = false;
    QString setNumber;

    static CopyValues of(const BrickSet *copy)
    {
        return { copy->id(), copy->dateAdded(), copy->isFavorite(), copy->notes(), copy->rating(),
            copy->pricePaid() ? QString::fromStdString(copy->pricePaid()->toString()) : QString(),
            copy->overallCondition(), copy->isTrashed(),
            copy->catalogSet() ? copy->catalogSet()->setNumber() : QString() };
    }
    friend bool operator==(const CopyValues &, const CopyValues &) = default;
};

std::ostream &operator<<(std::ostream &out, const CopyValues &v)
{
    return out << qPrintable(v.id.toString()) << ' ' << qPrintable(v.notes.value_or("-")) << " rating " << v.rating
               << ' ' << qPrintable(v.pricePaid) << ' ' << qPrintable(v.overallCondition.value_or("-")) << ' '
               << qPrintable(v.setNumber);
}

} // namespace

class DeferredColumnsTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        m_container = openStore();
        ASSERT_TRUE(m_container);
        Context &view = m_container->viewContext();
        auto *castle = makeCatalogSet(view, "6080-1", "King's Castle");
        auto *falcon = makeCatalogSet(view, "75192-1", "Millennium Falcon");
        std::vector<BrickSet *> copies;
        for (int i = 0; i < 6; ++i) {
            BrickSet *copy = makeCopy(view, i % 2 ? castle : falcon);
            copy->setDateAdded(QDateTime::fromMSecsSinceEpoch(1600000000000 + i * 1000LL, Qt::UTC));
            copy->setNotes(QStringLiteral("notes %1").arg(i));
            copy->setRating(qint16(i));
            copy->setIsFavorite(i == 2);
            copy->setPricePaid(KestrovaCore::Decimal::parse(QStringLiteral("1%1.50").arg(i).toStdString()).value());
            copy->setOverallCondition(QStringLiteral("used"));
            copy->setIsTrashed(i == 5);
            copies.push_back(copy);
        }
        saveOrFail(view);
        for (BrickSet *copy : copies) {
            m_saved.push_back(copy->objectID());
            m_expected.push_back(CopyValues::of(copy));
        }
    }

    // The copies fetched in a fresh context that does not merge: none of their columns has been read before.
    std::vector<BrickSet *> fetchFresh(Context &context, const FetchRequest &request)
    {
        auto copies = context.fetch<BrickSet>(request);
        EXPECT_TRUE(copies.has_value());
        return copies ? std::vector<BrickSet *>(copies->begin(), copies->end()) : std::vector<BrickSet *>();
    }

    size_t indexOf(const ObjectID &id) const
    {
        return size_t(std::find(m_saved.begin(), m_saved.end(), id) - m_saved.begin());
    }

    std::unique_ptr<Container> m_container;
    std::vector<ObjectID> m_saved;
    std::vector<CopyValues> m_expected;
};

TEST_F(DeferredColumnsTest, EveryColumnReadsItsStoredValueWhateverTheRequestNamed)
{
    struct Case
    {
        const char *name;
        Predicate predicate;
        QList<SortDescriptor> sorts;
        int limit;
        size_t found;
    };
    const std::vector<Case> cases {
        { "no predicate, no sort", Predicate(), {}, 0, 6 },
        { "a predicate on its own attribute", key("isTrashed") == false, {}, 0, 5 },
        { "sorted here by its own attribute", Predicate(), { SortDescriptor("rating") }, 0, 6 },
        { "sorted by SQL through a link, limited", key("isTrashed") == false,
            { SortDescriptor("catalogSet.name"), SortDescriptor("dateAdded", SortDescriptor::Order::descending) }, 3,
            3 },
        { "a predicate through a link, sorted by a decimal", key("catalogSet.setNumber") == QStringLiteral("6080-1"),
            { SortDescriptor("pricePaid") }, 0, 3 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto context = m_container->newBackgroundContext();
        FetchRequest request = BrickSet::fetchRequest();
        request.setPredicate(c.predicate);
        request.setSortDescriptors(c.sorts);
        request.setFetchLimit(c.limit);
        const std::vector<BrickSet *> copies = fetchFresh(*context, request);
        ASSERT_EQ(copies.size(), c.found);
        // Read in reverse, so that the first read is not of the first object fetched.
        for (auto it = copies.rbegin(); it != copies.rend(); ++it)
            EXPECT_EQ(CopyValues::of(*it), m_expected[indexOf((*it)->objectID())]);
    }
}

TEST_F(DeferredColumnsTest, ObjectsReachedAgainThroughARelationshipOrAWholeRowReadKeepTheirValues)
{
    auto context = m_container->newBackgroundContext();
    FetchRequest request = BrickSet::fetchRequest();
    request.setSortDescriptors({ SortDescriptor("dateAdded") });
    const std::vector<BrickSet *> copies = fetchFresh(*context, request);
    ASSERT_EQ(copies.size(), 6u);
    // The set's copies are read with whole rows: the same objects, now with every column.
    auto *castle = copies[1]->catalogSet();
    ASSERT_TRUE(castle);
    const QList<BrickSet *> castleCopies = castle->brickSets();
    ASSERT_EQ(castleCopies.size(), 3);
    for (BrickSet *copy : castleCopies) {
        EXPECT_NE(std::find(copies.begin(), copies.end(), copy), copies.end()) << "one object per row";
        EXPECT_EQ(CopyValues::of(copy), m_expected[indexOf(copy->objectID())]);
    }
    // A pending edit of a set that the predicate reaches: every row is judged in memory from whole rows.
    castle->setName(QStringLiteral("Renamed"));
    FetchRequest renamed = BrickSet::fetchRequest();
    renamed.setPredicate(key("catalogSet.name") == QStringLiteral("Renamed"));
    const auto values = context->fetchValues(renamed, { QStringLiteral("notes"), QStringLiteral("rating") });
    ASSERT_TRUE(values);
    ASSERT_EQ(values->size(), 3u);
    for (const auto &row : *values) {
        const CopyValues &expected = m_expected[indexOf(row.id)];
        EXPECT_EQ(row.values, (std::vector<StoredValue> { *expected.notes, qint64(expected.rating) }));
    }
    for (BrickSet *copy : copies)
        EXPECT_EQ(CopyValues::of(copy), m_expected[indexOf(copy->objectID())]);
}

TEST_F(DeferredColumnsTest, ColumnsReadAfterTheFetchFollowSavesMergesAndDeletionsMadeMeanwhile)
{
    Context &view = m_container->viewContext();
    // The view context's copies were made here; a fresh container's view context fetches them from rows.
    auto second = Container::open(CollectionModel::model(), storePath());
    ASSERT_TRUE(second);
    Context &reader = (*second)->viewContext();
    FetchRequest request = BrickSet::fetchRequest();
    request.setSortDescriptors({ SortDescriptor("dateAdded") });
    const std::vector<BrickSet *> copies = fetchFresh(reader, request);
    ASSERT_EQ(copies.size(), 6u);

    // Saved by another container (never merged here): the store's values are read.
    view.existingObject<BrickSet>(m_saved[0])->setNotes(QStringLiteral("saved elsewhere"));
    view.deleteObject(view.existingObject<BrickSet>(m_saved[1]));
    saveOrFail(view);
    // Saved by a context of the same container: merged before any column is read.
    auto writer = (*second)->newBackgroundContext();
    auto *merged = writer->existingObject<BrickSet>(m_saved[2]);
    ASSERT_TRUE(merged);
    merged->setNotes(QStringLiteral("merged"));
    saveOrFail(*writer);
    drainEvents();

    EXPECT_EQ(copies[2]->notes(), QStringLiteral("merged"));
    EXPECT_EQ(copies[2]->rating(), 2) << "a column the merge did not carry is read";
    EXPECT_EQ(copies[0]->notes(), QStringLiteral("saved elsewhere"));
    EXPECT_FALSE(copies[1]->isDeleted()) << "the deletion was not merged here";
    EXPECT_FALSE(copies[1]->notes()) << "a row that is gone reads as empty";
    for (size_t i = 3; i < copies.size(); ++i)
        EXPECT_EQ(CopyValues::of(copies[i]), m_expected[i]);
}

TEST_F(DeferredColumnsTest, ObjectEditedOnlyInItsLinkSavesAndKeepsItsOtherValues)
{
    auto context = m_container->newBackgroundContext();
    const std::vector<BrickSet *> copies = fetchFresh(*context, BrickSet::fetchRequest());
    ASSERT_EQ(copies.size(), 6u);
    auto sets = context->fetch<CatalogSet>(CatalogSet::fetchRequest());
    ASSERT_TRUE(sets && sets->size() == 2);
    BrickSet *moved = copies.front();
    CatalogSet *other = sets->at(0) == moved->catalogSet() ? sets->at(1) : sets->at(0);
    moved->setCatalogSet(other);
    saveOrFail(*context); // the required values it did not read are there

    auto check = m_container->newBackgroundContext();
    auto *stored = check->existingObject<BrickSet>(moved->objectID());
    ASSERT_TRUE(stored);
    CopyValues expected = m_expected[indexOf(moved->objectID())];
    expected.setNumber = other->setNumber();
    EXPECT_EQ(CopyValues::of(stored), expected);
    // The save read the edited copy's columns alone: the others of the fetch still read theirs on first use.
    for (BrickSet *copy : copies) {
        if (copy != moved) {
            EXPECT_EQ(CopyValues::of(copy), m_expected[indexOf(copy->objectID())]);
        }
    }
}
