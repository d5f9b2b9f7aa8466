#include "CachedPriceGuide.h"

#include "CatalogSet.h"

namespace Kestrova {

#define KESTROVA_CURRENT_ENTITY CachedPriceGuide
KESTROVA_ENTITY_DEFINITIONS(CachedPriceGuide, KESTROVA_ENTITY_CachedPriceGuide, CollectionModel::model)
#undef KESTROVA_CURRENT_ENTITY

} // namespace Kestrova
