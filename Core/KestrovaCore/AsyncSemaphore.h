#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace KestrovaCore {

// A counting semaphore whose waiters are continuations, not blocked threads: a
// caller that finds no free permit hands over what it wants to run next and
// returns; a later signal() hands its permit straight to the oldest waiter and
// runs that continuation. So a queued download holds no thread.
//
// Invariants: 0 <= count() <= limit(); no waiter is queued while count() > 0.
// Waiters are served strictly first in, first out. Every wait() whose
// continuation has run is matched by exactly one signal() from the permit's
// holder; a signal() without a wait is absorbed at the limit.
//
// Thread-safe. The internal mutex guards only the counter and the queue; a
// continuation always runs outside it: in wait() on the caller's thread when a
// permit is free, otherwise in signal() on the signalling thread. Continuations
// should therefore be short (typically: post the real work to a pool).
class AsyncSemaphore
{
public:
    using Continuation = std::function<void()>;

    explicit AsyncSemaphore(std::int64_t limit);
    AsyncSemaphore(const AsyncSemaphore &) = delete;
    AsyncSemaphore &operator=(const AsyncSemaphore &) = delete;

    // Runs `resume` once the caller holds a permit. Cancelling the caller has no
    // effect here: a queued continuation still runs in its turn, and its holder
    // must then give the permit back.
    void wait(Continuation resume);
    // Gives one permit back: to the oldest waiter when there is one (count()
    // unchanged), otherwise to the pool of free permits, never above limit().
    void signal();

    std::int64_t limit() const { return m_limit; }
    // Diagnostics only ("available" and "waiting" in log lines).
    std::int64_t count() const;
    std::int64_t waiting() const;

private:
    const std::int64_t m_limit;
    mutable std::mutex m_mutex;
    std::int64_t m_count;
    std::deque<Continuation> m_waiters;
};

} // namespace KestrovaCore
