/*
 * Checks that debug_log reaches the sink only while enabled and never in a production build, with
 * the previous sink put back afterwards.
 */
#include "base/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/build_settings.h"

namespace corvexa {
namespace {

TEST(DebugLog, WritesOnlyWhileEnabledAndNeverInAProductionBuild) {
    std::vector<std::string> lines;
    const DebugLogSink previous = set_debug_log_sink([&](const DebugLogLine& line) {
        lines.push_back(std::string(line.label) + "|" + line.value.dump());
    });

    set_debug_log_enabled(false);
    debug_log("hidden", "label");
    set_debug_log_enabled(true);
    debug_log(nlohmann::json{{"a", 1}}, "shown");
    set_debug_log_enabled(false);
    // Restoring the previous sink keeps the capturing lambda from being called after `lines` is
    // gone.
    set_debug_log_sink(previous);

    if (settings::kProductionBuild) {
        EXPECT_TRUE(lines.empty());
    } else {
        EXPECT_EQ(lines, (std::vector<std::string>{R"(shown|{"a":1})"}));
    }
}

}  // namespace
}  // namespace corvexa
