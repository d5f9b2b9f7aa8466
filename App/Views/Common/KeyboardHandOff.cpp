/*
 * Tracks the keyboard through the window's focus widget. wait() moves it to the waiting widget and
 * remembers the control that had it; resume() passes it on only if it is still there; handOver()
 * moves it at once.
 */
#include "KeyboardHandOff.h"

namespace Kestrova {

namespace {

QWidget *keyboardOf(const QWidget *widget)
{
    return widget ? widget->window()->focusWidget() : nullptr;
}

// Gives `widget` the keyboard; true when it took it. A hidden or disabled widget takes none.
bool give(QWidget *widget)
{
    if (!widget || !widget->isVisible() || !widget->isEnabled())
        return false;
    widget->setFocus(Qt::OtherFocusReason);
    // setFocus() can be refused, so success is read back from the window's focus widget.
    return keyboardOf(widget) == widget;
}

} // namespace

KeyboardHandOff::KeyboardHandOff(QWidget *waitOn)
    : m_waitOn(waitOn)
{
}

bool KeyboardHandOff::holds(const QWidget *area)
{
    const QWidget *focused = keyboardOf(area);
    return focused && (focused == area || area->isAncestorOf(focused));
}

bool KeyboardHandOff::wait(QWidget *going)
{
    if (!holds(going))
        return false;
    // Read before give() moves the focus away, or the waiting widget would be remembered instead.
    QWidget *focused = keyboardOf(going);
    if (!give(m_waitOn))
        return false;
    m_left = focused;
    m_waiting = true;
    return true;
}

bool KeyboardHandOff::isWaiting() const
{
    return m_waiting && m_waitOn && keyboardOf(m_waitOn) == m_waitOn;
}

bool KeyboardHandOff::resume(QWidget *next)
{
    const bool waiting = isWaiting();
    // Any call ends the wait, so a second resume() moves nothing.
    m_waiting = false;
    // m_left is a QPointer: a control deleted during the wait reads as null, and give() refuses
    // it.
    QWidget *to = next ? next : m_left.data();
    m_left = nullptr;
    return waiting && give(to);
}

bool KeyboardHandOff::handOver(QWidget *going, QWidget *next)
{
    return holds(going) && give(next);
}

} // namespace Kestrova
