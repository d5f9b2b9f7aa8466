#include "FocusIntoView.h"

#include <QApplication>
#include <QScrollArea>

namespace Kestrova {

void passFocusThrough(QScrollArea *area)
{
    area->setFocusPolicy(Qt::NoFocus);
    QObject::connect(qApp, &QApplication::focusChanged, area, [area](QWidget *, QWidget *now) {
        // Nothing but the widget is asked of the area until the new focus is known to lie in it: the focus
        // leaves the area's controls as QWidget's destructor takes them, when the area is a scroll area no more.
        if (!now || !area->isAncestorOf(now) || QGuiApplication::mouseButtons() != Qt::NoButton)
            return;
        // A control of the content (not a scroll bar) is brought into view.
        area->ensureWidgetVisible(now);
    });
}

} // namespace Kestrova
