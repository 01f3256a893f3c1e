// What the stored settings mean to the screens that read them: the palette, the catalogue, the
// first day of the week and the switches screens follow while shown.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace corvexa::app {

// The languages the client has a catalogue of.
inline constexpr std::array<std::string_view, 6> kCatalogueLanguages{"en", "ru", "es",
                                                                     "fr", "de", "pt"};

// The catalogue a stored language shows: its own when one exists, else English ("auto" too).
[[nodiscard]] std::string catalogue_language(std::string_view stored);
// "Use system language": the first of the web view's languages whose primary subtag has a
// catalogue ("de-AT" gives "de"), else English.
[[nodiscard]] std::string system_language(std::span<const std::string> languages);

// The settings other screens follow while shown (the theme, the language, the time zone and
// week switches, the bottom menu's replacements): a change of one is published as
// settings.changed.
[[nodiscard]] bool is_followed_setting(std::string_view key);

struct SettingsInputs {
    bool system_prefers_dark = false;
    std::string location_tag;  // the web view's first language tag, for the week's first day
};

struct SettingsView {
    bool dark = false;
    bool follow_system_theme =
        false;  // "auto": a change of the system's preference applies at once
    std::string language;
    bool use_custom_timezone = false;
    int week_start = 1;  // 1 Monday … 7 Sunday
    bool replace_moments_with_blogs = false;
    bool replace_calls_with_contacts = false;
    bool debug_mode = false;

    bool operator==(const SettingsView&) const = default;
};

// `settings`: the settings record (key -> value); `account_week_start`: the stored
// stored_account_week_start. A value of the wrong type reads as the setting's first-start value.
[[nodiscard]] SettingsView read_settings(const nlohmann::json& settings,
                                         const nlohmann::json& account_week_start,
                                         const SettingsInputs& inputs);

}  // namespace corvexa::app
