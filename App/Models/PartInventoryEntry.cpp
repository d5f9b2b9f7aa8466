/*
 * Emits the entity definitions of PartInventoryEntry against CollectionModel::model.
 * KESTROVA_CURRENT_ENTITY is defined only around that one expansion.
 */
#include "PartInventoryEntry.h"

#include "BrickSet.h"
#include "CatalogSetPart.h"

namespace Kestrova {

#define KESTROVA_CURRENT_ENTITY PartInventoryEntry
KESTROVA_ENTITY_DEFINITIONS(PartInventoryEntry, KESTROVA_ENTITY_PartInventoryEntry, CollectionModel::model)
#undef KESTROVA_CURRENT_ENTITY

} // namespace Kestrova
