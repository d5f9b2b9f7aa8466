#pragma once

#include <QString>

namespace Kestrova::AppPaths {

// The application's folder: "Kestrova" inside the user's data folder
// (XDG_DATA_HOME, usually ~/.local/share), or inside the temporary folder when
// there is none. Made on first use, readable by the owner only (see
// makePrivateFolder). It holds the collection store, the catalog files and the
// image caches.
QString applicationFolder();

// Makes the folder and every missing folder above it with owner-only access
// (0700), whatever the process's umask; folders that exist already are left as
// they are. True when the folder exists afterwards.
bool makePrivateFolder(const QString &path);

} // namespace Kestrova::AppPaths
