#pragma once

#include "KestrovaCore/ConditionVocabulary.h"
#include "KestrovaCore/Decimal.h"
#include "KestrovaCore/Uuid.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace KestrovaCore {

// Everything about one owned copy of a set, as a plain value: what CSVCodec writes and reads. It holds no
// store object and knows no store. Two records are equal when all 29 fields are equal; the fields are in
// the order of CSVCodec::columns, so aggregate initialisation takes them in that order.
//
// Texts are UTF-8. Dates are instants in UTC to the millisecond (CSVCodec writes whole seconds).
struct InventoryRecord
{
    using Date = std::chrono::sys_time<std::chrono::milliseconds>;

    Uuid id;
    std::string setNumber;
    std::optional<std::string> setName;
    std::optional<std::int64_t> year;
    std::optional<std::string> theme;
    std::optional<std::int64_t> pieceCount;
    Date dateAdded {};
    bool isFavorite = false;
    std::int64_t rating = 0;
    std::optional<std::string> notes;
    std::optional<AcquisitionType> acquisitionType;
    std::optional<Date> acquisitionDate;
    std::optional<std::string> acquisitionSource;
    std::optional<Decimal> pricePaid;
    std::optional<std::string> priceCurrency;
    std::optional<OverallCondition> overallCondition;
    std::optional<BoxCondition> boxCondition;
    std::optional<InstructionsCondition> instructionsCondition;
    std::optional<BuiltStatus> builtStatus;
    std::optional<StickerStatus> stickerStatus;
    std::optional<SetCompleteness> completeness;
    bool isDisposed = false;
    std::optional<DisposalType> disposalType;
    std::optional<Date> disposalDate;
    std::optional<Decimal> disposalPrice;
    std::optional<std::string> disposalCurrency;
    std::optional<std::string> disposalNotes;
    bool isTrashed = false;
    std::optional<Date> trashedDate;

    friend bool operator==(const InventoryRecord &, const InventoryRecord &) = default;
};

} // namespace KestrovaCore
