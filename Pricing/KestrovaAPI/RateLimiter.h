#pragma once

#include "KestrovaAPI/LimiterClock.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <stop_token>

namespace KestrovaAPI {

// Keeps a client within "at most maxRequests requests in any window of `interval`":
// waitForSlot() returns when one more request may be sent and records it.
//
// Time is measured on the steady clock (or the clock given), so changes of the
// wall clock neither shorten nor lengthen a wait. Entries exactly `interval` old
// have left the window. A caller that finds the window full sleeps until its
// oldest entry leaves, then tests the window again, so concurrent callers never
// exceed the limit together. The sleep ends early when `stop` is triggered; the
// call then returns false and records nothing (as it does when `stop` was
// triggered before the call).
//
// Thread-safe; the internal lock is never held while sleeping.
class RateLimiter
{
public:
    // maxRequests below 1 counts as 1.
    RateLimiter(std::int64_t maxRequests, std::chrono::duration<double> interval,
        std::shared_ptr<LimiterClock> clock = LimiterClock::steady());

    // True when a slot was taken (and recorded), false when cancelled.
    bool waitForSlot(std::stop_token stop = {});

    std::int64_t maxRequests() const { return m_maxRequests; }
    LimiterClock::Duration interval() const { return m_interval; }

private:
    void dropEntriesLeftBehind(LimiterClock::TimePoint now);

    const std::int64_t m_maxRequests;
    const LimiterClock::Duration m_interval;
    const std::shared_ptr<LimiterClock> m_clock;
    std::mutex m_mutex;
    std::deque<LimiterClock::TimePoint> m_timestamps; // requests let through, oldest first
};

} // namespace KestrovaAPI
