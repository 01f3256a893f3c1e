// The settings and about screens: the rules (the about date, the connection test) and the
// methods against the devserver: the readers and their change updates, the push switch and test,
// the counters recount, clearing the application cache and resetting all data.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "account/account_methods.h"
#include "app/about_date.h"
#include "app/build_date.h"
#include "app/methods.h"
#include "bridge/method_registry.h"
#include "devserver/testing/local_devserver.h"
#include "net/api_context.h"
#include "net/http_client.h"
#include "net_test_support.h"
#include "store/first_run_defaults.h"
#include "store/keys/account.h"
#include "store/keys/settings.h"
#include "store/store.h"

namespace corvexa::app {
namespace {

using net::testing::run_on_loop;
using nlohmann::json;
namespace account_keys = store::keys::account;
namespace settings_keys = store::keys::settings;

// Languages without a locale here, including "auto" and "it", get the English form. A string that
// is not a valid date, such as one with month 13, comes back unchanged.
TEST(AboutDate, TheBuildDayInLongFormInTheLanguagesLocale) {
    const struct {
        std::string_view language;
        std::string_view expected;
    } cases[] = {
        {"en", "December 16, 2026"},       {"ru", "16 декабря 2026 г."},
        {"es", "16 de diciembre de 2026"}, {"fr", "16 décembre 2026"},
        {"de", "16. Dezember 2026"},       {"pt", "16 de dezembro de 2026"},
        {"auto", "December 16, 2026"},     {"it", "December 16, 2026"},
    };
    for (const auto& one : cases) {
        EXPECT_EQ(long_build_date("2026-12-16", one.language), one.expected) << one.language;
    }
    // The first of January stays in its year whatever the machine's zone.
    EXPECT_EQ(long_build_date("2027-01-01", "en"), "January 1, 2027");
    EXPECT_EQ(long_build_date("unknown", "en"), "unknown");
    EXPECT_EQ(long_build_date("2026-13-01", "en"), "2026-13-01");
}

// Of the two configured servers, only the primary counts as stable, and so does a host the rules
// treat as a test server. The secondary server and a bare IP backend do not.
TEST(ConnectionTest, StableOnThePrimaryOrATestServer) {
    const net::ApiSettings settings{.primary_api_server = "https://api-lb.corvexa.example",
                                    .secondary_api_server = "https://api.corvexa.example"};
    EXPECT_TRUE(connection_is_stable("https://api-lb.corvexa.example", settings));
    EXPECT_TRUE(connection_is_stable("https://test-api.corvexa.example", settings));
    EXPECT_FALSE(connection_is_stable("https://api.corvexa.example", settings));
    EXPECT_FALSE(connection_is_stable("http://192.168.1.20:8000", settings));
}

// All three method groups are added to one registry and share api_, so the store they write and
// the updates they publish are the ones the test reads back.
class SettingsScreen : public ::testing::Test {
  protected:
    SettingsScreen() {
        add_store_methods(registry_,
                          {.store = store_,
                           .preferred_languages = [] { return std::vector<std::string>{"en-US"}; },
                           .publish = api_.publish_update});
        add_settings_screen_methods(registry_, {.api = api_, .preferred_languages = [] {
                                                    return std::vector<std::string>{"en-US"};
                                                }});
        // The signed-in account methods give the tests account.refresh, which checks that the kept
        // token still works.
        account::add_signed_in_methods(registry_, api_);
    }
    SettingsScreen(const SettingsScreen&) = delete;
    SettingsScreen& operator=(const SettingsScreen&) = delete;
    SettingsScreen(SettingsScreen&&) = delete;
    SettingsScreen& operator=(SettingsScreen&&) = delete;
    // Stopping the loop first means no pending work can run after the members it uses have been
    // destroyed.
    ~SettingsScreen() override { loop_.stop(); }

