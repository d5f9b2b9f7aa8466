/*
 * Tells the scroll areas and pinned strips under a cover's parent how much the cover hides of
 * each, by setting a height for this cover on their ScrollAreaInset and StripRoom. While the cover
 * shows, an application-wide event filter watches its window. Changes to the cover update at once,
 * and shows, hides, moves and resizes of other widgets in that window are gathered into one update
 * on a zero-interval timer. Hiding the cover releases: the filter goes, and every height this
 * cover set drops to 0. m_covered remembers the areas given room so that they can be reset.
 */
#include "CoveredScrollAreas.h"

#include "ScrollAreaInset.h"
#include "StripRoom.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace Kestrova {

namespace {

// These are the event types that can change where a widget sits or whether it shows.
bool changesPlaces(QEvent::Type type)
{
    return type == QEvent::Show || type == QEvent::Hide || type == QEvent::Move || type == QEvent::Resize;
}

} // namespace

CoveredScrollAreas::CoveredScrollAreas(QWidget *cover)
    : QObject(cover)
    , m_cover(cover)
{
    // All measures are taken in the parent's coordinates, so a parent is required. Being the
    // cover's child, this object is deleted with it.
    Q_ASSERT(cover->parentWidget());
    m_nextPass.setSingleShot(true);
    m_nextPass.setInterval(0);
    connect(&m_nextPass, &QTimer::timeout, this, &CoveredScrollAreas::update);
    cover->installEventFilter(this);
    // An already visible cover sends no Show event, so following starts here.
    if (cover->isVisible())
        follow();
}

CoveredScrollAreas::~CoveredScrollAreas()
{
    // The application-wide filter is removed only when follow installed it.
    if (m_watching)
        QCoreApplication::instance()->removeEventFilter(this);
}

void CoveredScrollAreas::follow()
{
    // Any widget of the window may move while the cover shows: the application's events tell of each.
    if (!m_watching) {
        QCoreApplication::instance()->installEventFilter(this);
        m_watching = true;
    }
    update();
}

void CoveredScrollAreas::release()
{
    if (m_watching) {
        QCoreApplication::instance()->removeEventFilter(this);
        m_watching = false;
    }
    m_nextPass.stop();
    // Heights are reset through find, so no inset is created just to clear it. Areas already
    // destroyed read null through QPointer and are skipped.
    for (StripRoom *strip : pinnedStrips())
        strip->setHeight(m_cover, 0);
    for (const QPointer<QAbstractScrollArea> &area : std::exchange(m_covered, {}))
        if (ScrollAreaInset *inset = area ? ScrollAreaInset::find(area) : nullptr)
            inset->setHeight(m_cover, 0);
}

void CoveredScrollAreas::update()
{
    m_nextPass.stop();
    if (!m_watching)
        return;
    QWidget *parent = m_cover->parentWidget();
    // The cover's top in its parent's coordinates, the same space reachAbove maps into.
    const int coverTop = m_cover->y();
    // The strips first: a view above one ends higher once it has room. A strip not shown keeps its room until
    // it shows again.
    for (StripRoom *strip : pinnedStrips())
        if (strip->strip()->isVisible())
            strip->setHeight(m_cover, reachAbove(strip->strip(), coverTop));
    QList<QPointer<QAbstractScrollArea>> covered;
    for (QAbstractScrollArea *area : parent->findChildren<QAbstractScrollArea *>()) {
        // Areas in another window or inside the cover are skipped. So are those nested in another
        // scroll area, which move with the outer one.
        if (area->window() != parent->window() || m_cover->isAncestorOf(area) || isInsideAnotherArea(area))
            continue;
        if (!area->isVisible()) {
            // A page or tab not shown keeps its room until it shows again.
            if (m_covered.contains(area))
                covered.append(area);
            continue;
        }
        // An area whose bottom is at 500 under a cover topped at 460 loses 40; an area only 30
        // tall loses at most 30.
        const int height = std::min(reachAbove(area, coverTop), area->height());
        // An inset is created only when something is hidden; a zero height just updates an
        // existing one.
        if (ScrollAreaInset *inset = height > 0 ? ScrollAreaInset::of(area) : ScrollAreaInset::find(area))
            inset->setHeight(m_cover, height);
        if (height > 0)
            covered.append(area);
    }
    // Replacing the list drops the areas the cover no longer reaches.
    m_covered = covered;
}

// Collects the old and new place of each visible strip whose room would change if the cover took
// the `cover` rectangle, mapped into the parent. An empty rectangle means the cover hides nothing.
QRegion CoveredScrollAreas::stripsMovedBy(const QRect &cover) const
{
    QWidget *parent = m_cover->parentWidget();
    QRegion moved;
    for (const StripRoom *strip : pinnedStrips()) {
        const QWidget *widget = strip->strip();
        if (!widget->isVisible())
            continue;
        const int room = strip->roomWith(m_cover, cover.isEmpty() ? 0 : reachAbove(widget, cover.top()));
        if (room == strip->room())
            continue;
        for (const QRect &place : { strip->placeWith(strip->room()), strip->placeWith(room) })
            moved += QRect(widget->parentWidget()->mapTo(parent, place.topLeft()), place.size());
    }
    return moved;
}

QList<StripRoom *> CoveredScrollAreas::pinnedStrips() const
{
    QWidget *parent = m_cover->parentWidget();
    QList<StripRoom *> strips;
    for (StripRoom *strip : parent->findChildren<StripRoom *>()) {
        const QWidget *widget = strip->strip();
        if (widget->window() == parent->window() && !m_cover->isAncestorOf(widget) && !isInsideAnotherArea(widget))
            strips.append(strip);
    }
    return strips;
}

// A widget ending at 300 under a cover topped at 280 gives 20; one ending above the cover gives 0.
int CoveredScrollAreas::reachAbove(const QWidget *widget, int coverTop) const
{
    const int bottom = widget->mapTo(m_cover->parentWidget(), QPoint(0, widget->height())).y();
    return std::max(0, bottom - coverTop);
}

bool CoveredScrollAreas::isInsideAnotherArea(const QWidget *widget) const
{
    // The walk stops at the cover's parent, so only scroll areas between it and the widget count.
    for (const QWidget *above = widget->parentWidget(); above && above != m_cover->parentWidget();
         above = above->parentWidget())
        if (qobject_cast<const QAbstractScrollArea *>(above))
            return true;
    return false;
}

bool CoveredScrollAreas::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == m_cover) {
        if (type == QEvent::Show)
            follow();
        else if (type == QEvent::Hide)
            release();
        else if (changesPlaces(type))
            update();
    } else if (m_watching && changesPlaces(type) && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == m_cover->window() && !m_nextPass.isActive()) {
        m_nextPass.start();
    }
    // The base filter is returned, so no event is swallowed.
    return QObject::eventFilter(watched, event);
}

} // namespace Kestrova
