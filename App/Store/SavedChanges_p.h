#pragma once

#include "ObjectID.h"
#include "StoredValue.h"

#include <vector>

namespace Kestrova {

// What one save or batch delete changed in the store, as handed to the other contexts for their merge.
struct SavedChanges
{
    struct Row
    {
        ObjectID id;
        quint64 properties = 0; // bit per property carried
        std::vector<StoredValue> values; // the carried properties' values, in property order
    };

    std::vector<Row> inserted; // carries the to-one keys (for the inverse to-many sets)
    std::vector<Row> updated; // carries the changed properties
    std::vector<ObjectID> deleted;
    // The store's write order of the save: later saves have greater numbers. A merge never lets the values
    // of an older save replace those of a newer one that the receiver already holds.
    quint64 sequence = 0;

    bool isEmpty() const { return inserted.empty() && updated.empty() && deleted.empty(); }
};

} // namespace Kestrova
