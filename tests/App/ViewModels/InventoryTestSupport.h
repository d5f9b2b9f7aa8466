#pragma once

// Helpers of the inventory spreadsheet tests: what the spreadsheet reads of copies held as objects.

#include "Models/BrickSet.h"
#include "Models/CatalogSet.h"
#include "Store/Context.h"
#include "ViewModels/InventoryEntries.h"
#include "ViewModels/InventoryRows.h"

#include <QList>
#include <QSet>

#include <vector>

namespace KestrovaTest {

// Loads what the spreadsheet reads of these copies and of their catalog sets, from the objects (unsaved
// values included), as Context::fetchValues gives it.
inline void loadFromObjects(Kestrova::InventoryEntries &entries, const QList<Kestrova::BrickSet *> &copies)
{
    using Kestrova::Context;
    std::vector<Context::ValueRow> copyRows;
    std::vector<Context::ValueRow> setRows;
    QSet<Kestrova::ObjectID> sets;
    for (Kestrova::BrickSet *copy : copies) {
        copyRows.push_back(
            { copy->objectID(), Kestrova::InventoryRows::valuesOf(*copy, Kestrova::InventoryRows::copyColumns()) });
        Kestrova::CatalogSet *set = copy->catalogSet();
        if (set && !sets.contains(set->objectID())) {
            sets.insert(set->objectID());
            setRows.push_back(
                { set->objectID(), Kestrova::InventoryRows::valuesOf(*set, Kestrova::InventoryRows::setColumns()) });
        }
    }
    entries.load(std::move(copyRows), std::move(setRows));
}

} // namespace KestrovaTest
