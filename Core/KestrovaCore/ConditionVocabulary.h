#pragma once

// The collection's value vocabulary. Every case has a fixed raw string: the form
// kept in the store, in CSV files and in price guides, never changed once
// written. Display names are fixed English texts, not localised.
//
//   rawValue(BuiltStatus::partiallyBuilt)            == "partially_built"
//   fromRawValue<BuiltStatus>("partially_built")     == BuiltStatus::partiallyBuilt
//   fromRawValue<BuiltStatus>("Partially Built")     == std::nullopt
//   allCases<AcquisitionType>()                      -> all nine, in declaration order
//
// Pure tables: safe from any thread.

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace KestrovaCore {

// `new` is a keyword here: the case is spelled `new_`; its raw string is "new".
enum class AcquisitionType { unknown, purchased, gift, gwp, traded, won, found, inherited, other };
enum class OverallCondition { new_, used };
enum class BoxCondition { sealed, good, fair, poor, none };
enum class InstructionsCondition { sealed, good, fair, poor, none };
enum class BuiltStatus { built, disassembled, partiallyBuilt, neverBuilt };
enum class StickerStatus { applied, unapplied, partiallyApplied, noStickers };
enum class SetCompleteness { complete, incomplete, unknown };
enum class DisposalType { sold, gifted, traded, returned, lost, damaged, other };
enum class PartCondition { new_, good, worn, damaged, missing };
enum class PricingCondition { new_, used };
enum class PricingGuideType { sold, stock };

// One row of an enumeration's table.
template <typename E> struct VocabularyCase
{
    E value;
    std::string_view rawValue;
    std::string_view displayName; // empty for the two pricing axes, which have none
};

// The table of each enumeration, in declaration order.
template <typename E> std::span<const VocabularyCase<E>> vocabulary();

template <> std::span<const VocabularyCase<AcquisitionType>> vocabulary<AcquisitionType>();
template <> std::span<const VocabularyCase<OverallCondition>> vocabulary<OverallCondition>();
template <> std::span<const VocabularyCase<BoxCondition>> vocabulary<BoxCondition>();
template <> std::span<const VocabularyCase<InstructionsCondition>> vocabulary<InstructionsCondition>();
template <> std::span<const VocabularyCase<BuiltStatus>> vocabulary<BuiltStatus>();
template <> std::span<const VocabularyCase<StickerStatus>> vocabulary<StickerStatus>();
template <> std::span<const VocabularyCase<SetCompleteness>> vocabulary<SetCompleteness>();
template <> std::span<const VocabularyCase<DisposalType>> vocabulary<DisposalType>();
template <> std::span<const VocabularyCase<PartCondition>> vocabulary<PartCondition>();
template <> std::span<const VocabularyCase<PricingCondition>> vocabulary<PricingCondition>();
template <> std::span<const VocabularyCase<PricingGuideType>> vocabulary<PricingGuideType>();

template <typename E> std::string_view rawValue(E value)
{
    for (const auto &c : vocabulary<E>())
        if (c.value == value)
            return c.rawValue;
    return {};
}

// The value's identity in lists and pickers: its raw string.
template <typename E> std::string_view id(E value)
{
    return rawValue(value);
}

template <typename E> std::string_view displayName(E value)
{
    for (const auto &c : vocabulary<E>())
        if (c.value == value)
            return c.displayName;
    return {};
}

// The case whose raw string equals `text` exactly (case-sensitive, no trimming);
// no value for anything else, the empty text included.
template <typename E> std::optional<E> fromRawValue(std::string_view text)
{
    for (const auto &c : vocabulary<E>())
        if (c.rawValue == text)
            return c.value;
    return std::nullopt;
}

template <typename E> std::vector<E> allCases()
{
    const auto table = vocabulary<E>();
    std::vector<E> cases;
    cases.reserve(table.size());
    for (const auto &c : table)
        cases.push_back(c.value);
    return cases;
}

// The colour of the condition badge: "green" for new, "blue" for used.
std::string_view colorName(OverallCondition value);

} // namespace KestrovaCore
