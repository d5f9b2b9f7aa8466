#pragma once

#include "CollectionModel.h"

namespace Kestrova {

// A wished-for set, keyed by its set number.
class WishlistItem : public ManagedObject
{
    KESTROVA_ENTITY_CLASS(WishlistItem, KESTROVA_ENTITY_WishlistItem)
};

} // namespace Kestrova
