#pragma once

#include <QKeySequence>
#include <QList>

class QAction;
class QWidget;

namespace Kestrova {

// The keys of the application's Quit, the same in every window of the application: the platform's own Quit
// keys, and Ctrl+Q (Cmd+Q on macOS) where the platform names it not (the Windows key scheme, the offscreen
// platform). GUI thread only.
QList<QKeySequence> quitShortcuts();

// Gives a window of the application the Quit keys: an action of the window (named "quit", active while the
// window is), owned by it, whose triggered() the window hands on to the application's quit.
QAction *addQuitAction(QWidget *window);

} // namespace Kestrova
