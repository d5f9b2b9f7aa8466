#pragma once

#include "CollectionModel.h"
#include "VocabularyAttribute.h"

namespace Kestrova {

// How many pieces of one inventory line one owned copy has.
class PartInventoryEntry : public ManagedObject
{
    KESTROVA_ENTITY_CLASS(PartInventoryEntry, KESTROVA_ENTITY_PartInventoryEntry)

    KESTROVA_VOCABULARY_ACCESSORS(
        partCondition, setPartCondition, PartCondition, partConditionValue, setPartConditionValue)
};

} // namespace Kestrova
