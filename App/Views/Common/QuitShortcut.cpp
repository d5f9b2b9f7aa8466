/*
 * Builds the Quit key list from the platform's bindings and adds Ctrl+Q only when it is missing,
 * so no sequence appears twice. The list is installed on a window-scoped action that the window
 * owns.
 */
#include "QuitShortcut.h"

#include <QAction>
#include <QWidget>

namespace Kestrova {

QList<QKeySequence> quitShortcuts()
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Quit);
    const QKeySequence ctrlQ(Qt::CTRL | Qt::Key_Q);
    if (!keys.contains(ctrlQ))
        keys.append(ctrlQ);
    return keys;
}

QAction *addQuitAction(QWidget *window)
{
    auto *quit = new QAction(window);
    quit->setObjectName(QStringLiteral("quit"));
    quit->setShortcuts(quitShortcuts());
    quit->setShortcutContext(Qt::WindowShortcut);
    window->addAction(quit);
    return quit;
}

} // namespace Kestrova
