/*
 * Builds the single ManagedObjectModel of the collection store. Each entity's row list becomes an
 * EntityDescription with a factory, and each description then gains its indexes. model()
 * constructs the model once from the name "Kestrova", kVersion and that list.
 */
#include "CollectionModel.h"

#include "BrickSet.h"
#include "CachedInstructionURL.h"
#include "CachedPriceGuide.h"
#include "CatalogColor.h"
#include "CatalogPart.h"
#include "CatalogSet.h"
#include "CatalogSetPart.h"
#include "PartInventoryEntry.h"
#include "WishlistItem.h"

#include <Store/ManagedObjectModel.h>

namespace Kestrova::CollectionModel {

namespace {

// Stringizes the class name into the entity name, pairs it with the factory for that class, and
// pastes KESTROVA_ENTITY_ onto the name to pass its row list; it is undefined after entities().
#define KESTROVA_DESCRIBE(Class)                                                                                       \
    KESTROVA_DESCRIBE_ENTITY(                                                                                          \
        EntityDescription(QStringLiteral(#Class), &createEntityObject<Class>), KESTROVA_ENTITY_##Class)

std::vector<EntityDescription> entities()
{
    std::vector<EntityDescription> list;
    // Indexes: the look-ups by set number, part number and colour id, the (set, part, colour) key of a
    // parts line, the copies' UUIDs and every to-one link (each relationship is read from both ends).
    list.push_back(KESTROVA_DESCRIBE(BrickSet).index({ QStringLiteral("catalogSet") }).index({ QStringLiteral("id") }));
    list.push_back(KESTROVA_DESCRIBE(CachedInstructionURL).index({ QStringLiteral("catalogSet") }));
    list.push_back(KESTROVA_DESCRIBE(CachedPriceGuide).index({ QStringLiteral("catalogSet") }));
    list.push_back(KESTROVA_DESCRIBE(CatalogColor).index({ QStringLiteral("colorID") }));
    list.push_back(KESTROVA_DESCRIBE(CatalogPart).index({ QStringLiteral("partNumber") }));
    list.push_back(KESTROVA_DESCRIBE(CatalogSet).index({ QStringLiteral("setNumber") }));
    // The three-column index serves the (set, part, colour) key; catalogSet gets no single-column
    // index of its own, unlike catalogPart and catalogColor.
    list.push_back(
        KESTROVA_DESCRIBE(CatalogSetPart)
            .index({ QStringLiteral("catalogSet"), QStringLiteral("catalogPart"), QStringLiteral("catalogColor") })
            .index({ QStringLiteral("catalogPart") })
            .index({ QStringLiteral("catalogColor") }));
    list.push_back(KESTROVA_DESCRIBE(PartInventoryEntry)
                       .index({ QStringLiteral("brickSet") })
                       .index({ QStringLiteral("catalogSetPart") }));
    list.push_back(KESTROVA_DESCRIBE(WishlistItem).index({ QStringLiteral("setNumber") }));
    return list;
}

#undef KESTROVA_DESCRIBE

} // namespace

const ManagedObjectModel &model()
{
    // entities() runs only here, during the one initialisation of this static.
    static const ManagedObjectModel instance(QStringLiteral("Kestrova"), kVersion, entities());
    return instance;
}

} // namespace Kestrova::CollectionModel
