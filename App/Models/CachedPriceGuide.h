#pragma once

#include "CollectionModel.h"
#include "VocabularyAttribute.h"

namespace Kestrova {

// One stored price result of one provider for a catalog set.
class CachedPriceGuide : public ManagedObject
{
    KESTROVA_ENTITY_CLASS(CachedPriceGuide, KESTROVA_ENTITY_CachedPriceGuide)

    KESTROVA_VOCABULARY_ACCESSORS(
        conditionType, setConditionType, PricingCondition, conditionTypeValue, setConditionTypeValue)
    KESTROVA_VOCABULARY_ACCESSORS(guideType, setGuideType, PricingGuideType, guideTypeValue, setGuideTypeValue)
};

} // namespace Kestrova
