#pragma once

#include "CoverHeights.h"

#include <QMargins>
#include <QObject>
#include <QTimer>

class QAbstractScrollArea;
class QWidget;

namespace Kestrova {

// Room at the bottom of a scroll area for a strip of another widget that lies over the area's bottom edge
// (the main window's notice bar): the viewport ends that much higher (a bottom viewport margin added to the
// area's own margins), so that the last row scrolls fully above the strip, and both scroll bars end above
// it (the vertical one shortened by a blank widget at its end, the horizontal one lifted by the room).
// Nothing above the strip moves for it: the viewport keeps its top and the area its scroll position.
//
// Giving room up moves nothing either: while the area is scrolled into the room (closer to its end than the
// room it is to give up), it keeps the part it shows and gives it up as it is scrolled away from its end.
//
// Margins the area sets itself (a table's or a tree's headers, a grid's own margins) stay under the room.
//
// One per area, made by of() and owned by the area. The area destroys its viewport and scroll bars after its
// own destructor has run: from the first of them that goes, the inset does nothing. GUI thread only.
class ScrollAreaInset : public QObject
{
    Q_OBJECT

public:
    // The area's inset, made on first use.
    static ScrollAreaInset *of(QAbstractScrollArea *area);
    // The inset of the area, or null when it never had one.
    static ScrollAreaInset *find(const QAbstractScrollArea *area);

    // The height that `cover` hides of the area's bottom edge, in pixels (0: none). Several covers may lie
    // over the edge at once (bars stacked there): the area makes room for the highest.
    void setHeight(const QObject *cover, int height);
    // The room the area gives now: the height set, or more while it shows room it is to give up.
    int room() const { return m_room; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ScrollAreaInset(QAbstractScrollArea *area);

    void setRoom(int room);
    // Takes back the room beyond the height set that the area does not show.
    void giveUpUnusedRoom();
    // The area's own margins and the room below them, again, after the area set margins of its own.
    void keepRoomUnderOwnMargins();
    void liftHorizontalBar();

    // Null once the area is being destroyed: nothing of it is asked or changed from then on.
    QAbstractScrollArea *m_area;
    // The widgets the inset watches are known by address: they send events while the area destroys them, when
    // it is no scroll area to ask for them any more.
    QWidget *m_viewport;
    QWidget *m_barEnd;
    QWidget *m_horizontalBar;
    QMargins m_ownMargins;
    CoverHeights m_heights;
    int m_room = 0;
    QTimer m_marginCheck;
};

} // namespace Kestrova
