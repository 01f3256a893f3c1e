// The core's debug log reaches the person debugging: its lines are written to standard error and
// sent to the UI as updates {"type": "debugLog", "label", "value"}, in the order they were
// written, for the UI's debug log to number and show like its own lines. Whether the core writes
// debug lines follows the UI's rule: never in a production build; otherwise with debug mode on,
// or on a page served from localhost.
#pragma once

#include <string_view>

#include "base/asio.h"
#include "base/log.h"
#include "bridge/update_hub.h"

namespace corvexa::app {

inline constexpr std::string_view kDebugLogUpdate = "debugLog";

[[nodiscard]] bool core_debug_log_wanted(bool production_build, bool debug_mode,
                                         std::string_view page_host);

// A sink for set_debug_log_sink: callable from any thread; the update is published on `loop`.
[[nodiscard]] DebugLogSink forward_debug_log(asio::io_context::executor_type loop,
                                             bridge::UpdateHub& updates);

// Switches the core's debug log by the rule above (the build's production flag).
void apply_debug_log_rule(bool debug_mode, std::string_view page_host);

}  // namespace corvexa::app
