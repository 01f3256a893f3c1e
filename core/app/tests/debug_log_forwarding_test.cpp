// The core's debug log: when it writes (the UI's rule), and that its lines reach every connected
// UI as updates, in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core_runtime.h"
#include "app/debug_log_forwarding.h"
#include "app/tests/bridge_connection.h"
#include "base/build_settings.h"
#include "base/testing/temp_dir.h"
#include "store/keys/settings.h"

namespace corvexa::app {
namespace {

using corvexa::testing::TempDir;
using testing::Connection;

TEST(CoreDebugLog, WritesWhereTheUisDebugLogPrints) {
    struct Case {
        bool production_build;
        bool debug_mode;
        std::string_view host;
        bool wanted;
    };
    const Case cases[] = {
        {false, true, "corvexa", true},          {false, false, "localhost", true},
        {false, false, "corvexa", false},        {false, false, "127.0.0.1", false},
        {false, false, "localhost.evil", false}, {true, true, "localhost", false},
        {true, false, "localhost", false},       {true, true, "corvexa", false},
    };
    for (const auto& [production, debug_mode, host, wanted] : cases) {
        EXPECT_EQ(core_debug_log_wanted(production, debug_mode, host), wanted)
            << production << " " << debug_mode << " " << host;
    }
}

// Keeps only updates whose params carry the debug log type and returns those params in arrival
// order.
std::vector<nlohmann::json> debug_lines(Connection& ui) {
    std::vector<nlohmann::json> lines;
    for (const auto& update : ui.updates()) {
        if (update["params"]["type"] == kDebugLogUpdate) {
            lines.push_back(update["params"]);
        }
    }
    return lines;
}

TEST(CoreDebugLog, WithDebugModeOnTheLinesReachTheUiInOrder) {
    const TempDir dir;
    CoreRuntime runtime({.data_dir = dir.path()});
    Connection ui(runtime);
    ui.call("settings.set",
            {{"key", std::string(store::keys::settings::kEnableDebugMode)}, {"value", true}});
    // The host sent is not local, so logging here rests on debug mode alone.
    ui.call("app.start", {{"languages", {"en-US"}}, {"userAgent", "X"}, {"host", "corvexa"}});
    EXPECT_EQ(debug_log_enabled(), !settings::kProductionBuild);

    debug_log("first", "A label:");
    debug_log(nlohmann::json{{"n", 2}});
    // Any round trip works as a barrier: this call answers only after the lines posted earlier, so
    // they are already among the kept updates.
    ui.call("settings.get", {{"key", "stored_settings_theme"}});  // the loop has posted them
    const auto lines = debug_lines(ui);
    if (settings::kProductionBuild) {
        EXPECT_TRUE(lines.empty());
        return;
    }
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0],
              (nlohmann::json{{"type", "debugLog"}, {"label", "A label:"}, {"value", "first"}}));
    EXPECT_EQ(lines[1]["value"], (nlohmann::json{{"n", 2}}));

    // Debug mode off on a page that is not local: silent again.
    ui.call("settings.set",
            {{"key", std::string(store::keys::settings::kEnableDebugMode)}, {"value", false}});
    // Another round trip through the loop happens before debug_log_enabled is read again.
    ui.call("app.rootState");
    EXPECT_FALSE(debug_log_enabled());
    debug_log("third");
    ui.call("settings.get", {{"key", "stored_settings_theme"}});
    // The count stays at two, so the third call wrote nothing.
    EXPECT_EQ(debug_lines(ui).size(), 2U);
}

}  // namespace
}  // namespace corvexa::app
