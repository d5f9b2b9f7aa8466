#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace KestrovaTest {

// Holds loopback server handlers until the test releases them (or a generous
// limit passes), so that slow answers need no sleeps and server shutdown never
// waits for long.
class LoopbackGate
{
public:
    ~LoopbackGate() { release(); }

    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_cv.notify_all();
    }

    // Returns true when released, false when the limit passed first.
    bool wait(std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, limit, [this] { return m_released; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_released = false;
};

} // namespace KestrovaTest
