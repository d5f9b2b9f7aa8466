#include "KestrovaAPI/LimiterClock.h"

#include <condition_variable>
#include <mutex>

namespace KestrovaAPI {

namespace {

class SteadyLimiterClock final : public LimiterClock
{
public:
    TimePoint now() override { return std::chrono::steady_clock::now(); }

    bool sleepFor(Duration duration, std::stop_token stop) override
    {
        std::mutex mutex;
        std::condition_variable_any wakeUp;
        std::unique_lock lock(mutex);
        // Only a stop request ends the wait early; spurious wake-ups wait again.
        wakeUp.wait_for(lock, stop, duration, [] { return false; });
        return !stop.stop_requested();
    }
};

} // namespace

std::shared_ptr<LimiterClock> LimiterClock::steady()
{
    static const auto clock = std::make_shared<SteadyLimiterClock>();
    return clock;
}

} // namespace KestrovaAPI
