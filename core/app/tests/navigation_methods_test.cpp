// The root screen's, the guards' and the splash screen's bridge methods on a real runtime.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app/core_runtime.h"
#include "app/tests/bridge_connection.h"
#include "base/testing/temp_dir.h"
#include "store/device_id.h"
#include "store/keys/account.h"
#include "store/keys/settings.h"
#include "store/sync_store.h"

namespace corvexa::app {
namespace {

using corvexa::testing::TempDir;
using json = nlohmann::json;
using testing::Connection;
namespace account_keys = store::keys::account;

// A runtime whose service is unreachable: nothing a developer runs on the build's port can answer
// these tests' made-up tokens.
CoreOptions offline(const TempDir& dir) {
    // Port 1 on a localhost name fails at once instead of waiting for a timeout, so calls that try
    // the service end quickly.
    const std::string nowhere = "http://test-api-lb.localhost:1";
    return {.data_dir = dir.path(),
            .api_settings = net::ApiSettings{.primary_api_server = nowhere,
                                             .secondary_api_server = nowhere,
                                             .file_storage_server = nowhere,
                                             .distributed_file_storage_server = nowhere,
                                             .production_build = false}};
}

// The values are written through a separate SyncStore on the same directory before the runtime
// opens it, and the tests expect the runtime built afterwards to read them.
void seed(const TempDir& dir,
          const std::vector<std::tuple<store::Record, std::string_view, json>>& values) {
    store::SyncStore seeded(dir.path());
    for (const auto& [record, key, value] : values) {
        seeded.set(record, key, value);
    }
}

// A fresh directory holds no access token, so every route marked as needing sign-in must be
// redirected and every other route left alone.
TEST(NavigationMethods, AfterGuardSendsVisitsWithoutATokenToOut) {
    TempDir dir;
    CoreRuntime runtime(offline(dir));
    Connection ui(runtime);
    struct Case {
        const char* path;
        bool requires_auth;
        json replace;
    };
    // "/out" itself does not need sign-in, so the redirect target cannot redirect again.
    for (const Case& c : {Case{"/timeline", true, "/out"}, Case{"/out", false, nullptr},
                          Case{"/login", false, nullptr}, Case{"/logout", true, "/out"}}) {
        const json answer =
            ui.call("navigation.after",
                    {{"fullPath", c.path}, {"path", c.path}, {"requiresAuth", c.requires_auth}});
        EXPECT_EQ(answer["result"]["replace"], c.replace) << c.path;
    }
}

// The token and profile are seeded because without both the splash screen goes to "/login" and
// never looks at the last address.
TEST(NavigationMethods, SplashRestoresTheLastAddressWhileTheSettingIsOn) {
    TempDir dir;
    seed(dir, {{store::Record::Settings, store::keys::settings::kRestoreApplicationState, true},
               {store::Record::Account, account_keys::kAccessToken, "access"},
               {store::Record::Account, account_keys::kProfile, json{{"username", "alice"}}}});
    CoreRuntime runtime(offline(dir));
    Connection ui(runtime);
    const auto visit = [&](const char* full_path, const char* path) {
        ui.call("navigation.after",
                {{"fullPath", full_path}, {"path", path}, {"requiresAuth", false}});
    };
    const auto splash_target = [&] { return ui.call("navigation.splash")["result"]["path"]; };

    visit("/chats/chat/5", "/chats/chat/5");
    // Visiting "/splash" keeps the stored address instead of overwriting it, so the splash screen
    // still finds the chat page.
    visit("/splash", "/splash");
    EXPECT_EQ(splash_target(), "/chats/chat/5");

    ui.call("settings.set",
            {{"key", store::keys::settings::kRestoreApplicationState}, {"value", false}});
    // With restore off, this visit removes the stored address, so switching restore back on has
    // nothing to return to and the splash screen falls back to the timeline.
    visit("/events", "/events");
    ui.call("settings.set",
            {{"key", store::keys::settings::kRestoreApplicationState}, {"value", true}});
    EXPECT_EQ(splash_target(), "/timeline") << "turning restore off removed the last address";
}

// The address is seeded directly here, so the only thing that can send the splash screen to the
// timeline is the push link arriving while it waits.
TEST(NavigationMethods, APushLinkArrivingDuringTheSplashWaitFollowsTheTimeline) {
    TempDir dir;
    seed(dir, {{store::Record::Settings, store::keys::settings::kRestoreApplicationState, true},
               {store::Record::Account, account_keys::kSessionLastUrl, "/chats/chat/5"},
               {store::Record::Account, account_keys::kAccessToken, "access"},
               {store::Record::Account, account_keys::kProfile, json{{"username", "alice"}}}});
    CoreRuntime runtime(offline(dir));
    Connection splash_screen(runtime);
    Connection notification(runtime);
    // The splash call runs on its own thread because it does not answer at once, and the push link
    // must reach the runtime while that call is still pending.
    auto target =
        std::async(std::launch::async, [&] { return splash_screen.call("navigation.splash"); });
    // The pause lets the splash call start waiting before the link is set, and the test depends on
    // that order.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    notification.call("navigation.setPushLink", {{"link", "/events/event/3"}});
    EXPECT_EQ(target.get()["result"]["path"], "/timeline");
    // The navigation to the push link is held back while the splash screen is still showing, and
    // is only sent later.
    EXPECT_TRUE(notification.updates().empty()) << "held while the splash screen waits";
    // This wait gives the held navigation time to arrive as a single update.
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    const auto updates = notification.updates();
    ASSERT_EQ(updates.size(), 1U);
    EXPECT_EQ(updates.front()["params"]["path"], "/events/event/3");
    // After navigating, the stored push link is empty, so a later splash screen cannot follow it
    // again.
    EXPECT_TRUE(notification.call("navigation.pushLink")["result"]["link"].is_null());
}

TEST(NavigationMethods, SplashWithoutProfileGoesToLogin) {
    TempDir dir;
    seed(dir, {{store::Record::Account, account_keys::kAccessToken, "access"}});
    CoreRuntime runtime(offline(dir));
    Connection ui(runtime);
    EXPECT_EQ(ui.call("navigation.splash")["result"]["path"], "/login");
}

// No splash call is pending here, so a valid link is followed at once rather than held.
TEST(NavigationMethods, PushLinksAreRoutePathsAndNavigateAtOnceOutsideTheSplash) {
    TempDir dir;
    CoreRuntime runtime(offline(dir));
    Connection ui(runtime);
    // The rejected forms are an absolute URL, a scheme-relative address, the bare root, a path
    // without a leading slash and a backslash right after the slash. Each one gets an error answer
    // with code -32000 and no result.
    for (const char* bad :
         {"https://elsewhere.example/", "//elsewhere.example/x", "/", "timeline", "/\\x"}) {
        EXPECT_EQ(ui.call("navigation.setPushLink", {{"link", bad}})["error"]["code"], -32000)
            << bad;
    }
    EXPECT_TRUE(ui.call("navigation.setPushLink", {{"link", "/chats/chat/7"}}).contains("result"));
    const auto updates = ui.updates();
    ASSERT_FALSE(updates.empty());
    EXPECT_EQ(updates.back()["params"],
              (json{{"type", "navigate"}, {"path", "/chats/chat/7"}, {"mode", "replace"}}));
    EXPECT_TRUE(ui.call("navigation.pushLink")["result"]["link"].is_null())
        << "cleared after navigating";
}

// Only a username is seeded, so the theme is missing and the first-run defaults have not been
// applied.
TEST(NavigationMethods, RootStateStoresAutoThemeWhenNoneIsStored) {
    TempDir dir;
    seed(dir, {{store::Record::Account, account_keys::kUsername, "alice"}});
    CoreRuntime runtime(offline(dir));
    Connection ui(runtime);
    const json state = ui.call("app.rootState")["result"];
    EXPECT_EQ(state["theme"], "auto");
    EXPECT_EQ(state["username"], "alice");
    EXPECT_EQ(state["defaultsApplied"], false);
    // Reading the setting afterwards shows that the "auto" theme was written to the store, not
    // only returned.
    EXPECT_EQ(ui.call("settings.get", {{"key", "stored_settings_theme"}})["result"]["value"],
              "auto");
    // The flag stays false until this call, and it is the only step in this test that turns it
    // true.
    ui.call("store.applyFirstRunDefaults");
    EXPECT_EQ(ui.call("app.rootState")["result"]["defaultsApplied"], true);
}

}  // namespace
}  // namespace corvexa::app

