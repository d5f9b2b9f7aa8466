#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace KestrovaAPI {

// One row of the RapidAPI price table. Every member is required and not null;
// names are matched exactly: "set_number", "set_name", "set_year" (integer),
// "price_new" and "price_used" (texts: a decimal number or "none"),
// "sold_sets_new" and "sold_sets_used" (integers).
struct RapidAPISetPrice
{
    std::string setNumber;
    std::string setName;
    std::int64_t setYear = 0;
    std::string priceNew;
    std::int64_t soldSetsNew = 0;
    std::string priceUsed;
    std::int64_t soldSetsUsed = 0;

    // Throws JSONDecodeError; `where` names the row in messages.
    static RapidAPISetPrice fromJSON(const nlohmann::json &json, const std::string &where);
};

// The whole table: the answer's body is a JSON array of rows. One bad row makes
// the whole table unreadable.
struct RapidAPIPriceTable
{
    std::vector<RapidAPISetPrice> rows;

    // Throws JSONDecodeError.
    static RapidAPIPriceTable fromJSON(const nlohmann::json &json);
};

} // namespace KestrovaAPI
