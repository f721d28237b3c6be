#pragma once

// ErrorOr<T> holds either a T or an Error: the return type of every call that can fail. TRY(expression)
// unwraps the value or returns the error from the enclosing function; MUST(expression) unwraps it where
// an error could only be a programmer's mistake. A plain value; the usual single-writer rules apply.

#include "platform/foundation/Error.h"

#include <cassert>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace platform {

template<typename T> class ErrorOr;

// Aborts the process naming the expression, where it was written and the error it produced.
[[noreturn]] void reportMustFailed(const char* expression, const char* file, int line, const Error&);

// What an ErrorOr<T> may be built from as its value: anything that makes a T, except an Error or
// another ErrorOr.
template<typename U, typename T>
concept ErrorOrValueSource =
    std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, ErrorOr<T>> &&
    !std::is_same_v<std::remove_cvref_t<U>, Error>;

template<typename T> class [[nodiscard]] ErrorOr {
public:
    template<ErrorOrValueSource<T> U = T>
    ErrorOr(U&& value) : m_storage(std::in_place_index<0>, std::forward<U>(value))
    {
    }
    ErrorOr(Error error) : m_storage(std::in_place_index<1>, std::move(error)) {}

    bool isError() const { return m_storage.index() == 1; }

    const Error& error() const
    {
        assert(isError() && "holds a value, not an error: check isError() first");
        return std::get<1>(m_storage);
    }
    Error releaseError()
    {
        assert(isError() && "holds a value, not an error: check isError() first");
        return std::move(std::get<1>(m_storage));
    }

    T& value()
    {
        assert(!isError() && "holds an error, not a value: check isError() first, or use TRY or MUST");
        return std::get<0>(m_storage);
    }
    const T& value() const
    {
        assert(!isError() && "holds an error, not a value: check isError() first, or use TRY or MUST");
        return std::get<0>(m_storage);
    }
    T releaseValue()
    {
        assert(!isError() && "holds an error, not a value: check isError() first, or use TRY or MUST");
        return std::move(std::get<0>(m_storage));
    }

    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }

private:
    std::variant<T, Error> m_storage;
};

template<> class [[nodiscard]] ErrorOr<void> {
public:
    ErrorOr() = default;
    ErrorOr(Error error) : m_error(std::move(error)) {}

    bool isError() const { return m_error.has_value(); }
    const Error& error() const
    {
        assert(isError() && "holds a value, not an error: check isError() first");
        return *m_error;
    }
    Error releaseError()
    {
        assert(isError() && "holds a value, not an error: check isError() first");
        return std::move(*m_error);
    }
    void value() const
    {
        assert(!isError() && "holds an error, not a value: check isError() first, or use TRY or MUST");
    }
    void releaseValue() const
    {
        assert(!isError() && "holds an error, not a value: check isError() first, or use TRY or MUST");
    }

private:
    std::optional<Error> m_error;
};

// What MUST(expression) expands to.
template<typename Result>
decltype(auto) mustSucceed(Result&& result, const char* expression, const char* file, int line)
{
    if (result.isError()) [[unlikely]]
        reportMustFailed(expression, file, line, result.error());
    return result.releaseValue();
}

} // namespace platform

// Evaluates an ErrorOr expression; on error returns the error from the enclosing function (whose return
// type must be constructible from Error), otherwise yields the value.
#define TRY(expression)                                                                                      \
    __extension__({                                                                                          \
        auto&& tryResult_ = (expression);                                                                    \
        if (tryResult_.isError())                                                                            \
            return tryResult_.releaseError();                                                                \
        tryResult_.releaseValue();                                                                           \
    })

// Evaluates an ErrorOr expression whose failure can only be a programmer error (a constraint built from
// our own code, a write into a folder we just made): on error aborts, in every build, naming the
// expression, file, line and the error; otherwise yields the value. Outside input never goes through
// MUST: handle its errors. A function underneath, so MUSTs nest.
#define MUST(expression) ::platform::mustSucceed((expression), #expression, __FILE__, __LINE__)
