/*
 * Exercises a permit counter whose wait runs its callback at once while a permit is free and
 * otherwise queues it. Its signal hands a permit straight to the oldest queued callback, running
 * it inside signal, or else returns the permit to the free count without passing the starting
 * limit. The cases check this one call at a time, then under eight threads whose callbacks give
 * permits back from further threads.
 */
#include <KestrovaCore/AsyncSemaphore.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using KestrovaCore::AsyncSemaphore;

TEST(AsyncSemaphore, EightWaitsRunAtOnceAndTheNinthWaitsForASignal)
{
    AsyncSemaphore semaphore(8);
    int resumed = 0;
    for (int i = 0; i < 8; ++i)
        semaphore.wait([&] { ++resumed; });
    EXPECT_EQ(resumed, 8);
    EXPECT_EQ(semaphore.count(), 0);

    bool ninth = false;
    semaphore.wait([&] { ninth = true; });
    EXPECT_FALSE(ninth);
    EXPECT_EQ(semaphore.waiting(), 1);

    // The queued callback runs inside signal, so ninth is already true on the next line.
    semaphore.signal();
    EXPECT_TRUE(ninth);
    EXPECT_EQ(semaphore.count(), 0) << "the permit went to the waiter, not to the free count";
    EXPECT_EQ(semaphore.waiting(), 0);
}

TEST(AsyncSemaphore, WaitersResumeInTheOrderTheyStartedWaiting)
{
    AsyncSemaphore semaphore(1);
    semaphore.wait([] {});
    std::vector<char> order;
    for (char name : { 'A', 'B', 'C' })
        semaphore.wait([&order, name] { order.push_back(name); });

    for (int i = 0; i < 3; ++i) {
        semaphore.signal();
        EXPECT_EQ(semaphore.count(), 0);
    }
    EXPECT_EQ(order, (std::vector<char> { 'A', 'B', 'C' }));
    semaphore.signal();
    EXPECT_EQ(semaphore.count(), 1) << "only a signal without waiters raises the count";
}

TEST(AsyncSemaphore, SignalsWithoutWaitsAreAbsorbedAtTheLimit)
{
    AsyncSemaphore semaphore(8);
    semaphore.signal();
    semaphore.signal();
    EXPECT_EQ(semaphore.count(), 8);

    // The wait lowers the count to 7; the first signal brings it back to 8 and the second is
    // absorbed.
    semaphore.wait([] {});
    semaphore.signal();
    semaphore.signal();
    EXPECT_EQ(semaphore.count(), 8);
}

// Many threads competing: never more holders than permits, no lost wake-up,
// every permit back at the end.
TEST(AsyncSemaphore, ConcurrentHoldersNeverExceedTheLimit)
{
    constexpr int limit = 3;
    constexpr int threads = 8;
    constexpr int perThread = 40;
    AsyncSemaphore semaphore(limit);
    std::atomic<int> active { 0 };
    std::atomic<int> maxActive { 0 };
    std::atomic<int> done { 0 };

    // A holder records itself, then gives the permit back from another thread,
    // as a finished download does.
    std::mutex releaseMutex;
    std::vector<std::thread> releasers;
    auto hold = [&] {
        const int now = ++active;
        int seen = maxActive.load();
        // On failure compare_exchange_weak reloads seen, so the loop stops once maxActive holds
        // now or a larger value stored by another thread.
        while (now > seen && !maxActive.compare_exchange_weak(seen, now)) { }
        // hold runs on a caller thread or inside signal on a releaser thread, so the vector is
        // shared.
        std::lock_guard lock(releaseMutex);
        releasers.emplace_back([&] {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            --active;
            ++done;
            // active drops before signal, because signal may start the next holder at once and its
            // increment must not still count this one.
            semaphore.signal();
        });
    };

    std::vector<std::thread> callers;
    for (int t = 0; t < threads; ++t)
        callers.emplace_back([&] {
            for (int i = 0; i < perThread; ++i)
                semaphore.wait(hold);
        });
    for (auto &caller : callers)
        caller.join();

    // Callers can return while their callbacks sit queued, and those run only as releasers signal,
    // so all 320 holds (8 threads times 40) are awaited here, for up to 30 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (done.load() < threads * perThread && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    {
        std::lock_guard lock(releaseMutex);
        for (auto &releaser : releasers)
            releaser.join();
    }
    EXPECT_EQ(done.load(), threads * perThread);
    EXPECT_LE(maxActive.load(), limit);
    EXPECT_EQ(semaphore.count(), limit);
    EXPECT_EQ(semaphore.waiting(), 0);
}
