/*
 * Checks LruCache, which holds values under keys and is bounded by a maximum count and a maximum
 * total cost set in its constructor. insert takes a key, a value and a cost. object returns an
 * optional and counts as a use, so reading an entry spares it from the next eviction. Old entries
 * are dropped until both limits hold.
 */
#include <KestrovaCore/LruCache.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using KestrovaCore::LruCache;

TEST(LruCache, CountLimitDropsTheLeastRecentlyUsedEntry)
{
    LruCache<std::string, int> cache(2, 1000);
    cache.insert("a", 1, 1);
    cache.insert("b", 2, 1);
    ASSERT_EQ(cache.object("a"), 1); // "b" is now the oldest
    // The count limit of 2 is reached, so "b", now the least recently used, is dropped.
    cache.insert("c", 3, 1);
    EXPECT_TRUE(cache.contains("a"));
    EXPECT_FALSE(cache.contains("b"));
    EXPECT_TRUE(cache.contains("c"));
    EXPECT_EQ(cache.count(), 2);
}

TEST(LruCache, CostLimitDropsOldEntriesUntilTheTotalFits)
{
    LruCache<std::string, int> cache(10, 100);
    cache.insert("a", 1, 40);
    cache.insert("b", 2, 40);
    // 40 + 40 + 50 = 130 is over 100, so "a" goes, leaving 90.
    cache.insert("c", 3, 50);
    EXPECT_FALSE(cache.contains("a"));
    EXPECT_TRUE(cache.contains("b"));
    EXPECT_EQ(cache.totalCost(), 90);

    // An entry costing more than the whole limit is refused outright, since no eviction could make
    // room for it.
    cache.insert("huge", 4, 101);
    EXPECT_FALSE(cache.contains("huge")) << "an entry above the cost limit is not kept";
    EXPECT_EQ(cache.totalCost(), 90) << "and it does not evict the others";
}

TEST(LruCache, ReplacingAnEntryReplacesItsCost)
{
    LruCache<std::string, int> cache(10, 100);
    cache.insert("a", 1, 60);
    // Reinserting a key replaces its cost, so the total is 30 rather than 90.
    cache.insert("a", 2, 30);
    EXPECT_EQ(cache.object("a"), 2);
    EXPECT_EQ(cache.totalCost(), 30);
    EXPECT_EQ(cache.count(), 1);
    cache.remove("a");
    EXPECT_EQ(cache.totalCost(), 0);
    EXPECT_FALSE(cache.object("a").has_value());
}

// Four threads insert and read overlapping keys with costs from 0 to 19. Which entries survive
// depends on the interleaving, so only the limits are checked.
TEST(LruCache, ConcurrentUseKeepsTheLimits)
{
    LruCache<int, int> cache(50, 500);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&cache, t] {
            for (int i = 0; i < 5000; ++i) {
                cache.insert((i * 7 + t) % 200, i, i % 20);
                (void)cache.object(i % 200);
            }
        });
    for (auto &thread : threads)
        thread.join();
    EXPECT_LE(cache.count(), 50);
    EXPECT_LE(cache.totalCost(), 500);
}
