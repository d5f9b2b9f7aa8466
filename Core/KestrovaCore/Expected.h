#pragma once

// A value or an error, for the Qt-free modules (GCC 12 has no std::expected).
//
//   Expected<Catalog, OpenError> open(...);
//   auto r = open(path);
//   if (!r) return unexpected(r.error());
//   use(*r);

#include <cassert>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace KestrovaCore {

template <typename E>
struct Unexpected
{
    E error;
};

template <typename E>
Unexpected<std::decay_t<E>> unexpected(E &&error)
{
    return Unexpected<std::decay_t<E>>{std::forward<E>(error)};
}

template <typename T, typename E>
class Expected
{
public:
    Expected(const T &value)
        : m_data(std::in_place_index<0>, value)
    {
    }
    Expected(T &&value)
        : m_data(std::in_place_index<0>, std::move(value))
    {
    }
    template <typename G>
    Expected(Unexpected<G> error)
        : m_data(std::in_place_index<1>, std::move(error.error))
    {
    }

    bool has_value() const { return m_data.index() == 0; }
    explicit operator bool() const { return has_value(); }

    T &value() &
    {
        assert(has_value());
        return std::get<0>(m_data);
    }
    const T &value() const &
    {
        assert(has_value());
        return std::get<0>(m_data);
    }
    T &&value() &&
    {
        assert(has_value());
        return std::get<0>(std::move(m_data));
    }
    T &operator*() & { return value(); }
    const T &operator*() const & { return value(); }
    T &&operator*() && { return std::move(*this).value(); }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }

    const E &error() const
    {
        assert(!has_value());
        return std::get<1>(m_data);
    }

private:
    std::variant<T, E> m_data;
};

template <typename E>
class Expected<void, E>
{
public:
    Expected() = default;
    template <typename G>
    Expected(Unexpected<G> error)
        : m_error(std::move(error.error))
    {
    }

    bool has_value() const { return !m_error.has_value(); }
    explicit operator bool() const { return has_value(); }
    const E &error() const
    {
        assert(m_error.has_value());
        return *m_error;
    }

private:
    std::optional<E> m_error;
};

} // namespace KestrovaCore
