#pragma once

#include "KestrovaAPI/LimiterClock.h"

#include <functional>
#include <mutex>
#include <vector>

namespace KestrovaTest {

// A limiter clock on virtual time for single-threaded tests: sleepFor() records
// the requested duration and moves the time forward by it at once. `onSleep`, when
// set, runs at the start of each sleep (to move time or trigger a stop there).
class ManualLimiterClock : public KestrovaAPI::LimiterClock
{
public:
    TimePoint now() override
    {
        std::lock_guard lock(m_mutex);
        ++m_nowCalls;
        return m_now;
    }

    bool sleepFor(Duration duration, std::stop_token stop) override
    {
        if (onSleep)
            onSleep();
        std::lock_guard lock(m_mutex);
        m_sleeps.push_back(duration);
        if (stop.stop_requested())
            return false;
        m_now += duration;
        return true;
    }

    void advance(Duration by)
    {
        std::lock_guard lock(m_mutex);
        m_now += by;
    }

    std::vector<Duration> sleeps() const
    {
        std::lock_guard lock(m_mutex);
        return m_sleeps;
    }
    int nowCalls() const
    {
        std::lock_guard lock(m_mutex);
        return m_nowCalls;
    }
    TimePoint current() const
    {
        std::lock_guard lock(m_mutex);
        return m_now;
    }

    std::function<void()> onSleep;

private:
    mutable std::mutex m_mutex;
    TimePoint m_now { std::chrono::hours(1000) };
    std::vector<Duration> m_sleeps;
    int m_nowCalls = 0;
};

} // namespace KestrovaTest
