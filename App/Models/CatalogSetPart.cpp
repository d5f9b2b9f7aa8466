/*
 * Emits CatalogSetPart's generated entity members from its row list against the shared model; the
 * included headers cover every entity its rows link to.
 */
#include "CatalogSetPart.h"

#include "CatalogColor.h"
#include "CatalogPart.h"
#include "CatalogSet.h"
#include "PartInventoryEntry.h"

namespace Kestrova {

#define KESTROVA_CURRENT_ENTITY CatalogSetPart
KESTROVA_ENTITY_DEFINITIONS(CatalogSetPart, KESTROVA_ENTITY_CatalogSetPart, CollectionModel::model)
#undef KESTROVA_CURRENT_ENTITY

} // namespace Kestrova
