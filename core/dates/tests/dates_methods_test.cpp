// dates.* through a real dispatcher on a real runtime: labels follow the stored language and zone,
// and the week starts by the location rule or the stored choice.
#include <gtest/gtest.h>

#include "app/core_runtime.h"
#include "app/tests/bridge_connection.h"
#include "base/testing/temp_dir.h"
#include "store/keys/account.h"
#include "store/sync_store.h"

namespace corvexa::app {
namespace {

using nlohmann::json;
using testing::Connection;

// A runtime over a store that already holds the account's zone and week start.
class DatesMethods : public ::testing::Test {
  protected:
    DatesMethods() {
        {
            // The seeding store lives only inside this block, so it is destroyed before the
            // runtime opens the same directory and reads the zone text and week start 7.
            store::SyncStore seeded(dir_.path());
            seeded.set(store::Record::Account, store::keys::account::kTimezone, "UTC -05:30");
            seeded.set(store::Record::Account, store::keys::account::kWeekStart, 7);
        }
        runtime_ = std::make_unique<CoreRuntime>(CoreOptions{.data_dir = dir_.path()});
        ui_ = std::make_unique<Connection>(*runtime_);
    }
    DatesMethods(const DatesMethods&) = delete;
    DatesMethods& operator=(const DatesMethods&) = delete;
    DatesMethods(DatesMethods&&) = delete;
    DatesMethods& operator=(DatesMethods&&) = delete;
    ~DatesMethods() override = default;

    void set(const char* key, const json& value) {
        // Settings go through the UI's own settings.set method, so the tests see the same path the
        // interface uses.
        ui_->call("settings.set", {{"key", key}, {"value", value}});
    }

    // Members are destroyed in reverse order: the connection first, then the runtime, and the
    // temporary directory last.
    corvexa::testing::TempDir dir_;
    std::unique_ptr<CoreRuntime> runtime_;
    std::unique_ptr<Connection> ui_;  // goes before the runtime
};

TEST_F(DatesMethods, TheZoneTextCountsOnlyWhileTheSettingIsOn) {
    // While the custom-zone setting is off, the stored zone text is hidden and the offset is null,
    // even though the seeded text is present.
    EXPECT_EQ(ui_->call("dates.reloadTimeZone")["result"],
              (json{{"zoneText", ""}, {"offsetMinutes", nullptr}, {"language", "en"}}));
    set("stored_settings_useCustomTimezone", true);
    set("stored_settings_language", "ru");
    EXPECT_EQ(ui_->call("dates.reloadTimeZone")["result"],
              (json{{"zoneText", "UTC -05:30"}, {"offsetMinutes", -330}, {"language", "ru"}}));
}

TEST_F(DatesMethods, FormatLabelsABatchInTheStoredLanguageAndZone) {
    set("stored_settings_useCustomTimezone", true);
    set("stored_settings_language", "de");
    // 03:00 UTC at -330 is 21:30 on 4 March in German. [0, 90] is one minute. A value that is not
    // a date gives null rather than failing the batch.
    const json items = json::array({
        {{"kind", "formatted"}, {"value", "2024-03-05T03:00:00Z"}, {"pattern", "d. MMMM HH:mm"}},
        {{"kind", "ageInBrackets"}, {"value", {0, 90}}},
        {{"kind", "isoToSeconds"}, {"value", "2024-03-05T15:07:09Z"}},
        {{"kind", "longDate"}, {"value", "not a date"}},
    });
    EXPECT_EQ(ui_->call("dates.format", {{"items", items}})["result"]["labels"],
              (json{"4. März 21:30", "( 1min)", 1709651229, nullptr}));

    // One unknown kind fails the whole call with -32000, and the error names the item's path. An
    // "items" value that is not an array is refused with the same code.
    const json unknown = json::array({{{"kind", "clock"}, {"value", 0}}, {{"kind", "weekday"}}});
    const json refused = ui_->call("dates.format", {{"items", unknown}});
    EXPECT_EQ(refused["error"]["code"], -32000);
    EXPECT_NE(refused.dump().find("items[1].kind"), std::string::npos) << refused;
    EXPECT_EQ(ui_->call("dates.format", {{"items", "x"}})["error"]["code"], -32000);
}

TEST_F(DatesMethods, TheWeekStartsByLocationOrByTheStoredChoice) {
    struct Case {
        const char* tag;
        int week_start;
    };
    set("stored_settings_useFirstDayOfTheWeekBasedOnCurrentLocation", true);
    // With the location rule on, the week start follows the language tag: Monday (1) for en-GB and
    // ru, Sunday (7) for en-US. With it off, the seeded 7 wins even for en-GB.
    for (const Case& c : {Case{"en-GB", 1}, Case{"en-US", 7}, Case{"ru", 1}}) {
        ui_->call("app.start", {{"languages", {c.tag}}});
        EXPECT_EQ(ui_->call("dates.weekStart")["result"]["weekStart"], c.week_start) << c.tag;
    }
    set("stored_settings_useFirstDayOfTheWeekBasedOnCurrentLocation", false);
    ui_->call("app.start", {{"languages", {"en-GB"}}});
    EXPECT_EQ(ui_->call("dates.weekStart")["result"]["weekStart"], 7);  // stored
}

}  // namespace
}  // namespace corvexa::app
