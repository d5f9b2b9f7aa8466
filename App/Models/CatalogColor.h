#pragma once

#include "CollectionModel.h"

namespace Kestrova {

// A part colour copied from the catalog database.
class CatalogColor : public ManagedObject
{
    KESTROVA_ENTITY_CLASS(CatalogColor, KESTROVA_ENTITY_CatalogColor)
};

} // namespace Kestrova
