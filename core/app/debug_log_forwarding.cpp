/*
 * Decides whether the core's debug log is on, and supplies a sink that writes each line to stderr
 * and posts it to the UI as an update.
 */
#include "app/debug_log_forwarding.h"

#include <cstdio>
#include <string>

#include "base/build_settings.h"

namespace corvexa::app {

bool core_debug_log_wanted(bool production_build, bool debug_mode, std::string_view page_host) {
    // It is on only in non-production builds, and there only with debug mode or a localhost page.
    // For example, a production build gives false whatever else holds.
    return !production_build && (debug_mode || page_host == "localhost");
}

DebugLogSink forward_debug_log(asio::io_context::executor_type loop, bridge::UpdateHub& updates) {
    return [loop, &updates](const DebugLogLine& line) {
        // The label, when present, goes on its own line. A string value is written unquoted and
        // any other JSON is dumped, so the number 5 becomes "5".
        std::string text;
        if (!line.label.empty()) {
            text.append(line.label).append("\n");
        }
        text.append(line.value.is_string() ? line.value.get<std::string>() : line.value.dump());
        std::fprintf(stderr, "%s\n", text.c_str());
        // Lines written on the loop (nearly all) keep their order: posts run first in, first out.
        asio::post(loop, [&updates, update = nlohmann::json{{"type", kDebugLogUpdate},
                                                            {"label", std::string(line.label)},
                                                            {"value", line.value}}] {
            updates.publish(update);
        });
    };
}

void apply_debug_log_rule(bool debug_mode, std::string_view page_host) {
    set_debug_log_enabled(core_debug_log_wanted(settings::kProductionBuild, debug_mode, page_host));
}

}  // namespace corvexa::app