    json dev(net::HttpMethod method, const std::string& path, const json& body = nullptr,
             const std::string& token = {}) {
        return server_.dev(method, path, body, token);
    }
    // This client signed in as `username` (a devserver session), with the first-run defaults.
    void signed_in(const std::string& username) {
        const json tokens = server_.make_account(username, username + "@example.com");
        store_.run_blocking([&](store::SyncStore& store) {
            store::apply_first_run_defaults(store, {{"en-US"}, "https://res.example.com"});
            store::mark_first_run_defaults_applied(store);
            store.set(store::Record::Account, account_keys::kAccessToken, tokens["access"]);
            store.set(store::Record::Account, account_keys::kRefreshToken, tokens["refresh"]);
            store.set(store::Record::Account, account_keys::kUsername, username);
        });
        token_ = tokens["access"];
    }
    json stored(store::Record record, std::string_view key) {
        return store_.run_blocking([&](store::SyncStore& store) { return store.get(record, key); });
    }
    // An unknown method name fails the test and returns NoResult instead of crashing. Otherwise
    // the handler's work is driven on loop_ until it finishes.
    Result<json> call(const std::string& name, json params = json::object()) {
        const bridge::MethodHandler* handler = registry_.find(name);
        if (handler == nullptr) {
            ADD_FAILURE() << "no method " << name;
            return NoResult{};
        }
        return run_on_loop(loop_, (*handler)(std::move(params), {}));
    }
    // Any error or empty result fails the test and returns null, so the later checks fail with a
    // readable value.
    json value(const std::string& name, json params = json::object()) {
        Result<json> result = call(name, std::move(params));
        if (!result.has_value()) {
            ADD_FAILURE() << name << " gave "
                          << (result.is_error() ? result.error().message : "no result");
            return nullptr;
        }
        return std::move(result).value();
    }
    // The lock is needed because the publish callback appends under the same mutex.
    std::vector<json> changes() {
        const std::scoped_lock lock(mutex_);
        std::vector<json> found;
        for (const auto& update : published_) {
            if (update.value("type", "") == "settings.changed") {
                found.push_back(update);
            }
        }
        return found;
    }
    // The tests call this once just to drop the requests seen so far, so the next call lists only
    // the step being checked.
    std::vector<std::string> served() { return server_.served(false); }

