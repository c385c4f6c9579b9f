#pragma once

#include "base/errors.h"

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace trov {

// The outcome of a step whose failure its caller expects and decides on: the value, or the
// failure that says why there is none (an Error, or the subclass the caller tells kinds
// apart by). A caller that cannot go on without the value takes it with value(), which
// throws the failure as it came.
template <typename T, typename Failure = Error> class Result {
    static_assert(std::is_base_of_v<Error, Failure>, "a failure is an Error");
    static_assert(!std::is_base_of_v<Error, T>, "a value is no failure");

public:
    Result(T value) : m_outcome(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : m_outcome(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const noexcept { return m_outcome.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    const T& value() const& {
        throwIfFailed();
        return std::get<0>(m_outcome);
    }
    T value() && {
        throwIfFailed();
        return std::get<0>(std::move(m_outcome));
    }
    // Only for a result that is not ok().
    const Failure& failure() const { return std::get<1>(m_outcome); }

private:
    void throwIfFailed() const {
        if (!ok())
            throw std::get<1>(m_outcome);
    }

    std::variant<T, Failure> m_outcome;
};

// The outcome of a step that gives nothing but may fail: done, or the failure.
template <typename Failure> class Result<void, Failure> {
    static_assert(std::is_base_of_v<Error, Failure>, "a failure is an Error");

public:
    Result() = default; // done
    Result(Failure failure) : m_failure(std::move(failure)) {}

    bool ok() const noexcept { return !m_failure.has_value(); }
    explicit operator bool() const noexcept { return ok(); }
    // Throws the failure as it came; nothing when the step was done.
    void value() const {
        if (m_failure)
            throw *m_failure;
    }
    // Only for a result that is not ok().
    const Failure& failure() const { return *m_failure; }

private:
    std::optional<Failure> m_failure;
};

} // namespace trov
