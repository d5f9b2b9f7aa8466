/*
 * Emits the entity definitions of WishlistItem against CollectionModel::model.
 */
#include "WishlistItem.h"

namespace Kestrova {

#define KESTROVA_CURRENT_ENTITY WishlistItem
KESTROVA_ENTITY_DEFINITIONS(WishlistItem, KESTROVA_ENTITY_WishlistItem, CollectionModel::model)
#undef KESTROVA_CURRENT_ENTITY

} // namespace Kestrova
