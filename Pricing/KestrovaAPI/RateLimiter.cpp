/*
 * A sliding-window rate limiter. The time of each granted request is kept in a deque, oldest
 * first. Before each decision, entries at least one interval old are dropped, and a slot is
 * granted while fewer than maxRequests remain. Otherwise the caller works out how long until the
 * oldest entry leaves, sleeps with the lock released, and tries again.
 */
#include "KestrovaAPI/RateLimiter.h"

#include <algorithm>

namespace KestrovaAPI {

RateLimiter::RateLimiter(
    std::int64_t maxRequests, std::chrono::duration<double> interval, std::shared_ptr<LimiterClock> clock)
    : m_maxRequests(std::max<std::int64_t>(1, maxRequests))
    , m_interval(std::chrono::duration_cast<LimiterClock::Duration>(interval))
    , m_clock(clock ? std::move(clock) : LimiterClock::steady())
{
}

void RateLimiter::dropEntriesLeftBehind(LimiterClock::TimePoint now)
{
    // With ">=", an entry exactly one interval old is dropped: with an interval of 1.5 s, an entry
    // at t=0 has left by now=1.5 s.
    while (!m_timestamps.empty() && now - m_timestamps.front() >= m_interval)
        m_timestamps.pop_front();
}

bool RateLimiter::waitForSlot(std::stop_token stop)
{
    for (;;) {
        if (stop.stop_requested())
            return false;
        LimiterClock::Duration wait {};
        {
            std::lock_guard lock(m_mutex);
            const auto now = m_clock->now();
            dropEntriesLeftBehind(now);
            if (static_cast<std::int64_t>(m_timestamps.size()) < m_maxRequests) {
                m_timestamps.push_back(now);
                return true;
            }
            // The window is full: room comes when its oldest entry leaves it.
            wait = m_timestamps.front() + m_interval - now;
        }
        // Another caller may take the freed slot during the sleep, so the loop tests the window
        // again rather than recording at once. A stop during the sleep returns false without
        // recording anything.
        if (!m_clock->sleepFor(wait, stop))
            return false;
    }
}

} // namespace KestrovaAPI
