// The core's bridge methods, called through a real dispatcher on a real runtime.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <iostream>
#include <set>
#include <string>

#include "app/core_runtime.h"
#include "app/tests/bridge_connection.h"
#include "base/testing/temp_dir.h"
#include "contract/all.h"
#include "scripted_server.h"
#include "store/keys/account.h"
#include "store/store.h"
#include "store/sync_store.h"

namespace corvexa::app {
namespace {

using corvexa::testing::TempDir;

using testing::Connection;

// The contracts (core/<area>/<area>.contract.json) and the registry name the same methods: a
// method registered without a declaration, or declared and never registered, fails here. The dev
// tools' areas (channels, dev) are registered by corvexa-web only.
TEST(CoreMethods, TheRegistryHoldsExactlyTheDeclaredMethods) {
    // The runtime is built on a fresh directory only so its registry can be read, and no UI
    // connection is needed.
    const TempDir dir;
    const CoreRuntime runtime({.data_dir = dir.path()});
    std::set<std::string> registered;
    for (const auto& name : runtime.methods().names()) {
        registered.insert(name);
    }
    std::set<std::string> declared;
    for (const std::string_view name : contract::all_method_names()) {
        declared.insert(std::string(name));
    }
    std::vector<std::string> undeclared;
    // set_difference needs sorted input, which std::set provides. Registered minus declared lists
    // handlers without a contract, and the reverse lists contracts without a handler.
    std::ranges::set_difference(registered, declared, std::back_inserter(undeclared));
    std::vector<std::string> unregistered;
    std::ranges::set_difference(declared, registered, std::back_inserter(unregistered));
    EXPECT_TRUE(undeclared.empty())
        << "registered but not declared: " << ::testing::PrintToString(undeclared);
    EXPECT_TRUE(unregistered.empty())
        << "declared but not registered: " << ::testing::PrintToString(unregistered);
}

TEST(CoreMethods, StartReportsTheVersionAndDefaultsFollowThePreferredLanguages) {
    const TempDir dir;
    CoreRuntime runtime({.data_dir = dir.path()});
    Connection ui(runtime);

    // With "en-US" and "de" sent, the language default is expected to be "de", while theme and
    // push take their fixed first-start values.
    const auto started = ui.call("app.start", {{"languages", {"en-US", "de"}}, {"userAgent", "X"}});
    EXPECT_EQ(started["result"]["version"], "2.10.7");

    ui.call("store.applyFirstRunDefaults");
    EXPECT_EQ(ui.call("settings.get", {{"key", "stored_settings_language"}})["result"]["value"],
              "de");
    const auto all = ui.call("settings.all")["result"];
    EXPECT_EQ(all["stored_settings_theme"], "auto");
    EXPECT_EQ(all["stored_settings_pushNotifications"], true);
}

// The first start's defaults are written before app.start answers (no reload needed), exactly
// once: a later page's app.start leaves what the person changed since, until the store is cleared.
TEST(CoreMethods, AppStartAppliesTheFirstRunDefaultsOnceBeforeItAnswers) {
    const TempDir dir;
    CoreRuntime runtime({.data_dir = dir.path()});
    Connection ui(runtime);
    const auto language = [&ui] {
        return ui.call("settings.get", {{"key", "stored_settings_language"}})["result"]["value"];
    };
    const auto theme = [&ui] {
        return ui.call("settings.get", {{"key", "stored_settings_theme"}})["result"]["value"];
    };
    // A fresh directory reports no defaults applied before any app.start.
    ASSERT_EQ(ui.call("app.rootState")["result"]["defaultsApplied"], false);

    ui.call("app.start", {{"languages", {"de"}}});
    EXPECT_EQ(ui.call("app.rootState")["result"]["defaultsApplied"], true);
    EXPECT_EQ(language(), "de");
    EXPECT_EQ(theme(), "auto");

    // A changed theme and a different language list on the second start show that defaults already
    // applied are not written again.
    ui.call("settings.set", {{"key", "stored_settings_theme"}, {"value", "dark"}});
    ui.call("app.start", {{"languages", {"fr"}}});
    EXPECT_EQ(theme(), "dark") << "a second start applied the defaults again";
    EXPECT_EQ(language(), "de");

    // Both session steps must answer with a result for the store to count as cleared. Afterwards
    // app.start applies the defaults again, now from "fr".
    for (const char* step : {"session.removeEveryKey", "session.clearStore"}) {
        ASSERT_TRUE(ui.call(step).contains("result")) << step;
    }
    ui.call("app.start", {{"languages", {"fr"}}});
    EXPECT_EQ(ui.call("app.rootState")["result"]["defaultsApplied"], true);
    EXPECT_EQ(language(), "fr") << "a cleared store starts like a first run";
    EXPECT_EQ(theme(), "auto");
}

TEST(CoreMethods, SettingsMethodsTouchOnlySettingsKeys) {
    const TempDir dir;
    CoreRuntime runtime({.data_dir = dir.path()});
    Connection ui(runtime);

    EXPECT_TRUE(ui.call("settings.set", {{"key", "stored_settings_theme"}, {"value", "dark"}})
                    .contains("result"));
    EXPECT_EQ(ui.call("settings.get", {{"key", "stored_settings_theme"}})["result"]["value"],
              "dark");

    // An account key, an unknown settings key and the empty key are each refused by both set and
    // get with the same error code.
    for (const char* key : {"stored_account_access_token", "stored_settings_unknown", ""}) {
        EXPECT_EQ(ui.call("settings.set", {{"key", key}, {"value", "x"}})["error"]["code"], -32000)
            << key;
        EXPECT_EQ(ui.call("settings.get", {{"key", key}})["error"]["code"], -32000) << key;
    }
    // A set call that omits value is refused as well, even for a valid key.
    EXPECT_EQ(ui.call("settings.set", {{"key", "stored_settings_theme"}})["error"]["code"], -32000);
}

TEST(CoreMethods, AccountDisplayNeverCarriesTokensOrThePrivateKey) {
    const TempDir dir;
    {
        // The seeding store lives in its own scope, so it is destroyed before the runtime opens
        // the same directory.
        store::SyncStore seeded(dir.path());
        seeded.set(store::Record::Account, store::keys::account::kAccessToken, "secret-access");
        seeded.set(store::Record::Account, store::keys::account::kRefreshToken, "secret-refresh");
        seeded.set(store::Record::Account, store::keys::account::kPrivateKey, "{\"d\":\"secret\"}");
        seeded.set(store::Record::Account, store::keys::account::kUsername, "alice");
    }
    CoreRuntime runtime({.data_dir = dir.path()});
    Connection ui(runtime);

    const auto shown = ui.call("account.display")["result"];
    EXPECT_EQ(shown["stored_account_username"], "alice");
    // Searching the whole dump for the marker catches a secret under any key, not only under the
    // known token fields.
    EXPECT_EQ(shown.dump().find("secret"), std::string::npos) << shown.dump();
}

TEST(CoreMethods, ClearApplicationCacheKeepsTheAccountAndPreferences) {
    const TempDir dir;
    CoreRuntime runtime({.data_dir = dir.path()});
    Connection ui(runtime);
    ui.call("app.start", {{"languages", {"en"}}});
    ui.call("store.applyFirstRunDefaults");
    ui.call("settings.set", {{"key", "stored_settings_theme"}, {"value", "dark"}});

    // The cache clear must keep both the settings record and the account's timezone, checked here
    // through its first-run display value.
    ui.call("store.clearApplicationCache");
    EXPECT_EQ(ui.call("settings.get", {{"key", "stored_settings_theme"}})["result"]["value"],
              "dark");
    EXPECT_EQ(ui.call("account.display")["result"]["stored_account_timezone"], "UTC +00:00");
}

// A server that takes the request and never answers: the call still ends, with an answer to the
// UI, once the HTTP client's time-out passes (shortened here; the defaults are settings too).
TEST(CoreMethods, AServerThatNeverAnswersStillGivesTheUiAnAnswer) {
    using namespace std::chrono_literals;
    // The health check answers at once and every other path is accepted but never answered, so
    // only the login request hangs.
    const net::testing::ScriptedServer server([](const net::testing::ScriptedRequest& request) {
        return request.path() == "/api-general/utils/v1/health-check/"
                   ? net::testing::ScriptedResponse{}
                   : net::testing::ScriptedResponse{.never_answer = true};
    });
    const std::string address = "http://test-api-lb.localhost:" + std::to_string(server.port());
    TempDir dir;
    // The header time-out of 500 ms and exchange time-out of 2 s both end well within the
    // connection's 20-second wait.
    CoreRuntime runtime(
        {.data_dir = dir.path(),
         .api_settings = net::ApiSettings{.primary_api_server = address,
                                          .secondary_api_server = address,
                                          .file_storage_server = address,
                                          .distributed_file_storage_server = address,
                                          .production_build = false},
         .http_options = {.header_timeout = 500ms, .exchange_timeout = 2s}});
    Connection ui(runtime);
    const auto started = std::chrono::steady_clock::now();
    const nlohmann::json answer = ui.call("auth.sendCode", {{"text", "ann@example.com"}});
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(answer.is_object());
    // Either a result or an error passes. What matters is that an answer arrives and the login
    // request was sent exactly once.
    EXPECT_TRUE(answer.contains("result") || answer.contains("error")) << answer.dump();
    EXPECT_EQ(server.count("/api-general/auth/v1/login-email/"), 1U);
    // The elapsed time is only printed, not asserted.
    std::cout << "answered after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
              << " ms: " << answer.dump() << "\n";
}

}  // namespace
}  // namespace corvexa::app