namespace corvexa::app {
namespace {

// A username is seeded so that the empty state afterwards shows that stored values were really
// removed.
TEST(NavigationMethods, TheSessionEndStepsLeaveAWorkingEmptyStore) {
    corvexa::testing::TempDir dir;
    seed(dir, {{store::Record::Account, account_keys::kUsername, "alice"}});
    // The installation identifier exists before the session ends, so its removal is seen.
    const std::string device_uuid = store::load_or_create_device_uuid(dir.path());
    // The file must already be on disk, or the later check that it is gone would pass without
    // anything being removed.
    ASSERT_TRUE(std::filesystem::exists(dir.path() / store::kDeviceUuidFileName));
    CoreRuntime runtime(offline(dir));
    testing::Connection ui(runtime);
    // The three steps run in this order and each must answer with a result. Together they remove
    // every key, clear the store and forget the installation.
    for (const char* step :
         {"session.removeEveryKey", "session.clearStore", "session.forgetDevice"}) {
        EXPECT_TRUE(ui.call(step).contains("result")) << step;
    }
    const nlohmann::json state = ui.call("app.rootState")["result"];
    EXPECT_TRUE(state["username"].is_null());
    EXPECT_EQ(state["defaultsApplied"], false);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / store::kDeviceUuidFileName));
    // Once the file is gone, asking again creates a new identifier, so the runtime no longer has
    // the old one.
    EXPECT_NE(store::load_or_create_device_uuid(dir.path()), device_uuid);
}

}  // namespace
}  // namespace corvexa::app
