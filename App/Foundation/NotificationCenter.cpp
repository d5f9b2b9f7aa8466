/*
 * Relays named notifications to listeners on the centre's thread: post() delivers at once on that
 * thread and otherwise queues the delivery there, and deliver() emits the general signal plus the
 * dedicated one for the catalog name.
 */
#include "NotificationCenter.h"

#include <QCoreApplication>
#include <QThread>

namespace Kestrova {

NotificationCenter::NotificationCenter(QObject *parent)
    : QObject(parent)
{
}

NotificationCenter &NotificationCenter::shared()
{
    // Made once and never deleted; moved to the application's thread so queued deliveries run
    // there.
    static NotificationCenter *instance = [] {
        auto *center = new NotificationCenter;
        if (auto *app = QCoreApplication::instance())
            center->moveToThread(app->thread());
        return center;
    }();
    return *instance;
}

void NotificationCenter::post(const QString &name)
{
    if (QThread::currentThread() == thread()) {
        deliver(name);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, name] { deliver(name); }, Qt::QueuedConnection);
}

void NotificationCenter::deliver(const QString &name)
{
    emit posted(name);
    if (name == catalogDatabaseDidUpdateName)
        emit catalogDatabaseDidUpdate();
}

} // namespace Kestrova