    corvexa::testing::TempDir dir_;
    EventLoop loop_;
    // Members are built in declaration order, so store_, http_, server_ and sleeper_ come before
    // api_, which refers to them, and loop_ comes before the client and server that use its
    // executor.
    store::Store store_{dir_.path()};
    net::testing::FakeSleeper sleeper_;
    net::testing::CapturedLogs logs_;
    std::mutex mutex_;
    std::vector<json> published_;
    net::HttpClient http_{loop_.executor()};
    corvexa::testing::LocalDevserver server_{loop_, http_};
    // The publish callback keeps every update under mutex_, which lets changes() pick out
    // settings.changed afterwards.
    net::ApiContext api_{
        .store = store_,
        .http = http_,
        .settings = server_.api_settings(),
        .sleep = sleeper_.sleeper(),
        .publish_update =
            [this](const json& update) {
                const std::scoped_lock lock(mutex_);
                published_.push_back(update);
            },
    };
    bridge::MethodRegistry registry_;
    std::string token_;
};

// The first-run theme is "auto", so a dark system shows dark, and the en-US language list gives
// English with a Sunday start, 7.
TEST_F(SettingsScreen, EachSwitchChangesWhatItsReadersShowAndIsPublished) {
    signed_in("ann");
    const json first = value("settings.readers", {{"systemPrefersDark", true}});
    EXPECT_EQ(first["dark"], true);  // "auto" follows the system
    EXPECT_EQ(first["followSystemTheme"], true);
    EXPECT_EQ(first["language"], "en");
    EXPECT_EQ(first["weekStart"], 7);  // en-US: Sunday
    EXPECT_EQ(first["pushUsername"], "ann");

    const struct {
        std::string_view key;
        json value;
        std::string_view reader;
        json shown;
    } cases[] = {
        {settings_keys::kTheme, "light", "dark", false},
        {settings_keys::kLanguage, "de", "language", "de"},
        {settings_keys::kUseCustomTimezone, true, "useCustomTimezone", true},
        // Off: the account's stored first day (Wednesday here).
        {settings_keys::kUseFirstDayOfTheWeekBasedOnCurrentLocation, false, "weekStart", 3},
        {settings_keys::kReplaceMomentsWithBlogs, true, "replaceMomentsWithBlogs", true},
        {settings_keys::kReplaceCallsWithContacts, true, "replaceCallsWithContacts", true},
    };
    // Wednesday, 3, is stored before the switches change, so turning off the location rule shows
    // the account's own day.
    store_.run_blocking([](store::SyncStore& store) {
        store.set(store::Record::Account, account_keys::kWeekStart, 3);
    });
    for (const auto& one : cases) {
        value("settings.set", {{"key", one.key}, {"value", one.value}});
        EXPECT_EQ(value("settings.readers", {{"systemPrefersDark", true}})[std::string(one.reader)],
                  one.shown)
            << one.key;
        ASSERT_FALSE(changes().empty()) << one.key;
        EXPECT_EQ(changes().back(),
                  (json{{"type", "settings.changed"}, {"key", one.key}, {"value", one.value}}));
    }
    // Exactly one change is published per switch, and showing the search bar adds none.
    EXPECT_EQ(changes().size(), std::size(cases));
    // A setting no other screen follows is only stored.
    value("settings.set", {{"key", settings_keys::kShowSearchBar}, {"value", true}});
    EXPECT_EQ(changes().size(), std::size(cases));

    // "Use system language": a language with a catalogue, else English.
    EXPECT_EQ(value("settings.useSystemLanguage", {{"languages", {"it-IT", "pt-BR"}}})["language"],
              "pt");
    EXPECT_EQ(value("settings.useSystemLanguage", {{"languages", {"it-IT"}}})["language"], "en");
    EXPECT_EQ(stored(store::Record::Settings, settings_keys::kLanguage), "en");
    EXPECT_EQ(changes().back()["key"], settings_keys::kLanguage);
}

// The push test targets the signed-in username as the external id. Turning push off clears that
// name, and after that a test push sends no request at all.
TEST_F(SettingsScreen, ThePushSwitchAndTheTest) {
    signed_in("ben");
    EXPECT_EQ(value("maintenance.testPush"), (json{{"sent", true}}));
    const json pushes = dev(net::HttpMethod::Get, "/dev/pushes");
    ASSERT_EQ(pushes.size(), 1U);
    EXPECT_EQ(pushes[0]["external_id"], "ben");

    EXPECT_EQ(value("settings.setPush", {{"enabled", false}}), (json{{"pushUsername", nullptr}}));
    EXPECT_EQ(stored(store::Record::Settings, settings_keys::kPushNotifications), false);
    EXPECT_TRUE(value("settings.readers")["pushUsername"].is_null());
    // This drains earlier requests, so the empty check after the test push covers only that push.
    served();
    EXPECT_EQ(value("maintenance.testPush"), (json{{"sent", false}}));
    EXPECT_TRUE(served().empty());

    EXPECT_EQ(value("settings.setPush", {{"enabled", true}}), (json{{"pushUsername", "ben"}}));
    EXPECT_EQ(value("settings.readers")["pushUsername"], "ben");
}

// The recount is one counters sync request.
TEST_F(SettingsScreen, ConnectionTestAndCountersRecount) {
    signed_in("cal");
    EXPECT_EQ(value("maintenance.testConnection"), (json{{"stable", true}}));
    served();
    EXPECT_EQ(value("maintenance.recountCounters"), (json{{"recounted", true}}));
    EXPECT_EQ(served(), std::vector<std::string>{"GET /api-general/counters/v1/sync/ 200"});

    // A backend of the user's own is not one of the client's servers.
    store_.run_blocking([&](store::SyncStore& store) {
        store.set(store::Record::SystemData, "stored_system_backend_ip", server_.url(""));
    });
    EXPECT_EQ(value("maintenance.testConnection"), (json{{"stable", false}}));
}

// Clearing the cache drops cached records such as the chat list, but keeps the theme, the language
// and the tokens.
TEST_F(SettingsScreen, ClearingTheCacheKeepsSignInAndPreferences) {
    signed_in("dee");
    value("settings.set", {{"key", settings_keys::kTheme}, {"value", "dark"}});
    value("settings.set", {{"key", settings_keys::kLanguage}, {"value", "fr"}});
    store_.run_blocking([](store::SyncStore& store) {
        store.set(store::Record::Chats, "stored_chats_all", json::array({1, 2}));
    });

    value("store.clearApplicationCache");

    EXPECT_TRUE(stored(store::Record::Chats, "stored_chats_all").is_null());
    const json readers = value("settings.readers", {{"systemPrefersDark", false}});
    // The dark theme chosen earlier wins over the light system passed in, which shows the theme
    // setting survived the clear.
    EXPECT_EQ(readers["dark"], true);
    EXPECT_EQ(readers["language"], "fr");
    // Still signed in: the service answers with the kept token.
    EXPECT_TRUE(call("account.refresh").has_value());
    EXPECT_EQ(stored(store::Record::Account, account_keys::kMainEmail), "dee@example.com");
}

// A second session for the same user lets the test count sessions on the service as the reset
// signs this one out.
TEST_F(SettingsScreen, ResetSignsOutOnTheServiceBeforeRemovingAnything) {
    signed_in("eve");
    const json observer = server_.make_account("eve", "eve@example.com");  // another session
    const auto sessions = [&] {
        return dev(net::HttpMethod::Get, "/api-general/sessions/v1/all/", nullptr,
                   observer["access"])
            .size();
    };
    ASSERT_EQ(sessions(), 2U);

    // The sign-out fails: nothing is removed, the session stays.
    dev(net::HttpMethod::Post, "/dev/faults",
        {{"path", "/api-general/auth/v1/logout/"}, {"method", "DELETE"}, {"status", 500}});
    EXPECT_TRUE(call("maintenance.resetAll").is_error());
    EXPECT_EQ(stored(store::Record::Account, account_keys::kUsername), "eve");
    EXPECT_EQ(sessions(), 2U);

    // Once sign-out succeeds, only the other session is left, the old access token is refused and
    // the local store has no keys.
    EXPECT_EQ(value("maintenance.resetAll"), (json{{"next", "/out"}}));
    EXPECT_EQ(sessions(), 1U);
    EXPECT_EQ(
        dev(net::HttpMethod::Get, "/api-general/account/v1/info/", nullptr, token_)["ERR_CODE"],
        "token_not_valid");
    EXPECT_TRUE(store_.run_blocking([](store::SyncStore& store) { return store.keys(); }).empty());
}

// The date must match long_build_date for the build date in English, and it must change once the
// language becomes German.
TEST_F(SettingsScreen, AboutShowsTheVersionAndADateInTheChosenLanguage) {
    signed_in("fox");
    const json english = value("about.info");
    EXPECT_FALSE(english["version"].get<std::string>().empty());
    const std::string date = english["lastUpdated"];
    EXPECT_EQ(date, long_build_date(settings::kBuildDate, "en"));
    value("settings.set", {{"key", settings_keys::kLanguage}, {"value", "de"}});
    const std::string german = value("about.info")["lastUpdated"];
    EXPECT_NE(german, date);
    EXPECT_NE(german.find(". "), std::string::npos) << german;  // "16. Dezember 2026"
}

}  // namespace
}  // namespace corvexa::app
