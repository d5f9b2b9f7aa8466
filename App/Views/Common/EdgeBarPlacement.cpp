/*
 * Places the bar at whatever the wanted-geometry callback returns, but holds a change back while
 * the pointer lies in the band it would touch. A single-shot timer retries the held change with
 * place(false) until it goes through or the bar already sits where it is wanted.
 */
#include "EdgeBarPlacement.h"

#include <QCursor>
#include <QWidget>

namespace Kestrova {

EdgeBarPlacement::EdgeBarPlacement(QWidget &bar, std::function<QRect()> wantedGeometry, AlsoMoved alsoMoved)
    : QObject(&bar)
    , m_bar(bar)
    , m_wanted(std::move(wantedGeometry))
    , m_alsoMoved(std::move(alsoMoved))
{
    // Single-shot: each held change restarts it, and a match or an applied change stops it, so no
    // retry outlives its reason.
    m_check.setSingleShot(true);
    m_check.setInterval(checkIntervalMs);
    connect(&m_check, &QTimer::timeout, this, [this] { place(false); });
}

void EdgeBarPlacement::place(bool evenUnderPointer)
{
    const QRect wanted = m_wanted();
    const QRect current = m_bar.isHidden() ? QRect() : m_bar.geometry();
    if (wanted == current) {
        m_check.stop();
        return;
    }
    if (!evenUnderPointer && pointerWithinChange(current, wanted)) {
        m_check.start();
        return;
    }
    m_check.stop();
    if (wanted.isEmpty()) {
        m_bar.hide();
        return;
    }
    m_bar.setGeometry(wanted);
    m_bar.raise();
    m_bar.show();
}

bool EdgeBarPlacement::pointerWithinChange(const QRect &from, const QRect &to) const
{
    // A pointer elsewhere (another window, outside any) leaves this window's content where it is.
    if (!m_bar.window()->underMouse())
        return false;
    // Mapped into the parent because both the bar's places and alsoMoved's region are in the
    // parent's coordinates.
    const QPoint pointer = m_bar.parentWidget()->mapFromGlobal(QCursor::pos());
    if (m_alsoMoved && m_alsoMoved(to).contains(pointer))
        return true;
    // Same bottom edge: only what one place holds and the other does not counts. From y 400–449 to
    // y 380–449, a pointer at y 390 holds the change up; one at y 420 does not.
    if (from.isEmpty() || to.isEmpty() || from.bottom() == to.bottom())
        return from.contains(pointer) != to.contains(pointer);
    return from.contains(pointer) || to.contains(pointer);
}

} // namespace Kestrova
