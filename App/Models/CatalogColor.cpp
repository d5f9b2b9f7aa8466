/*
 * Emits CatalogColor's generated entity members from its row list, against the shared collection
 * model.
 */
#include "CatalogColor.h"

#include "CatalogSetPart.h"

namespace Kestrova {

#define KESTROVA_CURRENT_ENTITY CatalogColor
KESTROVA_ENTITY_DEFINITIONS(CatalogColor, KESTROVA_ENTITY_CatalogColor, CollectionModel::model)
#undef KESTROVA_CURRENT_ENTITY

} // namespace Kestrova
