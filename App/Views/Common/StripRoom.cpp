#include "StripRoom.h"

#include <QLayout>
#include <QWidget>

#include <algorithm>

namespace Kestrova {

StripRoom::StripRoom(QWidget *strip)
    : QObject(strip)
    , m_strip(strip)
{
}

StripRoom *StripRoom::pin(QWidget *strip)
{
    if (auto *room = strip->findChild<StripRoom *>(QString(), Qt::FindDirectChildrenOnly))
        return room;
    return new StripRoom(strip);
}

void StripRoom::setHeight(const QObject *cover, int height)
{
    const int room = m_heights.set(cover, height);
    if (room == m_room)
        return;
    // Without room, every margin the strip has is its own.
    if (m_room == 0)
        m_ownMargins = m_strip->contentsMargins();
    m_room = room;
    m_strip->setContentsMargins(m_ownMargins + QMargins(0, 0, 0, room));
    // The view lays itself out at once, so that what lies above the strip is where it ends up when looked at
    // right after (a scroll area there then needs no room of its own).
    if (QWidget *view = m_strip->parentWidget(); view && view->layout())
        view->layout()->activate();
}

QRect StripRoom::placeWith(int room) const
{
    const QRect now = m_strip->geometry();
    const int height = now.height() - m_room + room;
    return QRect(now.left(), now.bottom() + 1 - height, now.width(), height);
}

} // namespace Kestrova
