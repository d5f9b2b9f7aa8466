#pragma once

#include "CollectionModel.h"

namespace Kestrova {

// The facts of one set number, shared by all owned copies of it.
class CatalogSet : public ManagedObject
{
    KESTROVA_ENTITY_CLASS(CatalogSet, KESTROVA_ENTITY_CatalogSet)
};

} // namespace Kestrova
