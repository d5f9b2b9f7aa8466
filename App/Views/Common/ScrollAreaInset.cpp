#include "ScrollAreaInset.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace Kestrova {

namespace {

// QAbstractScrollArea leaves its viewport margins to its subclasses; this one lends them to the inset, which
// keeps the area's own margins under its room.
struct ViewportMargins : QAbstractScrollArea
{
    static QMargins of(const QAbstractScrollArea *area)
    {
        const auto getter = &ViewportMargins::viewportMargins;
        return (area->*getter)();
    }

    static void set(QAbstractScrollArea *area, const QMargins &margins)
    {
        const auto setter
            = static_cast<void (QAbstractScrollArea::*)(const QMargins &)>(&ViewportMargins::setViewportMargins);
        (area->*setter)(margins);
    }
};

// The pixels one step of the vertical scroll bar scrolls: one where the area scrolls by pixels, about a
// row's height where it scrolls by rows or lines.
int pixelsPerStep(const QAbstractScrollArea *area)
{
    const int pageStep = area->verticalScrollBar()->pageStep();
    return pageStep > 0 ? std::max(1, area->viewport()->height() / pageStep) : 1;
}

} // namespace

ScrollAreaInset::ScrollAreaInset(QAbstractScrollArea *area)
    : QObject(area)
    , m_area(area)
    , m_viewport(area->viewport())
    , m_barEnd(new QWidget)
    , m_horizontalBar(area->horizontalScrollBar()->parentWidget())
{
    m_barEnd->setObjectName(QStringLiteral("scrollAreaInset"));
    m_barEnd->hide();
    area->addScrollBarWidget(m_barEnd, Qt::AlignBottom);
    // The margins are looked at as soon as the viewport is resized: a view that sets its margins as it lays
    // itself out (a tree, a table) then finds them kept when it reads the viewport's size. Those it sets
    // while it is being shown reach the viewport without a resize event: the margins are looked at again once
    // the event that showed or resized the viewport is over.
    m_marginCheck.setSingleShot(true);
    m_marginCheck.setInterval(0);
    connect(&m_marginCheck, &QTimer::timeout, this, &ScrollAreaInset::keepRoomUnderOwnMargins);
    m_viewport->installEventFilter(this);
    if (m_horizontalBar != area)
        m_horizontalBar->installEventFilter(this);
    const QScrollBar *vertical = area->verticalScrollBar();
    connect(vertical, &QScrollBar::valueChanged, this, &ScrollAreaInset::giveUpUnusedRoom);
    connect(vertical, &QScrollBar::rangeChanged, this, &ScrollAreaInset::giveUpUnusedRoom);
}

ScrollAreaInset *ScrollAreaInset::of(QAbstractScrollArea *area)
{
    if (ScrollAreaInset *inset = find(area))
        return inset;
    return new ScrollAreaInset(area);
}

ScrollAreaInset *ScrollAreaInset::find(const QAbstractScrollArea *area)
{
    return area->findChild<ScrollAreaInset *>(QString(), Qt::FindDirectChildrenOnly);
}

void ScrollAreaInset::setHeight(const QObject *cover, int height)
{
    if (!m_area)
        return;
    const int highest = m_heights.set(cover, height);
    if (highest >= m_room)
        setRoom(highest);
    else
        giveUpUnusedRoom();
}

void ScrollAreaInset::giveUpUnusedRoom()
{
    const int height = m_heights.highest();
    if (!m_area || m_room <= height)
        return;
    // Content moves when the scroll position lies beyond the new end; from the start it cannot. A bar tells of
    // a new range before it brings its position within it (the content got shorter): a position beyond the
    // end is at the end, where the area shows all its room and no more.
    const QScrollBar *bar = m_area->verticalScrollBar();
    const int position = std::min(bar->value(), bar->maximum());
    const int toEnd = (bar->maximum() - position) * pixelsPerStep(m_area);
    const int shown = position <= bar->minimum() ? 0 : m_room - toEnd;
    setRoom(std::max(height, shown));
}

void ScrollAreaInset::setRoom(int room)
{
    if (room == m_room)
        return;
    // Without room, every margin the area has is its own.
    if (m_room == 0)
        m_ownMargins = ViewportMargins::of(m_area);
    m_room = room;
    m_barEnd->setFixedHeight(room);
    m_barEnd->setVisible(room > 0);
    ViewportMargins::set(m_area, m_ownMargins + QMargins(0, 0, 0, room));
    liftHorizontalBar();
}

void ScrollAreaInset::keepRoomUnderOwnMargins()
{
    if (!m_area)
        return;
    const QMargins current = ViewportMargins::of(m_area);
    if (m_room == 0 || current == m_ownMargins + QMargins(0, 0, 0, m_room))
        return;
    m_ownMargins = current;
    ViewportMargins::set(m_area, m_ownMargins + QMargins(0, 0, 0, m_room));
}

void ScrollAreaInset::liftHorizontalBar()
{
    if (m_horizontalBar == m_area || m_horizontalBar->isHidden())
        return;
    // Where the area puts the bar: at the bottom of its contents, or of the whole area when the style draws
    // the frame around the contents only.
    QStyleOption option;
    option.initFrom(m_area);
    const bool frameAroundContents = m_area->frameShape() != QFrame::NoFrame
        && m_area->style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, &option, m_area);
    const QRect controls = frameAroundContents ? m_area->rect() : m_area->contentsRect();
    const int top = controls.bottom() + 1 - m_horizontalBar->height() - m_room;
    if (m_horizontalBar->y() != top)
        m_horizontalBar->move(m_horizontalBar->x(), top);
}

bool ScrollAreaInset::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (!m_area)
        return QObject::eventFilter(watched, event);
    if (type == QEvent::Destroy) {
        // The area destroys the widgets watched only as it is destroyed itself (no view here replaces its
        // viewport), once it is no scroll area any more.
        m_area = nullptr;
        m_marginCheck.stop();
    } else if (watched == m_viewport && (type == QEvent::Resize || type == QEvent::Show) && m_room > 0) {
        keepRoomUnderOwnMargins();
        m_marginCheck.start();
    } else if (watched == m_horizontalBar && (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show)) {
        liftHorizontalBar();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace Kestrova
