#include "CatalogSet.h"

#include "BrickSet.h"
#include "CachedInstructionURL.h"
#include "CachedPriceGuide.h"
#include "CatalogSetPart.h"

namespace Kestrova {

#define KESTROVA_CURRENT_ENTITY CatalogSet
KESTROVA_ENTITY_DEFINITIONS(CatalogSet, KESTROVA_ENTITY_CatalogSet, CollectionModel::model)
#undef KESTROVA_CURRENT_ENTITY

} // namespace Kestrova
