#pragma once

#include <QPointer>
#include <QWidget>

namespace Kestrova {

// Keeps the keyboard where the collector was when the control it is on goes by its own press: disabled while
// what it started runs, hidden for what takes its place, or removed with the pane it stands in. Qt hands the
// focus of such a control to the next one in the window's focus chain, where the collector's next key press
// would act on a control nobody aimed at.
//
// A hand-off knows what the keyboard waits on while the control is away (a spinner, the line that says what
// is waited for, the pane itself). wait() is called before the control goes; resume() when the wait ends,
// with what takes the control's place, or without, for the control itself when it comes back. The keyboard
// moves only when it is on the control (or inside the pane) at wait() and still waits at resume(): a key the
// collector aimed elsewhere meanwhile keeps its place.
//
// Whether the keyboard is on a widget is the window's focus widget, also while another window is active:
// it has the keyboard when its window is. GUI thread only.
class KeyboardHandOff
{
public:
    // `waitOn` takes the keyboard while it waits; it must be shown while a wait lasts. It need not be a Tab
    // stop: keys pressed on it go to its parents, which press nothing.
    explicit KeyboardHandOff(QWidget *waitOn);

    // Before `going` (a control, or a pane of controls) is disabled, hidden or removed: when the keyboard is
    // on it or inside it, it moves to the waiting place and the control that had it is kept. True when it
    // moved.
    bool wait(QWidget *going);
    // Whether the keyboard still waits where wait() put it.
    bool isWaiting() const;
    // Ends a wait: when the keyboard still waits, it goes to `next`, or with none back to the control that had
    // it. Shown and enabled first: a widget that cannot take the focus leaves the keyboard waiting. True when
    // it moved.
    bool resume(QWidget *next = nullptr);

    // Without a wait: before `going` goes for good, the keyboard on it or inside it moves to `next`. True when
    // it moved.
    static bool handOver(QWidget *going, QWidget *next);
    // Whether the keyboard of `area`'s window is on `area` or inside it.
    static bool holds(const QWidget *area);

private:
    QPointer<QWidget> m_waitOn;
    QPointer<QWidget> m_left; // the control that had the keyboard at wait()
    bool m_waiting = false;
};

} // namespace Kestrova
