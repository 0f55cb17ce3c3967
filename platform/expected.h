/*
 * Carries a function's result or the reason for its failure in one return value. A function
 * returns a plain value, or an `Unexpected` that converts into the error side; the caller tests
 * the result and then reads the side it holds. The general form keeps both sides in one variant,
 * whose index is the only record of success. The `void` form keeps a flag beside an error.
 */
#pragma once

#include <type_traits>
#include <utility>
#include <variant>

namespace tarnwick::platform {

/// The error side of an `Expected`, kept apart so that returning an error is explicit.
template<typename E>
class Unexpected {
public:
    constexpr explicit Unexpected(E error)
        : m_error(std::move(error))
    {}
    constexpr const E &error() const & { return m_error; }
    constexpr E &&error() && { return std::move(m_error); }

private:
    E m_error;
};

// Deduced from the by-value constructor, so a string literal gives `Unexpected<const char *>`, not
// an array.
template<typename E>
Unexpected(E) -> Unexpected<E>;

/// A value or the reason there is none; the subset of C++23 `std::expected` that we use.
template<typename T, typename E>
class [[nodiscard]] Expected {
public:
    using value_type = T;
    using error_type = E;

    constexpr Expected() requires std::is_default_constructible_v<T>
        : m_storage(std::in_place_index<0>)
    {}
    // Shuts out `Expected` itself, so that copies reach the copy constructor, and `Unexpected<E>`,
    // so that errors reach the constructors below. Chosen by index, the sides stay apart even
    // where `T` and `E` are the same type.
    template<typename U = T>
    requires std::is_constructible_v<T, U &&> &&
        (!std::is_same_v<std::remove_cvref_t<U>, Expected>)&&(
            !std::is_same_v<std::remove_cvref_t<U>, Unexpected<E>>)constexpr Expected(U &&value)
        : m_storage(std::in_place_index<0>, std::forward<U>(value))
    {}
    template<typename G>
    constexpr Expected(const Unexpected<G> &error)
        : m_storage(std::in_place_index<1>, error.error())
    {}
    template<typename G>
    constexpr Expected(Unexpected<G> &&error)
        : m_storage(std::in_place_index<1>, std::move(error).error())
    {}

    constexpr bool has_value() const { return m_storage.index() == 0; }
    constexpr explicit operator bool() const { return has_value(); }

    // Reading the side not held throws `std::bad_variant_access`.
    constexpr const T &value() const & { return std::get<0>(m_storage); }
    constexpr T &value() & { return std::get<0>(m_storage); }
    constexpr T &&value() && { return std::get<0>(std::move(m_storage)); }
    constexpr const T &operator*() const & { return value(); }
    constexpr T &operator*() & { return value(); }
    constexpr T &&operator*() && { return std::move(*this).value(); }
    constexpr const T *operator->() const { return &value(); }
    constexpr T *operator->() { return &value(); }

    constexpr const E &error() const & { return std::get<1>(m_storage); }
    constexpr E &&error() && { return std::get<1>(std::move(m_storage)); }

    template<typename U>
    constexpr T value_or(U &&fallback) const &
    {
        return has_value() ? value() : static_cast<T>(std::forward<U>(fallback));
    }

    // The variant compares its index first: a value 1 never equals an error 1.
    friend bool operator==(const Expected &, const Expected &) = default;

private:
    std::variant<T, E> m_storage;
};

/// `Expected` of nothing: success, or an error.
template<typename E>
class [[nodiscard]] Expected<void, E> {
public:
    using value_type = void;
    using error_type = E;

    constexpr Expected() = default;
    template<typename G>
    constexpr Expected(const Unexpected<G> &error)
        : m_hasError(true)
        , m_error(error.error())
    {}
    template<typename G>
    constexpr Expected(Unexpected<G> &&error)
        : m_hasError(true)
        , m_error(std::move(error).error())
    {}

    constexpr bool has_value() const { return !m_hasError; }
    constexpr explicit operator bool() const { return has_value(); }
    constexpr void value() const {}
    // Unlike the general form this does not check: after success it gives a default-constructed
    // `E`.
    constexpr const E &error() const & { return m_error; }

    friend bool operator==(const Expected &, const Expected &) = default;

private:
    bool m_hasError = false;
    E m_error{};
};

} // namespace tarnwick::platform
