// The methods the web UI may call, by name ("area.verb"). Filled at start-up, read by dispatchers.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/cancellation.h"
#include "base/result.h"
#include "base/task.h"

namespace corvexa::bridge {

// One bridge method. `params` is the request's object or array ({} when it had none); `scope` is
// cancelled when the UI cancels the call or its connection closes: the handler should then end
// with NoResult. Runs on the core's loop.
using MethodHandler =
    std::function<Task<Result<nlohmann::json>>(nlohmann::json params, CancellationScope scope)>;

class MethodRegistry {
  public:
    // Adds a method. Throws std::invalid_argument when the name is not "area.verb" (letters,
    // digits and '_' around dots) or is already taken: both are mistakes of the start-up code.
    MethodRegistry& add(std::string name, MethodHandler handler);

    // The handler of `name`, or nullptr.
    [[nodiscard]] const MethodHandler* find(std::string_view name) const;

    [[nodiscard]] std::vector<std::string> names() const;

  private:
    std::map<std::string, MethodHandler, std::less<>> handlers_;
};

}  // namespace corvexa::bridge
