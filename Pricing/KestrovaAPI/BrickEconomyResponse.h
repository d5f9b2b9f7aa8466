#pragma once

#include "KestrovaAPI/BrickEconomySet.h"

#include <nlohmann/json_fwd.hpp>

namespace KestrovaAPI {

// A BrickEconomy answer: {"data": <set record>}; "data" is required and not null.
struct BrickEconomyResponse
{
    BrickEconomySet data;

    // Throws JSONDecodeError.
    static BrickEconomyResponse fromJSON(const nlohmann::json &json);
};

} // namespace KestrovaAPI
