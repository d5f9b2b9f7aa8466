#include "FocusIntoView.h"

#include <QApplication>
#include <QScrollArea>

namespace Kestrova {

void passFocusThrough(QScrollArea *area)
{
    area->setFocusPolicy(Qt::NoFocus);
    QObject::connect(qApp, &QApplication::focusChanged, area, [area](QWidget *, QWidget *now) {
        const QWidget *content = area->widget();
        if (!now || !content || !content->isAncestorOf(now) || QGuiApplication::mouseButtons() != Qt::NoButton)
            return;
        area->ensureWidgetVisible(now);
    });
}

} // namespace Kestrova
