#include "TickingClock.h"

#include <QMetaMethod>
#include <QTimer>

namespace Kestrova {

TickingClock::TickingClock(Clock clock, QObject *parent)
    : QObject(parent)
    , m_clock(std::move(clock))
    , m_timer(new QTimer(this))
{
    m_now = read();
    m_timer->setInterval(tickIntervalMs);
    m_timer->setTimerType(Qt::CoarseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Nobody left to tell: the timer rests until the next connection.
        if (!isSignalConnected(QMetaMethod::fromSignal(&TickingClock::ticked))) {
            m_timer->stop();
            return;
        }
        tick();
    });
}

QDateTime TickingClock::read() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

void TickingClock::tick()
{
    m_now = read();
    emit ticked();
}

void TickingClock::connectNotify(const QMetaMethod &signal)
{
    if (signal == QMetaMethod::fromSignal(&TickingClock::ticked) && !m_timer->isActive()) {
        // A text connected after a rest starts from the current moment.
        m_now = read();
        m_timer->start();
    }
}

} // namespace Kestrova
