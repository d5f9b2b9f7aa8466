#pragma once

// The store and theme fixtures of the list benchmarks: a large collection built in one save, and the
// catalog's flat theme list (from the real dumps when they are there, else a made-up one of the same size).

#include <Services/Catalog/RebrickableCatalog.h>

#include <QString>

#include <vector>

namespace Kestrova {
class Container;
}

namespace CollectionListsBench {

struct CollectionSize
{
    int sets = 10000;
    int copies = 50000;
    int guidesPerSet = 2;
    int wishes = 500;
};

// What the fixture made, for the figures and for picking objects to change.
struct Collection
{
    int sets = 0;
    int copies = 0;
    int guides = 0;
    int wishes = 0;
    double buildMs = 0;
};

// Fills the store in a background context and saves once. The copies spread over the sets (five each), with
// every tenth a favourite, one in fifty in the trash, acquisition and condition unknown for some; a tenth
// of the sets have no price guide, the rest guides of mixed ages (some older than seven days, some without
// a date); some sets have a last-available date in the past. Deterministic.
Collection buildCollection(Kestrova::Container &container, const CollectionSize &size = {});

// The flat theme list the theme browser shows: from themes.csv.gz and sets.csv.gz of the dumps folder
// (null or missing files: a made-up list of 480 themes, three levels deep); *fromDumps tells which.
std::vector<Kestrova::RebrickableCatalog::FlatThemeResult> flatThemes(const QString &dumpsFolder, bool *fromDumps);

} // namespace CollectionListsBench
