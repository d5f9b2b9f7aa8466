#pragma once

// A value or an error: the one result type of the project (GCC 12 has no std::expected).
//
//   Expected<Catalog, OpenError> open(...);
//   auto r = open(path);
//   if (!r) return unexpected(r.error());   // or, where E is not convertible to T: return r.error();
//   use(*r);
//
// An error converts implicitly to an Expected whose value type it cannot be mistaken for, so a
// function returning Expected<T, E> may `return someError;`. Ignoring a returned Expected is a
// warning: a failure is handled or passed on, never dropped by accident.

#include <cassert>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace KestrovaCore {

template <typename E> struct Unexpected
{
    E error;
};

template <typename E> Unexpected<std::decay_t<E>> unexpected(E &&error)
{
    return Unexpected<std::decay_t<E>> { std::forward<E>(error) };
}

template <typename T, typename E> class [[nodiscard]] Expected
{
    // The plain error constructor would be ambiguous with the value constructor when one type
    // converts to the other: such an Expected takes its error through unexpected() only. (Dependent on G,
    // so that it is checked only where the constructor is used, when T is complete.)
    template <typename G>
    static constexpr bool kErrorConverts
        = std::is_same_v<G, E> && !std::is_convertible_v<const G &, T> && !std::is_convertible_v<const T &, G>;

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
    template <typename G = E, std::enable_if_t<kErrorConverts<G>, int> = 0>
    Expected(const G &error)
        : m_data(std::in_place_index<1>, error)
    {
    }
    template <typename G = E, std::enable_if_t<kErrorConverts<G>, int> = 0>
    Expected(G &&error)
        : m_data(std::in_place_index<1>, std::move(error))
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
    // By value, so that `for (auto &x : *query())` does not dangle.
    T value() &&
    {
        assert(has_value());
        return std::get<0>(std::move(m_data));
    }
    T &operator*() & { return value(); }
    const T &operator*() const & { return value(); }
    T operator*() && { return std::move(*this).value(); }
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

template <typename E> class [[nodiscard]] Expected<void, E>
{
public:
    Expected() = default;
    template <typename G>
    Expected(Unexpected<G> error)
        : m_error(std::move(error.error))
    {
    }
    Expected(const E &error)
        : m_error(error)
    {
    }
    Expected(E &&error)
        : m_error(std::move(error))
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
