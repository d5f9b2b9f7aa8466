#include "QuitShortcut.h"

namespace Kestrova {

QList<QKeySequence> quitShortcuts()
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Quit);
    const QKeySequence ctrlQ(Qt::CTRL | Qt::Key_Q);
    if (!keys.contains(ctrlQ))
        keys.append(ctrlQ);
    return keys;
}

} // namespace Kestrova
