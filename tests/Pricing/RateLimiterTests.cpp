#include "ManualLimiterClock.h"

#include "KestrovaAPI/RateLimiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace KestrovaAPI;
using namespace std::chrono_literals;
using KestrovaTest::ManualLimiterClock;

namespace {

std::shared_ptr<ManualLimiterClock> manualClock()
{
    return std::make_shared<ManualLimiterClock>();
}

} // namespace

TEST(RateLimiter, FourPerMinuteLetsFourThroughThenWaitsForTheOldestToLeave)
{
    auto clock = manualClock();
    RateLimiter limiter(4, 60s, clock);
    const auto start = clock->current();

    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(limiter.waitForSlot());
    EXPECT_TRUE(clock->sleeps().empty());

    clock->advance(10s);
    ASSERT_TRUE(limiter.waitForSlot());
    ASSERT_EQ(clock->sleeps().size(), 1u);
    EXPECT_EQ(clock->sleeps()[0], 50s);
    EXPECT_EQ(clock->current(), start + 60s);

    // The fifth request is recorded at its time after the sleep (60 s), so with the
    // other three first entries gone at 60 s, three more pass before the next wait.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(limiter.waitForSlot());
    EXPECT_EQ(clock->sleeps().size(), 1u);
    ASSERT_TRUE(limiter.waitForSlot());
    ASSERT_EQ(clock->sleeps().size(), 2u);
    EXPECT_EQ(clock->sleeps()[1], 60s);
}

TEST(RateLimiter, EntryExactlyOneIntervalOldHasLeftTheWindow)
{
    auto clock = manualClock();
    RateLimiter limiter(1, 1.5s, clock);
    ASSERT_TRUE(limiter.waitForSlot());
    clock->advance(1500ms);
    ASSERT_TRUE(limiter.waitForSlot());
    EXPECT_TRUE(clock->sleeps().empty());
}

TEST(RateLimiter, WaitsExactlyUntilTheOldestEntryLeaves)
{
    auto clock = manualClock();
    RateLimiter limiter(1, 1.5s, clock);
    ASSERT_TRUE(limiter.waitForSlot());
    clock->advance(200ms);
    ASSERT_TRUE(limiter.waitForSlot());
    ASSERT_EQ(clock->sleeps().size(), 1u);
    EXPECT_EQ(clock->sleeps()[0], 1300ms);
}

TEST(RateLimiter, IdleLongerThanTheIntervalPassesAtOnce)
{
    auto clock = manualClock();
    RateLimiter limiter(3, 1s, clock);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(limiter.waitForSlot());
    clock->advance(5s);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(limiter.waitForSlot());
    EXPECT_TRUE(clock->sleeps().empty());
}

TEST(RateLimiter, ZeroMaximumCountsAsOne)
{
    auto clock = manualClock();
    RateLimiter limiter(0, 1s, clock);
    EXPECT_EQ(limiter.maxRequests(), 1);
    ASSERT_TRUE(limiter.waitForSlot());
    ASSERT_TRUE(limiter.waitForSlot());
    EXPECT_EQ(clock->sleeps().size(), 1u);
}

TEST(RateLimiter, CancelledWaitReturnsFalseAndRecordsNothing)
{
    auto clock = manualClock();
    RateLimiter limiter(1, 60s, clock);
    const auto start = clock->current();
    ASSERT_TRUE(limiter.waitForSlot());

    std::stop_source stop;
    clock->onSleep = [&] {
        clock->advance(10s); // cancelled ten seconds into the sleep
        stop.request_stop();
    };
    EXPECT_FALSE(limiter.waitForSlot(stop.get_token()));
    clock->onSleep = nullptr;

    // Had the cancelled call been recorded (at 10 s), this one would have to wait.
    clock->advance(start + 60s - clock->current());
    ASSERT_TRUE(limiter.waitForSlot());
    EXPECT_EQ(clock->sleeps().size(), 1u);
}

TEST(RateLimiter, StoppedTokenTakesNoSlot)
{
    auto clock = manualClock();
    RateLimiter limiter(1, 60s, clock);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(limiter.waitForSlot(stop.get_token()));
    EXPECT_TRUE(limiter.waitForSlot());
    EXPECT_TRUE(clock->sleeps().empty());
}

TEST(RateLimiterSteadyClock, StopEndsASleepAtOnce)
{
    RateLimiter limiter(1, 3600s);
    ASSERT_TRUE(limiter.waitForSlot());
    std::stop_source stop;
    bool result = true;
    const auto started = std::chrono::steady_clock::now();
    std::thread waiter([&] { result = limiter.waitForSlot(stop.get_token()); });
    std::this_thread::sleep_for(100ms);
    stop.request_stop();
    waiter.join();
    EXPECT_FALSE(result);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 60s);
}

// Callers that all find the window full must not all pass when its oldest entry
// leaves: each slot is at least one interval after the one before.
TEST(RateLimiterSteadyClock, ConcurrentCallersNeverExceedTheLimit)
{
    constexpr auto interval = 400ms;
    RateLimiter limiter(1, interval);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(limiter.waitForSlot());

    std::vector<std::chrono::steady_clock::time_point> returned(2);
    std::vector<std::thread> callers;
    for (auto &at : returned) {
        callers.emplace_back([&limiter, &at] {
            limiter.waitForSlot();
            at = std::chrono::steady_clock::now();
        });
    }
    for (auto &t : callers)
        t.join();
    // The third slot cannot be taken before two intervals have passed.
    EXPECT_GE(*std::max_element(returned.begin(), returned.end()) - started, 2 * interval);
}
