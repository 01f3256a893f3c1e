// The three-way outcome of a call: a value, no result (cancelled, or nothing to do), or an error.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <variant>

namespace corvexa {

// A call that ended quietly: it was cancelled, or a precondition such as a token was missing.
struct NoResult {};

// A call that failed. `status` is the HTTP status when there was one (0 otherwise) and `body` the
// service's error body (null when there was none).
struct Error {
    int status = 0;
    std::string message;
    nlohmann::json body;
};

template <class T>
class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::move(value)) {}      // NOLINT(google-explicit-constructor)
    Result(NoResult none) : state_(none) {}            // NOLINT(google-explicit-constructor)
    Result(Error error) : state_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

    [[nodiscard]] bool has_value() const { return std::holds_alternative<T>(state_); }
    [[nodiscard]] bool is_no_result() const { return std::holds_alternative<NoResult>(state_); }
    [[nodiscard]] bool is_error() const { return std::holds_alternative<Error>(state_); }

    [[nodiscard]] const T& value() const& { return std::get<T>(state_); }
    [[nodiscard]] T& value() & { return std::get<T>(state_); }
    [[nodiscard]] T&& value() && { return std::get<T>(std::move(state_)); }
    [[nodiscard]] const Error& error() const { return std::get<Error>(state_); }

  private:
    std::variant<T, NoResult, Error> state_;
};

// For calls whose success carries nothing.
struct Done {};

}  // namespace corvexa
