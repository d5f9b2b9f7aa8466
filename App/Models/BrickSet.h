#pragma once

#include "CollectionModel.h"
#include "VocabularyAttribute.h"

namespace Kestrova {

// One owned copy of a set, identified by its UUID `id` (the identity lists and selections use).
class BrickSet : public ManagedObject
{
    KESTROVA_ENTITY_CLASS(BrickSet, KESTROVA_ENTITY_BrickSet)

    // Typed access to the vocabulary attributes.
    KESTROVA_VOCABULARY_ACCESSORS(
        acquisitionType, setAcquisitionType, AcquisitionType, acquisitionTypeValue, setAcquisitionTypeValue)
    KESTROVA_VOCABULARY_ACCESSORS(
        overallCondition, setOverallCondition, OverallCondition, overallConditionValue, setOverallConditionValue)
    KESTROVA_VOCABULARY_ACCESSORS(boxCondition, setBoxCondition, BoxCondition, boxConditionValue, setBoxConditionValue)
    KESTROVA_VOCABULARY_ACCESSORS(instructionsCondition, setInstructionsCondition, InstructionsCondition,
        instructionsConditionValue, setInstructionsConditionValue)
    KESTROVA_VOCABULARY_ACCESSORS(builtStatus, setBuiltStatus, BuiltStatus, builtStatusValue, setBuiltStatusValue)
    KESTROVA_VOCABULARY_ACCESSORS(
        stickerStatus, setStickerStatus, StickerStatus, stickerStatusValue, setStickerStatusValue)
    KESTROVA_VOCABULARY_ACCESSORS(
        completeness, setCompleteness, SetCompleteness, completenessValue, setCompletenessValue)
    KESTROVA_VOCABULARY_ACCESSORS(disposalType, setDisposalType, DisposalType, disposalTypeValue, setDisposalTypeValue)

    // The owned part counts of this copy (partInventoryEntries) in no particular order; empty when none.
    QList<PartInventoryEntry *> inventoryEntries() const;
};

} // namespace Kestrova
