#pragma once

#include <QString>

namespace Kestrova::AppPaths {

// The application's folder: "Kestrova" inside the user's data folder
// (XDG_DATA_HOME, usually ~/.local/share), or inside the temporary folder when
// there is none. Made on first use. It holds the collection store, the catalog
// files and the image caches.
QString applicationFolder();

} // namespace Kestrova::AppPaths
