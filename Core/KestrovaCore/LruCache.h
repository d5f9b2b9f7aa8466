#pragma once

#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

namespace KestrovaCore {

// An in-memory cache with a count limit and a total-cost limit, least recently
// used entries dropped first. Each entry carries a cost fixed at insertion; the
// cache keeps itself within both limits after every insertion, so a lookup may
// miss at any time. An entry whose own cost exceeds the cost limit is not kept.
//
// Thread-safe: one mutex, held only for the lookup or change itself. Values are
// copied out under it, so V should be cheap to copy (QImage is shared).
template <typename K, typename V, typename Hash = std::hash<K>> class LruCache
{
public:
    LruCache(std::int64_t countLimit, std::int64_t costLimit)
        : m_countLimit(countLimit)
        , m_costLimit(costLimit)
    {
    }
    LruCache(const LruCache &) = delete;
    LruCache &operator=(const LruCache &) = delete;

    // The value for `key`, which becomes the most recently used entry.
    std::optional<V> object(const K &key)
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_index.find(key);
        if (found == m_index.end())
            return std::nullopt;
        m_order.splice(m_order.begin(), m_order, found->second);
        return found->second->value;
    }

    bool contains(const K &key) const
    {
        std::lock_guard lock(m_mutex);
        return m_index.count(key) != 0;
    }

    // Stores `value` under `key`, replacing an entry with the same key.
    void insert(const K &key, V value, std::int64_t cost)
    {
        std::lock_guard lock(m_mutex);
        eraseLocked(key);
        if (cost < 0)
            cost = 0;
        if (cost > m_costLimit || m_countLimit <= 0)
            return;
        m_order.push_front(Entry { key, std::move(value), cost });
        m_index.emplace(key, m_order.begin());
        m_totalCost += cost;
        while (static_cast<std::int64_t>(m_order.size()) > m_countLimit || m_totalCost > m_costLimit)
            eraseLocked(m_order.back().key);
    }

    void remove(const K &key)
    {
        std::lock_guard lock(m_mutex);
        eraseLocked(key);
    }

    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_index.clear();
        m_order.clear();
        m_totalCost = 0;
    }

    std::int64_t count() const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<std::int64_t>(m_order.size());
    }

    std::int64_t totalCost() const
    {
        std::lock_guard lock(m_mutex);
        return m_totalCost;
    }

    std::int64_t countLimit() const { return m_countLimit; }
    std::int64_t costLimit() const { return m_costLimit; }

private:
    struct Entry
    {
        K key;
        V value;
        std::int64_t cost;
    };

    void eraseLocked(const K &key)
    {
        const auto found = m_index.find(key);
        if (found == m_index.end())
            return;
        m_totalCost -= found->second->cost;
        m_order.erase(found->second);
        m_index.erase(found);
    }

    const std::int64_t m_countLimit;
    const std::int64_t m_costLimit;
    mutable std::mutex m_mutex;
    std::list<Entry> m_order; // most recently used first
    std::unordered_map<K, typename std::list<Entry>::iterator, Hash> m_index;
    std::int64_t m_totalCost = 0;
};

} // namespace KestrovaCore
