// Logging of the core. Two channels:
//  - the debug log: development diagnostics, silent in a production build and while disabled;
//  - the error console: failures worth a line in any build (never with secrets or contents).
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string_view>

namespace corvexa {

struct DebugLogLine {
    std::string_view label;
    const nlohmann::json& value;
};

using DebugLogSink = std::function<void(const DebugLogLine&)>;
using ErrorSink = std::function<void(std::string_view text, std::string_view detail)>;

// Writes to the debug log when it is on. Never pass tokens, keys or one-time codes.
void debug_log(const nlohmann::json& value, std::string_view label = {});

// Writes a failure line to the error console (standard error by default).
void log_error(std::string_view text, std::string_view detail = {});

// Whether debug lines are written; always false in a production build.
void set_debug_log_enabled(bool enabled);
[[nodiscard]] bool debug_log_enabled();

// Replaces where lines go (the start-up code formats and numbers them; tests capture them).
// Returns the previous sink.
DebugLogSink set_debug_log_sink(DebugLogSink sink);
ErrorSink set_error_sink(ErrorSink sink);

}  // namespace corvexa
