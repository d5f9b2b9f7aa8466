/*
 * Pairs each condition, status and type enumeration with a table of cases, each holding an
 * enumerator, a lowercase token and a title-case text, and exposes every table through a
 * specialization of vocabulary<E>() that returns a span over the constant array in its declared
 * order. The tables are built at compile time, so the spans stay valid for the whole program. Box
 * and instructions conditions get their arrays from one variable template, and the two pricing
 * tables carry tokens only. colorName is separate from the tables and picks a color by overall
 * condition alone.
 */
#include "KestrovaCore/ConditionVocabulary.h"

namespace KestrovaCore {

namespace {

using namespace std::string_view_literals;

// Tokens are distinct within each table but repeat across tables ("unknown" here and in
// kCompleteness, "traded" here and in kDisposalTypes), so a token is only meaningful together with
// its enumeration type.
constexpr VocabularyCase<AcquisitionType> kAcquisitionTypes[] = {
    { AcquisitionType::unknown, "unknown"sv, "Unknown"sv },
    { AcquisitionType::purchased, "purchased"sv, "Purchased"sv },
    { AcquisitionType::gift, "gift"sv, "Gift"sv },
    { AcquisitionType::gwp, "gwp"sv, "Gift With Purchase"sv },
    { AcquisitionType::traded, "traded"sv, "Traded"sv },
    { AcquisitionType::won, "won"sv, "Won"sv },
    { AcquisitionType::found, "found"sv, "Found"sv },
    { AcquisitionType::inherited, "inherited"sv, "Inherited"sv },
    { AcquisitionType::other, "other"sv, "Other"sv },
};

// The enumerator new_ pairs with the token "new" and the text "New/Sealed"; kPartConditions uses
// "new" with the text "New".
constexpr VocabularyCase<OverallCondition> kOverallConditions[] = {
    { OverallCondition::new_, "new"sv, "New/Sealed"sv },
    { OverallCondition::used, "used"sv, "Used"sv },
};

// Box and instructions conditions share one vocabulary but stay distinct types.
template <typename E>
constexpr VocabularyCase<E> kPackagingConditions[] = {
    { E::sealed, "sealed"sv, "Sealed"sv },
    { E::good, "good"sv, "Good"sv },
    { E::fair, "fair"sv, "Fair"sv },
    { E::poor, "poor"sv, "Poor"sv },
    { E::none, "none"sv, "None"sv },
};

// Tokens of more than one word join them with an underscore, where the texts use a space and
// capitals ("partially_built", "Partially Built").
constexpr VocabularyCase<BuiltStatus> kBuiltStatuses[] = {
    { BuiltStatus::built, "built"sv, "Built"sv },
    { BuiltStatus::disassembled, "disassembled"sv, "Disassembled"sv },
    { BuiltStatus::partiallyBuilt, "partially_built"sv, "Partially Built"sv },
    { BuiltStatus::neverBuilt, "never_built"sv, "Never Built"sv },
};

constexpr VocabularyCase<StickerStatus> kStickerStatuses[] = {
    { StickerStatus::applied, "applied"sv, "Applied"sv },
    { StickerStatus::unapplied, "unapplied"sv, "Unapplied"sv },
    { StickerStatus::partiallyApplied, "partially_applied"sv, "Partially Applied"sv },
    { StickerStatus::noStickers, "no_stickers"sv, "No Stickers"sv },
};

constexpr VocabularyCase<SetCompleteness> kCompleteness[] = {
    { SetCompleteness::complete, "complete"sv, "Complete"sv },
    { SetCompleteness::incomplete, "incomplete"sv, "Incomplete"sv },
    { SetCompleteness::unknown, "unknown"sv, "Unknown"sv },
};

constexpr VocabularyCase<DisposalType> kDisposalTypes[] = {
    { DisposalType::sold, "sold"sv, "Sold"sv },
    { DisposalType::gifted, "gifted"sv, "Gifted"sv },
    { DisposalType::traded, "traded"sv, "Traded"sv },
    { DisposalType::returned, "returned"sv, "Returned"sv },
    { DisposalType::lost, "lost"sv, "Lost"sv },
    { DisposalType::damaged, "damaged"sv, "Damaged"sv },
    { DisposalType::other, "other"sv, "Other"sv },
};

constexpr VocabularyCase<PartCondition> kPartConditions[] = {
    { PartCondition::new_, "new"sv, "New"sv },
    { PartCondition::good, "good"sv, "Good"sv },
    { PartCondition::worn, "worn"sv, "Worn"sv },
    { PartCondition::damaged, "damaged"sv, "Damaged"sv },
    { PartCondition::missing, "missing"sv, "Missing"sv },
};

// The third member is default-constructed, so both pricing tables give an empty text for every
// case.
constexpr VocabularyCase<PricingCondition> kPricingConditions[] = {
    { PricingCondition::new_, "new"sv, {} },
    { PricingCondition::used, "used"sv, {} },
};

constexpr VocabularyCase<PricingGuideType> kPricingGuideTypes[] = {
    { PricingGuideType::sold, "sold"sv, {} },
    { PricingGuideType::stock, "stock"sv, {} },
};

} // namespace

// clang-format off
template <> std::span<const VocabularyCase<AcquisitionType>> vocabulary<AcquisitionType>() { return kAcquisitionTypes; }
template <> std::span<const VocabularyCase<OverallCondition>> vocabulary<OverallCondition>() { return kOverallConditions; }
// Each instantiation of kPackagingConditions is its own array of its own case type, so the box and
// instructions spans hold the same texts but never mix enumerators.
template <> std::span<const VocabularyCase<BoxCondition>> vocabulary<BoxCondition>() { return kPackagingConditions<BoxCondition>; }
template <> std::span<const VocabularyCase<InstructionsCondition>> vocabulary<InstructionsCondition>() { return kPackagingConditions<InstructionsCondition>; }
template <> std::span<const VocabularyCase<BuiltStatus>> vocabulary<BuiltStatus>() { return kBuiltStatuses; }
template <> std::span<const VocabularyCase<StickerStatus>> vocabulary<StickerStatus>() { return kStickerStatuses; }
template <> std::span<const VocabularyCase<SetCompleteness>> vocabulary<SetCompleteness>() { return kCompleteness; }
template <> std::span<const VocabularyCase<DisposalType>> vocabulary<DisposalType>() { return kDisposalTypes; }
template <> std::span<const VocabularyCase<PartCondition>> vocabulary<PartCondition>() { return kPartConditions; }
template <> std::span<const VocabularyCase<PricingCondition>> vocabulary<PricingCondition>() { return kPricingConditions; }
template <> std::span<const VocabularyCase<PricingGuideType>> vocabulary<PricingGuideType>() { return kPricingGuideTypes; }
// clang-format on

std::string_view colorName(OverallCondition value)
{
    // Only new_ gives "green"; used and any other value, even one outside the enumeration, give
    // "blue".
    return value == OverallCondition::new_ ? "green"sv : "blue"sv;
}

} // namespace KestrovaCore
