/*
 * Tests how first-run values are computed and written, and what each clearing operation keeps.
 * default_language and first_day_of_week are checked against tables of locale tags, and
 * first_run_defaults is checked for its order, count and computed entries.
 * apply_first_run_defaults, mark_first_run_defaults_applied, clear_application_cache and
 * remove_every_key then run against a real SyncStore in a temporary folder. The StoreOperations
 * fixture declares the folder before the store, so the folder exists before the store opens it and
 * outlives it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "store/clear_operations.h"
#include "store/first_run_defaults.h"
#include "store/keys.h"
#include "store/language_default.h"
#include "store/sync_store.h"
#include "store/week_start.h"
#include "store_test_support.h"

namespace corvexa::store {
namespace {

using nlohmann::json;
using testing::TempDir;

// The result is the first language of our own list that appears verbatim among the preferred tags,
// and "auto" when none does. For example, {"zh-CN", "ja", "ru"} gives "ru" because only "ru"
// matches exactly. {"EN"} gives "auto" because matching is case-sensitive.
TEST(DefaultLanguage, FirstSupportedLanguageInOurOrderThatIsAnExactEntry) {
    struct Case {
        std::vector<std::string> preferred;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {{"en-US", "de"}, "de"},  // "en-US" is not an exact "en"
        {{"ru", "en"}, "en"},     // our order, not the user's
        {{}, "auto"},
        {{"pt-BR"}, "auto"},
        {{"pt-BR", "pt"}, "pt"},
        {{"fr", "es"}, "es"},
        {{"EN"}, "auto"},
        {{"zh-CN", "ja", "ru"}, "ru"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(default_language(c.preferred), c.expected)
            << ::testing::PrintToString(c.preferred);
    }
}

// The tag is upper-cased first. Monday is chosen when its language prefix, or its whole region
// (everything after the first "-"), is on a Monday list; otherwise Sunday. "zh-Hant-TW" has region
// "HANT-TW" and "en-GB-oxendict" has "GB-OXENDICT", so neither matches. An empty tag is read as
// en-US.
TEST(FirstDayOfWeek, MondayRegionsAndLanguagesElseSunday) {
    struct Case {
        const char* tag;
        int expected;
    };
    const std::vector<Case> cases = {
        {"", kWeekStartsSunday},  // en-US
        {"en-US", kWeekStartsSunday},
        {"en-GB", kWeekStartsMonday},  // region
        {"en-gb", kWeekStartsMonday},  // upper-cased first
        {"de", kWeekStartsMonday},     // language prefix
        {"sv-FI", kWeekStartsMonday},
        {"el", kWeekStartsMonday},
        {"cs-CZ", kWeekStartsMonday},
        {"uk-UA", kWeekStartsMonday},  // region only
        {"ca-AD", kWeekStartsMonday},
        {"ja-JP", kWeekStartsSunday},
        {"pt-BR", kWeekStartsMonday},  // "PT" prefix
        {"es-MX", kWeekStartsMonday},  // "ES" prefix
        {"ar-EG", kWeekStartsSunday},
        {"en", kWeekStartsSunday},
        {"zh-Hant-TW", kWeekStartsSunday},  // region is all after the first "-": "HANT-TW"
        {"en-GB-oxendict", kWeekStartsSunday},
        {"tr-TR", kWeekStartsMonday},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(first_day_of_week(c.tag), c.expected) << c.tag;
    }
}

// Expects 28 settings entries at 0–27, 26 account entries at 28–53 and one system entry last, with
// each key present once and no value null.
TEST(FirstRunDefaults, ListsSettingsThenAccountThenBackendWithComputedValues) {
    const DefaultsInput input{{"de-AT", "ru"}, "https://res.example.com"};
    const std::vector<DefaultValue> defaults = first_run_defaults(input);

    ASSERT_EQ(defaults.size(), 28U + 26U + 1U);
    EXPECT_EQ(defaults.front().key, keys::settings::kTheme);
    EXPECT_EQ(defaults.front().value, "auto");
    EXPECT_EQ(defaults[27].key, keys::settings::kEnableDebugMode);
    EXPECT_EQ(defaults[28].key, keys::account::kFirstName);
    EXPECT_EQ(defaults[53].key, keys::account::kDateJoined);
    EXPECT_EQ(defaults.back().record, Record::SystemData);
    EXPECT_EQ(defaults.back().key, keys::system::kBackendIp);
    EXPECT_EQ(defaults.back().value, "");

    std::set<std::string_view> seen;
    for (std::size_t i = 0; i < defaults.size(); ++i) {
        EXPECT_EQ(defaults[i].record, i < 28   ? Record::Settings
                                      : i < 54 ? Record::Account
                                               : Record::SystemData);
        EXPECT_TRUE(seen.insert(defaults[i].key).second) << "twice: " << defaults[i].key;
        EXPECT_FALSE(defaults[i].value.is_null()) << defaults[i].key;
    }

    // Looks a key up in the list and returns null when it is not there, so a missing key fails the
    // comparisons below.
    const auto value_of = [&](std::string_view key) {
        for (const DefaultValue& entry : defaults) {
            if (entry.key == key) {
                return entry.value;
            }
        }
        return json();
    };
    // "de-AT" is not an exact entry, so "ru" is the first supported language that matches.
    EXPECT_EQ(value_of(keys::settings::kLanguage), "ru");
    EXPECT_EQ(value_of(keys::account::kWeekStart), kWeekStartsMonday);
    // The avatar is the resource address passed in DefaultsInput with a fixed path appended.
    EXPECT_EQ(value_of(keys::account::kAvatar),
              "https://res.example.com/avatars/default-avatar-150.webp");
    EXPECT_EQ(value_of(keys::account::kTimezone), "UTC +00:00");
    EXPECT_EQ(value_of(keys::account::kExtraEmails), json::array());
    EXPECT_EQ(value_of(keys::account::kShowedOnboarding), true);
    EXPECT_EQ(value_of(keys::account::kStoreKeyBackupOnServer), true);
    EXPECT_EQ(value_of(keys::settings::kPushNotifications), true);
    EXPECT_EQ(value_of(keys::settings::kCreateP2PChats), false);

    // Index 28 + 6 is the seventh account entry, which this line expects to be the week start.
    // With no preferred tags the empty tag stands for en-US, which gives Sunday.
    EXPECT_EQ(first_run_defaults({{}, ""}).at(28 + 6).value, kWeekStartsSunday);  // en-US
}

class StoreOperations : public ::testing::Test {
  protected:
    TempDir dir_;
    SyncStore store_{dir_.path()};
};

TEST_F(StoreOperations, DefaultsFillOnlyMissingKeys) {
    store_.set(Record::Settings, keys::settings::kTheme, "dark");
    store_.set(Record::Account, keys::account::kFirstName, "Ann");
    store_.set(Record::Settings, keys::settings::kLanguage, nullptr);  // null counts as missing

    const DefaultsInput input{{"fr"}, "https://res.example.com"};
    apply_first_run_defaults(store_, input);

    EXPECT_EQ(store_.get(Record::Settings, keys::settings::kTheme), "dark");
    EXPECT_EQ(store_.get(Record::Account, keys::account::kFirstName), "Ann");
    EXPECT_EQ(store_.get(Record::Settings, keys::settings::kLanguage), "fr");
    // Every other default must now hold its computed value, including the language, which was
    // written over the null.
    for (const DefaultValue& entry : first_run_defaults(input)) {
        if (entry.key != keys::settings::kTheme && entry.key != keys::account::kFirstName) {
            EXPECT_EQ(store_.get(entry.record, entry.key), entry.value) << entry.key;
        }
    }
    // Applying the defaults leaves the applied flag unset; only the separate mark call sets it.
    EXPECT_TRUE(store_.get(Record::SystemData, keys::system::kAreDefaultSettingsApplied).is_null());
    mark_first_run_defaults_applied(store_);
    EXPECT_EQ(store_.get(Record::SystemData, keys::system::kAreDefaultSettingsApplied), true);
}

// "You'll remain logged in": the account, the preferences and the selected backend stay.
TEST_F(StoreOperations, ClearingTheApplicationCacheKeepsAccountPreferencesAndBackend) {
    // Fills account, settings, chats, API server, system data and wallet, so each group of records
    // has a value to keep or lose.
    store_.set(Record::Account, keys::account::kAccessToken, "access");
    store_.set(Record::Account, keys::account::kUsername, "ann");
    apply_first_run_defaults(store_, {{"en"}, "https://res.example.com"});
    mark_first_run_defaults_applied(store_);
    store_.set(Record::Settings, keys::settings::kTheme, "dark");
    store_.set(Record::Chats, keys::chat_key("1", keys::ChatPart::Messages), json::array());
    store_.set(Record::ApiServer, keys::api_server::kApiServer, "https://api.example.com");
    store_.set(Record::SystemData, keys::system::kBackendIp, "https://own.example.com");
    store_.set(Record::SystemData, keys::system::kAllReactions, json::array());
    store_.set(Record::Wallet, "stored_wallet_anything", 1);

    clear_application_cache(store_);

    EXPECT_EQ(store_.get(Record::Account, keys::account::kAccessToken), "access");
    EXPECT_EQ(store_.get(Record::Account, keys::account::kUsername), "ann");
    EXPECT_EQ(store_.get(Record::Settings, keys::settings::kTheme), "dark");
    EXPECT_EQ(store_.get(Record::ApiServer, keys::api_server::kApiServer),
              "https://api.example.com");
    EXPECT_EQ(store_.get(Record::SystemData, keys::system::kBackendIp), "https://own.example.com");
    // Still applied: the next start does not write the first-run values over the preferences.
    EXPECT_EQ(store_.get(Record::SystemData, keys::system::kAreDefaultSettingsApplied), true);
    // SystemData is sorted key by key: the backend address and the applied flag stay, while the
    // reactions list goes.
    EXPECT_TRUE(store_.get(Record::SystemData, keys::system::kAllReactions).is_null());
    EXPECT_TRUE(store_.get(Record::Chats, keys::chat_key("1", keys::ChatPart::Messages)).is_null());
    EXPECT_TRUE(store_.get(Record::Wallet, "stored_wallet_anything").is_null());
}

// Each record must sit in exactly one group: cleared whole, kept whole, or SystemData. The set's
// size equals the sum only if no record appears twice, and it equals kRecordNames.size() only if
// none is left out.
TEST_F(StoreOperations, ApplicationCacheSortsEveryRecordOnce) {
    std::set<Record> sorted(kApplicationCacheRecords.begin(), kApplicationCacheRecords.end());
    sorted.insert(kApplicationCacheKeptRecords.begin(), kApplicationCacheKeptRecords.end());
    sorted.insert(Record::SystemData);  // key by key
    EXPECT_EQ(sorted.size(),
              kApplicationCacheRecords.size() + kApplicationCacheKeptRecords.size() + 1);
    EXPECT_EQ(sorted.size(), kRecordNames.size());
}

TEST_F(StoreOperations, RemoveEveryKeyEmptiesTheStore) {
    apply_first_run_defaults(store_, {{"en"}, "https://res.example.com"});
    // A secret account value is written as well, so remove_every_key must delete secret keys too.
    store_.set(Record::Account, keys::account::kPrivateKey, "{\"d\":\"x\"}");
    remove_every_key(store_);
    EXPECT_TRUE(store_.keys().empty());
}

}  // namespace
}  // namespace corvexa::store
