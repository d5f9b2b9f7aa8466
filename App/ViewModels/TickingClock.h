#pragma once

#include <QDateTime>
#include <QObject>

#include <functional>

class QTimer;

namespace Kestrova {

// The moment a window's relative time texts are told against ("Trashed 5 min. ago"): one reading of the
// clock, shared by every text that uses it and taken anew at each tick, so that texts shown side by side
// agree and advance together. now() stays the same between ticks.
//
// A timer ticks every tickIntervalMs while anything is connected to ticked(); tests give a clock of their
// own and call tick() after moving it. GUI thread only.
class TickingClock : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    // Relative texts count seconds under a minute.
    static constexpr int tickIntervalMs = 1000;

    // Without a clock, the current time.
    explicit TickingClock(Clock clock = {}, QObject *parent = nullptr);

    QDateTime now() const { return m_now; }
    // Reads the clock again and tells the texts (ticked()).
    void tick();

signals:
    void ticked();

protected:
    void connectNotify(const QMetaMethod &signal) override;

private:
    QDateTime read() const;

    Clock m_clock;
    QDateTime m_now;
    QTimer *m_timer;
};

} // namespace Kestrova
