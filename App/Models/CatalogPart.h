#pragma once

#include "CollectionModel.h"

namespace Kestrova {

// A part copied from the catalog database.
class CatalogPart : public ManagedObject
{
    KESTROVA_ENTITY_CLASS(CatalogPart, KESTROVA_ENTITY_CatalogPart)
};

} // namespace Kestrova
