#pragma once

#include "CollectionModel.h"
#include "VocabularyAttribute.h"

#include <KestrovaAPI/PriceForecast.h>
#include <KestrovaAPI/PriceGrowthRate.h>

#include <vector>

namespace KestrovaAPI {
struct PriceResult;
}

namespace Kestrova {

class Context;

// One stored price result of one provider for a catalog set.
class CachedPriceGuide : public ManagedObject
{
    KESTROVA_ENTITY_CLASS(CachedPriceGuide, KESTROVA_ENTITY_CachedPriceGuide)

    KESTROVA_VOCABULARY_ACCESSORS(
        conditionType, setConditionType, PricingCondition, conditionTypeValue, setConditionTypeValue)
    KESTROVA_VOCABULARY_ACCESSORS(guideType, setGuideType, PricingGuideType, guideTypeValue, setGuideTypeValue)

    // Inserts one guide for the result into `context`, attached to `set` (an object of that context), and
    // returns it; does not save. The set number of the result is not stored, nor its retail price and
    // retirement date. Forecasts and growth rates are stored as JSON text (KestrovaAPI/PriceResultJSON.h)
    // only when their list is not empty. A count of items sold outside the 32-bit range is stored as the
    // nearest bound; an absent count as 0.
    static CachedPriceGuide *make(const KestrovaAPI::PriceResult &result, CatalogSet *set, Context &context);

    // The stored lists; empty when the attribute is absent or is not exactly such a JSON array (never a
    // partly read list).
    std::vector<KestrovaAPI::PriceForecast> decodedForecasts() const;
    std::vector<KestrovaAPI::PriceGrowthRate> decodedGrowthRates() const;
};

} // namespace Kestrova
