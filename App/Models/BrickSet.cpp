/*
 * Emits BrickSet's generated entity members against the shared collection model, and exposes its
 * owned part counts through inventoryEntries().
 */
#include "BrickSet.h"

#include "CatalogSet.h"
#include "PartInventoryEntry.h"

namespace Kestrova {

#define KESTROVA_CURRENT_ENTITY BrickSet
KESTROVA_ENTITY_DEFINITIONS(BrickSet, KESTROVA_ENTITY_BrickSet, CollectionModel::model)
#undef KESTROVA_CURRENT_ENTITY

QList<PartInventoryEntry *> BrickSet::inventoryEntries() const
{
    return partInventoryEntries();
}

} // namespace Kestrova
