// Passing on the failure of a result that has no value, and writing it to the debug log.
#pragma once

#include <string_view>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/log.h"
#include "base/result.h"

namespace corvexa {

// The NoResult or Error of a result without a value, as any other result's outcome:
// `if (!loaded.has_value()) co_return failure(loaded);`.
class Failure {
  public:
    explicit Failure(NoResult none) : state_(none) {}
    explicit Failure(Error error) : state_(std::move(error)) {}

    template <class T>
    operator Result<T>() const {  // NOLINT(google-explicit-constructor)
        if (const auto* error = std::get_if<Error>(&state_)) {
            return *error;
        }
        return NoResult{};
    }

  private:
    std::variant<NoResult, Error> state_;
};

// The failure of `result`, which must have no value.
template <class T>
[[nodiscard]] Failure failure(const Result<T>& result) {
    return result.is_error() ? Failure(result.error()) : Failure(NoResult{});
}

// The debug log's line for a failed call: status, message and the service's error body (which
// carries no tokens).
inline void log_failure(const Error& error, std::string_view what) {
    debug_log(
        nlohmann::json{{"status", error.status}, {"message", error.message}, {"body", error.body}},
        what);
}

}  // namespace corvexa
