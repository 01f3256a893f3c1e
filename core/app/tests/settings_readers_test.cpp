// What the stored settings mean to their readers: the palette, the catalogue, the week's first
// day and the switches.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/settings_readers.h"

namespace corvexa::app {
namespace {

using nlohmann::json;

// "dark" and "light" ignore the system setting. "auto", a missing value and an unknown value such
// as "purple" all follow the system, and then dark matches system_prefers_dark.
TEST(SettingsReaders, PaletteFollowsTheThemeOrTheSystem) {
    struct Case {
        json theme;
        bool system_dark;
        bool dark;
        bool follow;
    };
    const std::vector<Case> cases = {
        {"dark", false, true, false}, {"light", true, false, false}, {"auto", true, true, true},
        {"auto", false, false, true}, {nullptr, true, true, true},   {"purple", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theme.dump() + (c.system_dark ? " on a dark system" : ""));
        const auto view = read_settings({{"stored_settings_theme", c.theme}}, nullptr,
                                        {.system_prefers_dark = c.system_dark});
        EXPECT_EQ(view.dark, c.dark);
        EXPECT_EQ(view.follow_system_theme, c.follow);
    }
}

// The lookup is case-sensitive: "DE" gets no catalogue and falls back to English, just like
// "auto", "it" and the empty string.
TEST(SettingsReaders, LanguagesWithoutACatalogueShowEnglish) {
    struct Case {
        std::string stored;
        std::string shown;
    };
    for (const auto& c : std::vector<Case>{
             {"de", "de"}, {"pt", "pt"}, {"auto", "en"}, {"it", "en"}, {"", "en"}, {"DE", "en"}}) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(catalogue_language(c.stored), c.shown);
        EXPECT_EQ(read_settings({{"stored_settings_language", c.stored}}, nullptr, {}).language,
                  c.shown);
    }
}

// The region part is ignored whether it is joined by '-' or '_', and the language part is matched
// regardless of case, as "PT_br" shows. The first listed language that has a catalogue wins even
// if English comes later, and an empty list gives English.
TEST(SettingsReaders, SystemLanguageIsTheFirstWithACatalogue) {
    struct Case {
        std::vector<std::string> languages;
        std::string language;
    };
    const std::vector<Case> cases = {
        {{"it-IT", "de-AT", "fr"}, "de"},
        {{"PT_br"}, "pt"},
        {{"ru", "en"}, "ru"},
        {{"it", "ja"}, "en"},
        {{}, "en"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(system_language(c.languages), c.language);
    }
}

// When the location flag is true or missing, the location tag decides: de-DE gives 1 and en-US
// gives 7. When the flag is false, the stored account day is used, but only if it is a number in
// range. A 9 or the string "3" falls back to the tag, and an empty tag gives 7.
TEST(SettingsReaders, WeekStartsByLocationUnlessTheAccountChoiceIsUsed) {
    const auto week_start = [](json from_location, json stored, std::string tag) {
        return read_settings(
                   {{"stored_settings_useFirstDayOfTheWeekBasedOnCurrentLocation", from_location}},
                   stored, {.location_tag = std::move(tag)})
            .week_start;
    };
    struct Case {
        json from_location;
        json stored;
        std::string tag;
        int week_start;
    };
    const std::vector<Case> cases = {
        {true, 3, "de-DE", 1},    {true, 3, "en-US", 7},   {nullptr, 3, "en-US", 7},
        {false, 3, "en-US", 3},   {false, 7, "de-DE", 7},  {false, 9, "de-DE", 1},
        {false, "3", "en-US", 7}, {false, nullptr, "", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from_location.dump() + " " + c.stored.dump() + " " + c.tag);
        EXPECT_EQ(week_start(c.from_location, c.stored, c.tag), c.week_start);
    }
}

// With nothing stored, every switch is off and the theme follows the system. A value of the wrong
// type, such as "yes", counts as unset rather than as true.
TEST(SettingsReaders, SwitchesReadTheirFirstStartValueWhenUnsetOrMistyped) {
    EXPECT_EQ(read_settings(json::object(), nullptr, {}),
              (SettingsView{.follow_system_theme = true, .language = "en", .week_start = 7}));
    const auto view = read_settings({{"stored_settings_useCustomTimezone", true},
                                     {"stored_settings_replaceMomentsWithBlogs", true},
                                     {"stored_settings_replaceCallsWithContacts", "yes"},
                                     {"stored_settings_enableDebugMode", true}},
                                    nullptr, {});
    EXPECT_TRUE(view.use_custom_timezone);
    EXPECT_TRUE(view.replace_moments_with_blogs);
    EXPECT_FALSE(view.replace_calls_with_contacts);
    EXPECT_TRUE(view.debug_mode);
}

}  // namespace
}  // namespace corvexa::app
