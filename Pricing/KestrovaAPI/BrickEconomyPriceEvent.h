#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace KestrovaAPI {

// One dated value of a set's price history, as the BrickEconomy API sends it:
// {"date": text, "value": number}, both required.
struct BrickEconomyPriceEvent
{
    std::string date;
    double value = 0;

    // Throws JSONDecodeError; `where` names the value in messages.
    static BrickEconomyPriceEvent fromJSON(const nlohmann::json &json, const std::string &where);
};

} // namespace KestrovaAPI
