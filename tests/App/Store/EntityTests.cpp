// The entities of the collection model: defaults of a copy added from the catalog, vocabulary raw strings
// stored and read back exactly, unknown raw strings, money and dates through the store.

#include "StoreTestSupport.h"

#include <Models/CachedPriceGuide.h>
#include <Models/PartInventoryEntry.h>

using namespace Kestrova;
using KestrovaCore::Decimal;
using KestrovaTest::StoreFixture;

// Each test opens its own store in SetUp, writes through the view context and checks what a
// separate context reads back.
class EntityTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        m_container = openStore();
        ASSERT_TRUE(m_container);
    }
    // The object as a fresh context reads it from the file.
    template <typename T> T *reread(T *object)
    {
        // Assigning to m_reader destroys the previous reader, so each call reads through a new
        // context and not through objects that an earlier reread already loaded.
        m_reader = m_container->newBackgroundContext();
        return m_reader->existingObject<T>(object->objectID());
    }
    Context &view() { return m_container->viewContext(); }
    std::unique_ptr<Container> m_container;
    std::unique_ptr<Context> m_reader;
};

TEST_F(EntityTest, CopyAddedFromTheCatalogHasItsDefaultsAndIsListed)
{
    auto *set = makeCatalogSet(view(), "75192-1");
    // Taken before the copy is made, so the copy's default dateAdded can be no earlier; the check
    // below allows it to be up to one millisecond earlier than this.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    BrickSet *copy = makeCopy(view(), set);
    FetchRequest listed = BrickSet::fetchRequest();
    listed.setPredicate(key("isTrashed") == false);
    // Counted before any save: the count already includes the copy inserted in the view context
    // but not yet saved.
    EXPECT_EQ(KestrovaTest::storeCount(view(), listed), 1) << "unsaved, already listed";
    saveOrFail(view());

    BrickSet *stored = reread(copy);
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->id().isNull());
    EXPECT_EQ(stored->id(), copy->id());
    EXPECT_GE(stored->dateAdded(), before.addMSecs(-1));
    EXPECT_EQ(stored->acquisitionType(), "unknown");
    EXPECT_EQ(stored->catalogSet()->setNumber(), "75192-1");
    EXPECT_FALSE(stored->isFavorite());
    EXPECT_FALSE(stored->isTrashed());
    EXPECT_FALSE(stored->isDisposed());
    EXPECT_EQ(stored->rating(), 0);
    EXPECT_FALSE(stored->notes().has_value());
    EXPECT_FALSE(stored->pricePaid().has_value());
    EXPECT_FALSE(stored->trashedDate().has_value());
    EXPECT_TRUE(stored->inventoryEntries().isEmpty());
    // m_reader here is the context from the reread above, so this count comes from a context that
    // only sees the saved row.
    EXPECT_EQ(KestrovaTest::storeCount(*m_reader, listed), 1);
}

TEST_F(EntityTest, EveryAcquisitionTypeStoresItsRawString)
{
    // The copy has no catalog set, and every save below still succeeds.
    BrickSet *copy = makeCopy(view(), nullptr);
    QStringList stored;
    // The expected list below follows the order of allCases: nine raw strings, with "unknown"
    // first. A missing value would show up as "(none)" in the comparison.
    for (auto type : KestrovaCore::allCases<KestrovaCore::AcquisitionType>()) {
        copy->setAcquisitionTypeValue(type);
        saveOrFail(view());
        // Each reread replaces the reader, so the second call on the next line reads through a new
        // context again.
        stored << reread(copy)->acquisitionType().value_or("(none)");
        EXPECT_EQ(reread(copy)->acquisitionTypeValue(), type);
    }
    EXPECT_EQ(
        stored, QStringList({ "unknown", "purchased", "gift", "gwp", "traded", "won", "found", "inherited", "other" }));
}

