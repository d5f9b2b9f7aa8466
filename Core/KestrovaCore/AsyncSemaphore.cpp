#include <KestrovaCore/AsyncSemaphore.h>

#include <algorithm>
#include <utility>

namespace KestrovaCore {

AsyncSemaphore::AsyncSemaphore(std::int64_t limit)
    : m_limit(std::max<std::int64_t>(limit, 0))
    , m_count(m_limit)
{
}

void AsyncSemaphore::wait(Continuation resume)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_count == 0) {
            // Queued under the lock, so a signal that runs after the test above
            // always finds it: no wake-up is lost.
            m_waiters.push_back(std::move(resume));
            return;
        }
        --m_count;
    }
    resume();
}

void AsyncSemaphore::signal()
{
    Continuation next;
    {
        std::lock_guard lock(m_mutex);
        if (m_waiters.empty()) {
            m_count = std::min(m_count + 1, m_limit);
            return;
        }
        next = std::move(m_waiters.front());
        m_waiters.pop_front();
    }
    // The permit passes to `next` directly; the count stays as it is.
    next();
}

std::int64_t AsyncSemaphore::count() const
{
    std::lock_guard lock(m_mutex);
    return m_count;
}

std::int64_t AsyncSemaphore::waiting() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<std::int64_t>(m_waiters.size());
}

} // namespace KestrovaCore
