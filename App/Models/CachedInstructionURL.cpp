/*
 * Emits CachedInstructionURL's generated entity members from its row list, against the shared
 * collection model.
 */
#include "CachedInstructionURL.h"

#include "CatalogSet.h"

namespace Kestrova {

#define KESTROVA_CURRENT_ENTITY CachedInstructionURL
KESTROVA_ENTITY_DEFINITIONS(CachedInstructionURL, KESTROVA_ENTITY_CachedInstructionURL, CollectionModel::model)
#undef KESTROVA_CURRENT_ENTITY

} // namespace Kestrova