TEST_F(EntityTest, VocabularyRawStringsRoundTripAndUnknownOnesReadAsNoValue)
{
    using namespace KestrovaCore;
    BrickSet *copy = makeCopy(view(), nullptr);
    // These values are set through the typed setters; the checks below compare the raw strings
    // stored, e.g. partiallyBuilt is stored as "partially_built".
    copy->setOverallConditionValue(OverallCondition::new_);
    copy->setBoxConditionValue(BoxCondition::none);
    copy->setInstructionsConditionValue(InstructionsCondition::fair);
    copy->setBuiltStatusValue(BuiltStatus::partiallyBuilt);
    copy->setStickerStatusValue(StickerStatus::noStickers);
    copy->setCompletenessValue(SetCompleteness::incomplete);
    copy->setDisposalTypeValue(DisposalType::returned);
    saveOrFail(view());
    BrickSet *stored = reread(copy);
    EXPECT_EQ(stored->overallCondition(), "new");
    EXPECT_EQ(stored->boxCondition(), "none");
    EXPECT_EQ(stored->instructionsCondition(), "fair");
    EXPECT_EQ(stored->builtStatus(), "partially_built");
    EXPECT_EQ(stored->stickerStatus(), "no_stickers");
    EXPECT_EQ(stored->completeness(), "incomplete");
    EXPECT_EQ(stored->disposalType(), "returned");
    EXPECT_EQ(stored->builtStatusValue(), BuiltStatus::partiallyBuilt);
    EXPECT_EQ(stored->stickerStatusValue(), StickerStatus::noStickers);

    // Texts that are no raw string of their enum (as a CSV file or an older version may leave them).
    const std::pair<QString, QString> unknown[]
        = { { "Partially Built", "display name" }, { "NEW", "other case" }, { "", "empty" }, { " used", "blank" } };
    // Each text is written to three vocabulary fields, then saved and reread: the raw accessor
    // returns the text unchanged, and the typed accessor returns no value. This holds for an empty
    // text and for one with a leading space.
    for (const auto &[text, why] : unknown) {
        copy->setOverallCondition(text);
        copy->setBuiltStatus(text);
        copy->setAcquisitionType(text);
        saveOrFail(view());
        stored = reread(copy);
        EXPECT_EQ(stored->overallCondition(), text) << qPrintable(why) << ": the raw text is kept as it is";
        EXPECT_FALSE(stored->overallConditionValue().has_value()) << qPrintable(why);
        EXPECT_FALSE(stored->builtStatusValue().has_value()) << qPrintable(why);
        EXPECT_FALSE(stored->acquisitionTypeValue().has_value()) << qPrintable(why);
    }
    // nullopt leaves the column with no value, which is not the same as the empty text tried
    // above.
    copy->setOverallCondition(std::nullopt);
    saveOrFail(view());
    EXPECT_FALSE(reread(copy)->overallCondition().has_value());

    // Only the two vocabulary fields are set before this new object is saved.
    auto *guide = view().insert<CachedPriceGuide>();
    guide->setConditionTypeValue(PricingCondition::used);
    guide->setGuideTypeValue(PricingGuideType::stock);
    saveOrFail(view());
    EXPECT_EQ(reread(guide)->conditionType(), "used");
    EXPECT_EQ(reread(guide)->guideType(), "stock");
}

TEST_F(EntityTest, MoneyDatesAndIntegerLimitsRoundTripExactly)
{
    auto *set = makeCatalogSet(view(), "10497-1");
    set->setRetailPrice(Decimal::parse("99.99"));
    // The smallest qint16 and the largest qint32 check that these columns keep their type's full
    // range.
    set->setYear(std::numeric_limits<qint16>::min());
    set->setPieceCount(std::numeric_limits<qint32>::max());
    // This time has a millisecond part of 123, so the check below needs millisecond precision, and
    // a second check needs the UTC time spec to survive the round trip.
    const QDateTime lastDay = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    set->setDateLastAvailable(lastDay);
    BrickSet *copy = makeCopy(view(), set);
    // The check compares toString, so the stored value must give back exactly "0.1"; the disposal
    // price adds a negative value with eleven integer digits and two decimals.
    copy->setPricePaid(Decimal::parse("0.1"));
    copy->setDisposalPrice(Decimal::parse("-12345678901.25"));
    saveOrFail(view());

    CatalogSet *stored = reread(set);
    EXPECT_EQ(stored->retailPrice(), Decimal::parse("99.99"));
    EXPECT_EQ(stored->year(), std::numeric_limits<qint16>::min());
    EXPECT_EQ(stored->pieceCount(), std::numeric_limits<qint32>::max());
    EXPECT_EQ(stored->dateLastAvailable(), lastDay);
    EXPECT_EQ(stored->dateLastAvailable()->timeSpec(), Qt::UTC);
    BrickSet *storedCopy = reread(copy);
    EXPECT_EQ(storedCopy->pricePaid()->toString(), "0.1");
    EXPECT_EQ(storedCopy->disposalPrice()->toString(), "-12345678901.25");
}
