#pragma once

#include "CollectionModel.h"

namespace Kestrova {

// One inventory line of a catalog set: a part in a colour, with its quantity.
class CatalogSetPart : public ManagedObject
{
    KESTROVA_ENTITY_CLASS(CatalogSetPart, KESTROVA_ENTITY_CatalogSetPart)
};

} // namespace Kestrova
