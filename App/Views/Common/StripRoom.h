#pragma once

#include "CoverHeights.h"

#include <QMargins>
#include <QObject>
#include <QRect>

class QWidget;

namespace Kestrova {

// Room at the bottom of a strip pinned to the bottom edge of its view (a bar of buttons or counts below a
// list) for another widget that lies over that edge (the main window's notice bar): the strip grows upward
// by that height (a bottom contents margin added to its own), so that its controls sit above the other
// widget and stay within reach. The view above the strip ends that much higher: a list there keeps its rows
// where they are and shows fewer. The strip's bottom edge stays where it is.
//
// Unlike a scroll area's room, this one moves the strip's controls: who sets the height makes sure that the
// pointer is not where they move (placeWith() tells where that is).
//
// One per strip, made by pin() and owned by the strip. GUI thread only.
class StripRoom : public QObject
{
    Q_OBJECT

public:
    // Marks `strip` as pinned to the bottom edge of its view: a widget that lies over it gives it room.
    static StripRoom *pin(QWidget *strip);

    QWidget *strip() const { return m_strip; }
    // The height that `cover` hides of the strip's bottom edge, in pixels (0: none). Several covers may lie
    // over the edge at once (bars stacked there): the strip makes room for the highest.
    void setHeight(const QObject *cover, int height);
    int room() const { return m_room; }
    // The room the strip would give if `cover` hid `height` of it, the other covers as they are.
    int roomWith(const QObject *cover, int height) const { return m_heights.highestWith(cover, height); }
    // Where the strip lies in its parent with `room` below its controls, its bottom edge where it is now.
    QRect placeWith(int room) const;

private:
    explicit StripRoom(QWidget *strip);

    QWidget *m_strip;
    QMargins m_ownMargins;
    CoverHeights m_heights;
    int m_room = 0;
};

} // namespace Kestrova
