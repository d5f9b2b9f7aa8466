#pragma once

#include <chrono>
#include <memory>
#include <stop_token>

namespace KestrovaAPI {

// The time source and sleeper of RateLimiter: the steady (monotonic) clock in the
// application, a manual clock in tests. Implementations are thread-safe.
class LimiterClock
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;

    virtual ~LimiterClock() = default;

    virtual TimePoint now() = 0;
    // Sleeps for `duration`, or less when `stop` is triggered first. Returns true
    // when it slept the whole time, false when it was cancelled.
    virtual bool sleepFor(Duration duration, std::stop_token stop) = 0;

    // The process-wide steady clock with a cancellable sleep.
    static std::shared_ptr<LimiterClock> steady();
};

} // namespace KestrovaAPI
