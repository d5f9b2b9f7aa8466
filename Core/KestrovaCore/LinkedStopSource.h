#pragma once

#include <optional>
#include <stop_token>

namespace KestrovaCore {

// A stop source that is triggered when either of two tokens is, for as long
// as it lives: a caller's own cancellation joined with a service's shutdown.
// Not copyable or movable (it holds stop callbacks); share it by pointer.
class LinkedStopSource
{
public:
    LinkedStopSource(std::stop_token first, std::stop_token second)
    {
        m_first.emplace(std::move(first), Forward { m_source });
        m_second.emplace(std::move(second), Forward { m_source });
    }
    LinkedStopSource(const LinkedStopSource &) = delete;
    LinkedStopSource &operator=(const LinkedStopSource &) = delete;

    std::stop_token token() const { return m_source.get_token(); }

private:
    struct Forward
    {
        std::stop_source source;
        void operator()() { source.request_stop(); }
    };
    std::stop_source m_source;
    std::optional<std::stop_callback<Forward>> m_first;
    std::optional<std::stop_callback<Forward>> m_second;
};

} // namespace KestrovaCore
