#pragma once

#include "CollectionModel.h"

namespace Kestrova {

// One building-instruction booklet of a catalog set; the pdfURL "none" records a look-up that found none.
class CachedInstructionURL : public ManagedObject
{
    KESTROVA_ENTITY_CLASS(CachedInstructionURL, KESTROVA_ENTITY_CachedInstructionURL)
};

} // namespace Kestrova
