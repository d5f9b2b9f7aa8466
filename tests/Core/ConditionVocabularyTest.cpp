/*
 * Checks the condition vocabulary's enumerations through the free functions allCases, rawValue,
 * fromRawValue, displayName, colorName and id, each chosen by the enumeration type. Raw strings
 * are the stored form. Each case must read back from its own raw string, reading matches text
 * exactly, and one text may be valid for several types, each read independently. Some tables are
 * pinned by size, order and exact text.
 */
#include "KestrovaCore/ConditionVocabulary.h"

#include <gtest/gtest.h>

using namespace KestrovaCore;

namespace {

// Every raw string reads back as its own case, for every enumeration.
template <typename E> void expectRoundTrip()
{
    // allCases drives the loop, so a case left out of a type's table is never checked here; the
    // streamed raw value names the failing case.
    for (E value : allCases<E>())
        EXPECT_EQ(fromRawValue<E>(rawValue(value)), value) << rawValue(value);
    // The result of fromRawValue tests as a bool, so a refused text reads as false.
    EXPECT_FALSE(fromRawValue<E>("")) << "the empty text is no value";
}

// Each enumeration is listed by hand; one not named here gets no round-trip check.
TEST(ConditionVocabulary, RawStringsRoundTripForEveryEnumeration)
{
    expectRoundTrip<AcquisitionType>();
    expectRoundTrip<OverallCondition>();
    expectRoundTrip<BoxCondition>();
    expectRoundTrip<InstructionsCondition>();
    expectRoundTrip<BuiltStatus>();
    expectRoundTrip<StickerStatus>();
    expectRoundTrip<SetCompleteness>();
    expectRoundTrip<DisposalType>();
    expectRoundTrip<PartCondition>();
    expectRoundTrip<PricingCondition>();
    expectRoundTrip<PricingGuideType>();
}

// Nothing is trimmed, case-folded or rewritten, so spaced, capitalised or camel-case spellings of
// a valid case are all refused.
TEST(ConditionVocabulary, OnlyTheExactRawStringIsRead)
{
    EXPECT_EQ(fromRawValue<BuiltStatus>("partially_built"), BuiltStatus::partiallyBuilt);
    for (const char *variant : { "partially built", "Partially Built", "partiallyBuilt" })
        EXPECT_FALSE(fromRawValue<BuiltStatus>(variant)) << variant;
    EXPECT_EQ(fromRawValue<BoxCondition>("sealed"), BoxCondition::sealed);
    EXPECT_FALSE(fromRawValue<BoxCondition>("Sealed"));
    EXPECT_FALSE(fromRawValue<BoxCondition>(" sealed"));
}

TEST(ConditionVocabulary, TablesHoldTheFixedTexts)
{
    const auto acquisition = allCases<AcquisitionType>();
    // The size and the ordered list of texts pin both the count and the order of allCases, with
    // unknown first; reordering the table fails this test.
    ASSERT_EQ(acquisition.size(), 9u);
    EXPECT_EQ(acquisition.front(), AcquisitionType::unknown);
    std::vector<std::string_view> raws;
    for (auto a : acquisition)
        raws.push_back(rawValue(a));
    EXPECT_EQ(raws,
        (std::vector<std::string_view> {
            "unknown", "purchased", "gift", "gwp", "traded", "won", "found", "inherited", "other" }));
    const auto disposal = allCases<DisposalType>();
    ASSERT_EQ(disposal.size(), 7u);
    EXPECT_EQ(disposal.back(), DisposalType::other);

    EXPECT_EQ(rawValue(AcquisitionType::gwp), "gwp");
    EXPECT_EQ(displayName(AcquisitionType::gwp), "Gift With Purchase");
    EXPECT_EQ(displayName(OverallCondition::new_), "New/Sealed");
    EXPECT_EQ(colorName(OverallCondition::new_), "green");
    EXPECT_EQ(colorName(OverallCondition::used), "blue");
    EXPECT_EQ(rawValue(StickerStatus::noStickers), "no_stickers");
    EXPECT_EQ(displayName(StickerStatus::partiallyApplied), "Partially Applied");
    EXPECT_EQ(id(BuiltStatus::neverBuilt), "never_built");
}

TEST(ConditionVocabulary, OneTextReadsAsEachTypeOnItsOwn)
{
    EXPECT_EQ(fromRawValue<OverallCondition>("new"), OverallCondition::new_);
    EXPECT_EQ(fromRawValue<PartCondition>("new"), PartCondition::new_);
    EXPECT_EQ(fromRawValue<PricingCondition>("new"), PricingCondition::new_);
    EXPECT_EQ(fromRawValue<AcquisitionType>("unknown"), AcquisitionType::unknown);
    EXPECT_EQ(fromRawValue<SetCompleteness>("unknown"), SetCompleteness::unknown);
    // "new" reads as three types but not as PricingGuideType, so each type's table is looked up on
    // its own.
    EXPECT_FALSE(fromRawValue<PricingGuideType>("new"));
}

} // namespace
