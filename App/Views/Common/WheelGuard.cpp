#include "WheelGuard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

namespace Kestrova {

namespace {

// Set on a guarded control, so that a second call leaves it as it is.
constexpr char guardedProperty[] = "kestrovaWheelGuarded";

// A control whose value the wheel steps. Scroll bars are sliders too, but their value is the view's place.
bool takesWheelAsValue(const QWidget *widget)
{
    if (qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget))
        return true;
    return qobject_cast<const QAbstractSlider *>(widget) && !qobject_cast<const QScrollBar *>(widget);
}

// The nearest scroll area whose viewport holds `widget`; null when it lies in none.
QAbstractScrollArea *enclosingScrollArea(QWidget *widget)
{
    for (QWidget *inner = widget; inner && !inner->isWindow(); inner = inner->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(inner->parentWidget());
        if (area && area->viewport() == inner)
            return area;
    }
    return nullptr;
}

// Hands the wheel turned over `control` to the viewport of the view it lies in, at the same place; true when
// that view took it (it scrolled).
bool scrollEnclosingView(QWidget *control, const QWheelEvent &wheel)
{
    QAbstractScrollArea *area = enclosingScrollArea(control);
    if (!area)
        return false;
    QWidget *viewport = area->viewport();
    QWheelEvent passed(control->mapTo(viewport, wheel.position()), wheel.globalPosition(), wheel.pixelDelta(),
        wheel.angleDelta(), wheel.buttons(), wheel.modifiers(), wheel.phase(), wheel.inverted(), wheel.source(),
        wheel.pointingDevice());
    passed.setTimestamp(wheel.timestamp());
    QCoreApplication::sendEvent(viewport, &passed);
    return passed.isAccepted();
}

// Keeps the wheel from an unfocused control. Owned by the control.
class WheelGuardFilter final : public QObject
{
public:
    explicit WheelGuardFilter(QWidget *control)
        : QObject(control)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        auto *control = static_cast<QWidget *>(watched);
        if (control->hasFocus())
            return false; // the collector's choice: the control takes the wheel
        // Not taken by the nearest view: ignored, so that Qt offers a wheel of the platform's to the
        // control's parents (an outer view scrolls), as for a control that takes no wheel. The nearest view
        // is offered it once more on the way and stays where it is.
        event->setAccepted(scrollEnclosingView(control, *static_cast<QWheelEvent *>(event)));
        return true;
    }
};

void guardControl(QWidget *control)
{
    if (control->property(guardedProperty).toBool())
        return;
    control->setProperty(guardedProperty, true);
    // Qt gives a wheel-focus control the focus before the wheel reaches it: only a click or Tab focuses it.
    if (control->focusPolicy() == Qt::WheelFocus)
        control->setFocusPolicy(Qt::StrongFocus);
    control->installEventFilter(new WheelGuardFilter(control));
}

} // namespace

void guardWheel(QWidget *root)
{
    if (takesWheelAsValue(root))
        guardControl(root);
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (takesWheelAsValue(widget))
            guardControl(widget);
    }
}

} // namespace Kestrova
