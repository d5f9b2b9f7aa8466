#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QTimer>

class QAbstractScrollArea;
class QWidget;

namespace Kestrova {

class StripRoom;

// Keeps every row of the scroll areas under a widget that lies over the bottom of its parent (a cover) within
// reach: while the cover shows, each scroll area below the parent, in its window, whose bottom edge the cover
// hides gets room for that height (ScrollAreaInset), so that its last row and its scroll bars scroll fully
// above the cover's top. A scroll area inside another one gets no room of its own: scrolling the outer one
// brings it up. When the cover goes, so does the room (an area scrolled into it gives it up as it is scrolled
// away from its end, so that nothing moves under the pointer).
//
// Controls that no scroll area brings up sit in strips pinned to the bottom edge of their views (StripRoom):
// each such strip that the cover hides gets room for that height, before the scroll areas are looked at, so
// that its controls sit above the cover's top; it gives the room up when the cover goes. Those controls move
// with the cover's top edge: stripsMovedBy() tells the cover where, so that it moves only while the pointer is
// elsewhere.
//
// Views come and go under the cover while it shows (a detail made for another set, another page or tab): the
// areas are looked at again, at the end of the pass of the event loop, after any widget of the cover's window
// was shown, hidden, moved or resized, and at once when the cover itself is.
//
// GUI thread only; owned by the cover.
class CoveredScrollAreas : public QObject
{
    Q_OBJECT

public:
    explicit CoveredScrollAreas(QWidget *cover);
    ~CoveredScrollAreas() override;

    // Where the pinned strips shown in the cover's window change, in the coordinates of the cover's parent,
    // when the cover takes the place `cover` there (empty: when it goes): each strip whose room changes, in
    // its place now and in its place then.
    QRegion stripsMovedBy(const QRect &cover) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();
    void update();
    void release();
    // The strips pinned below the cover's parent, in its window, that no scroll area holds.
    QList<StripRoom *> pinnedStrips() const;
    // How far above the widget's bottom edge a cover whose top edge lies at `coverTop` in its parent reaches
    // (0: it does not reach the widget).
    int reachAbove(const QWidget *widget, int coverTop) const;
    bool isInsideAnotherArea(const QWidget *widget) const;

    QWidget *m_cover;
    bool m_watching = false;
    QList<QPointer<QAbstractScrollArea>> m_covered;
    QTimer m_nextPass;
};

} // namespace Kestrova
