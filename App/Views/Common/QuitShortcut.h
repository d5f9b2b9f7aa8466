#pragma once

#include <QKeySequence>
#include <QList>

namespace Kestrova {

// The keys of the application's Quit, the same in every window of the application: the platform's own Quit
// keys, and Ctrl+Q (Cmd+Q on macOS) where the platform names it not (the Windows key scheme, the offscreen
// platform). GUI thread only.
QList<QKeySequence> quitShortcuts();

} // namespace Kestrova
