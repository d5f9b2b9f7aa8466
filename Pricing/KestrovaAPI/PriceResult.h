#pragma once

#include "KestrovaAPI/PriceForecast.h"
#include "KestrovaAPI/PriceGrowthRate.h"

#include <KestrovaCore/ConditionVocabulary.h>
#include <KestrovaCore/Decimal.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace KestrovaAPI {

// One price figure of one set from one provider, for one condition and one guide
// type. A plain value. The three amounts are in `currency`; `retailPriceCurrency`
// is present exactly when `retailPrice` is. `providerName` is the id of the
// provider's descriptor ("brickeconomy"); `retiredDate` is the provider's own text.
struct PriceResult
{
    std::string setNumber;
    KestrovaCore::PricingCondition condition = KestrovaCore::PricingCondition::new_;
    KestrovaCore::PricingGuideType guideType = KestrovaCore::PricingGuideType::sold;
    std::optional<KestrovaCore::Decimal> avgPrice;
    std::optional<KestrovaCore::Decimal> minPrice;
    std::optional<KestrovaCore::Decimal> maxPrice;
    std::optional<std::int64_t> quantitySold;
    std::string currency;
    std::string providerName;
    std::chrono::system_clock::time_point fetchDate;
    std::vector<PriceForecast> forecasts;
    std::vector<PriceGrowthRate> growthRates;
    std::optional<KestrovaCore::Decimal> retailPrice;
    std::optional<std::string> retailPriceCurrency;
    std::optional<std::string> retiredDate;

    friend bool operator==(const PriceResult &, const PriceResult &) = default;
};

} // namespace KestrovaAPI
