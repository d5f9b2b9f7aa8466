#pragma once

#include "KestrovaAPI/BrickEconomyPriceEvent.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace KestrovaAPI {

// The record of one set in a BrickEconomy answer. Every member is optional (missing
// or null reads as no value) but type-checked: a member of the wrong JSON type, or
// a fractional number for an integer member, fails the whole record. Wire names
// are the snake_case forms of the field names.
struct BrickEconomySet
{
    std::optional<std::string> setNumber;
    std::optional<std::string> name;
    std::optional<std::string> theme;
    std::optional<std::string> subtheme;
    std::optional<std::int64_t> year;
    std::optional<bool> retired;
    std::optional<std::int64_t> piecesCount;
    std::optional<std::int64_t> minifigsCount;
    std::optional<std::vector<std::string>> minifigs;
    std::optional<std::string> availability;
    std::optional<double> retailPriceUs;
    std::optional<double> retailPriceUk;
    std::optional<double> retailPriceCa;
    std::optional<double> retailPriceEu;
    std::optional<double> retailPriceAu;
    std::optional<std::string> ean;
    std::optional<std::string> upc;
    std::optional<std::string> releasedDate;
    std::optional<std::string> retiredDate;
    std::optional<double> currentValueNew;
    std::optional<double> currentValueUsed;
    std::optional<double> currentValueUsedLow;
    std::optional<double> currentValueUsedHigh;
    std::optional<double> forecastValueNew2Years;
    std::optional<double> forecastValueNew5Years;
    std::optional<double> rollingGrowthLastyear;
    std::optional<double> rollingGrowth12Months;
    std::optional<std::vector<BrickEconomyPriceEvent>> priceEventsNew;
    std::optional<std::vector<BrickEconomyPriceEvent>> priceEventsUsed;
    std::optional<std::string> currency;

    // Throws JSONDecodeError; `where` names the object in messages.
    static BrickEconomySet fromJSON(const nlohmann::json &json, const std::string &where);
};

} // namespace KestrovaAPI
