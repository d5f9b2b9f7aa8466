#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace KestrovaAPI {

// The records of a BrickLink store API price-guide answer. Member names are
// matched exactly as written on the wire; every member listed is required and
// type-checked (a missing one, or one of the wrong JSON type, fails the answer).

// "meta": the answer's status block; read but not consulted.
struct BrickLinkMeta
{
    std::string description;
    std::string message;
    std::int64_t code = 0;
};

// "item": {"no", "type"}.
struct BrickLinkItemInfo
{
    std::string no;
    std::string type;
};

// "data" of a price-guide answer. The prices are texts holding decimal numbers.
struct BrickLinkPriceGuide
{
    BrickLinkItemInfo item;
    std::string newOrUsed; // "new_or_used"
    std::string currencyCode; // "currency_code"
    std::string minPrice; // "min_price"
    std::string maxPrice; // "max_price"
    std::string avgPrice; // "avg_price"
    std::string qtyAvgPrice; // "qty_avg_price"
    std::int64_t unitQuantity = 0; // "unit_quantity"
    std::int64_t totalQuantity = 0; // "total_quantity"
};

// {"meta": {...}, "data": {...}}; "data" may be missing or null (no payload).
struct BrickLinkResponse
{
    BrickLinkMeta meta;
    std::optional<BrickLinkPriceGuide> data;

    // Throws JSONDecodeError.
    static BrickLinkResponse fromJSON(const nlohmann::json &json);
};

} // namespace KestrovaAPI
