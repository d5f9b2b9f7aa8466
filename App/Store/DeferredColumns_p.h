#pragma once

#include "KeySet_p.h"

#include <QtGlobal>

#include <algorithm>
#include <limits>

namespace Kestrova {

// The columns that one fetch left unread on the objects it made, and those objects' keys: the first read of
// such a column on any of them reads it for all of them, in one statement.
struct DeferredColumns
{
    quint64 properties = 0; // bit per property index
    KeySet keys;
    qint64 lowest = std::numeric_limits<qint64>::max();
    qint64 highest = std::numeric_limits<qint64>::min();

    void add(qint64 key)
    {
        keys.insert(key);
        lowest = std::min(lowest, key);
        highest = std::max(highest, key);
    }
};

} // namespace Kestrova
