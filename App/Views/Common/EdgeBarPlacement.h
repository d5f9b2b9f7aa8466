#pragma once

#include <QObject>
#include <QRect>
#include <QRegion>
#include <QTimer>

#include <functional>

class QWidget;

namespace Kestrova {

// Keeps a bar that lies over its parent's content (not in a layout) at the place it wants, so that nothing
// changes under the pointer: the bar comes, grows, shrinks, moves or goes only while the pointer lies outside
// the band that the change would cover, uncover or move; such a change waits, looking again every
// checkIntervalMs, until the pointer has left that band. A pointer outside the bar's window holds nothing up.
// While the bar keeps its bottom edge the band is what one place holds and the other does not (what lies in
// both stays put: the bar's buttons sit at that edge); when the bottom edge moves, both places whole.
//
// `wantedGeometry` gives the place in the parent, an empty one when the bar is to be hidden. What else moves
// with the bar (strips of controls that rise above it) counts as part of the band: `alsoMoved` gives where, in
// the parent, for the place the bar is to take. GUI thread only; the bar owns it.
class EdgeBarPlacement : public QObject
{
    Q_OBJECT

public:
    static constexpr int checkIntervalMs = 100;

    using AlsoMoved = std::function<QRegion(const QRect &to)>;

    EdgeBarPlacement(QWidget &bar, std::function<QRect()> wantedGeometry, AlsoMoved alsoMoved = {});

    // Takes the wanted place now when the pointer lets it, or `evenUnderPointer` (a change the collector asked
    // for, or one of the window's size); else once it does.
    void place(bool evenUnderPointer);
    // A change waits for the pointer to leave the band it would change.
    bool isWaiting() const { return m_check.isActive(); }
    QRect wantedGeometry() const { return m_wanted(); }

private:
    bool pointerWithinChange(const QRect &from, const QRect &to) const;

    QWidget &m_bar;
    std::function<QRect()> m_wanted;
    AlsoMoved m_alsoMoved;
    QTimer m_check;
};

} // namespace Kestrova
