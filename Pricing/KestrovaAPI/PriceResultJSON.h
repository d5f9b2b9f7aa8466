#pragma once

#include "KestrovaAPI/PriceForecast.h"
#include "KestrovaAPI/PriceGrowthRate.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KestrovaAPI {

// The JSON text of a result's forecasts and growth rates, as the stored price
// guides keep them: arrays of {"period": text, "value": number} and of
// {"period": text, "percent": number}. Decoding is strict: no value for text that
// is not such an array (a wrong member type included).
std::string encodeForecasts(const std::vector<PriceForecast> &forecasts);
std::optional<std::vector<PriceForecast>> decodeForecasts(std::string_view json);

std::string encodeGrowthRates(const std::vector<PriceGrowthRate> &growthRates);
std::optional<std::vector<PriceGrowthRate>> decodeGrowthRates(std::string_view json);

} // namespace KestrovaAPI
