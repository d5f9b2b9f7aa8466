/*
 * Emits CatalogPart's generated entity members from its row list, against the shared collection
 * model.
 */
#include "CatalogPart.h"

#include "CatalogSetPart.h"

namespace Kestrova {

#define KESTROVA_CURRENT_ENTITY CatalogPart
KESTROVA_ENTITY_DEFINITIONS(CatalogPart, KESTROVA_ENTITY_CatalogPart, CollectionModel::model)
#undef KESTROVA_CURRENT_ENTITY

} // namespace Kestrova
