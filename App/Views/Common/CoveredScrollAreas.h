#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QAbstractScrollArea;
class QWidget;

namespace Kestrova {

// Keeps every row of the scroll areas under a widget that lies over the bottom of its parent (a cover) within
// reach: while the cover shows, each scroll area below the parent, in its window, whose bottom edge the cover
// hides gets room for that height (ScrollAreaInset), so that its last row and its scroll bars scroll fully
// above the cover's top. A scroll area inside another one gets no room of its own: scrolling the outer one
// brings it up. When the cover goes, so does the room (an area scrolled into it gives it up as it is scrolled
// away from its end, so that nothing moves under the pointer).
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();
    void update();
    void release();
    bool isInsideAnotherArea(const QAbstractScrollArea *area) const;

    QWidget *m_cover;
    bool m_watching = false;
    QList<QPointer<QAbstractScrollArea>> m_covered;
    QTimer m_nextPass;
};

} // namespace Kestrova
