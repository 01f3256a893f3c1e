/*
 * Turns the raw settings record and the stored week start into the view that screens show. Missing
 * keys and values of the wrong type fall back to each setting's first-start value. flag and text
 * do the typed lookups, and has_catalogue checks a language against kCatalogueLanguages.
 * catalogue_language and system_language map stored or system tags onto that list, with English as
 * the last resort. is_followed_setting tells the store methods which writes to publish.
 */
#include "app/settings_readers.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "store/keys/settings.h"
#include "store/week_start.h"

namespace corvexa::app {
namespace {

bool has_catalogue(std::string_view language) {
    return std::ranges::find(kCatalogueLanguages, language) != kCatalogueLanguages.end();
}

// A record that is not an object, a missing key or a value that is not a boolean each give
// first_start.
bool flag(const nlohmann::json& settings, std::string_view key, bool first_start) {
    if (!settings.is_object()) {
        return first_start;
    }
    const auto found = settings.find(std::string(key));
    return found != settings.end() && found->is_boolean() ? found->get<bool>() : first_start;
}

std::string text(const nlohmann::json& settings, std::string_view key, std::string_view fallback) {
    if (settings.is_object()) {
        if (const auto found = settings.find(std::string(key));
            found != settings.end() && found->is_string()) {
            return found->get<std::string>();
        }
    }
    return std::string(fallback);
}

}  // namespace

bool is_followed_setting(std::string_view key) {
    namespace keys = store::keys::settings;
    constexpr std::array<std::string_view, 6> kFollowed{
        keys::kTheme,
        keys::kLanguage,
        keys::kUseCustomTimezone,
        keys::kUseFirstDayOfTheWeekBasedOnCurrentLocation,
        keys::kReplaceMomentsWithBlogs,
        keys::kReplaceCallsWithContacts};
    return std::ranges::find(kFollowed, key) != kFollowed.end();
}

std::string catalogue_language(std::string_view stored) {
    return has_catalogue(stored) ? std::string(stored) : std::string("en");
}

std::string system_language(std::span<const std::string> languages) {
    for (const auto& tag : languages) {
        // The primary subtag is the text before the first '-' or '_', lowercased by hand for ASCII
        // letters only, so "PT_br" gives "pt". A tag with neither separator is taken whole.
        std::string primary = tag.substr(0, tag.find_first_of("-_"));
        std::ranges::transform(primary, primary.begin(), [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        });
        if (has_catalogue(primary)) {
            return primary;
        }
    }
    return "en";
}

SettingsView read_settings(const nlohmann::json& settings, const nlohmann::json& account_week_start,
                           const SettingsInputs& inputs) {
    namespace keys = store::keys::settings;
    SettingsView view;
    const std::string theme = text(settings, keys::kTheme, "auto");
    // Any theme other than "light" or "dark" follows the system, including "auto", an unset value
    // and an unknown string.
    view.follow_system_theme = theme != "light" && theme != "dark";
    view.dark = theme == "dark" || (view.follow_system_theme && inputs.system_prefers_dark);
    view.language = catalogue_language(text(settings, keys::kLanguage, "auto"));
    view.use_custom_timezone = flag(settings, keys::kUseCustomTimezone, false);
    const bool week_from_location =
        flag(settings, keys::kUseFirstDayOfTheWeekBasedOnCurrentLocation, true);
    // The stored day counts only when the location switch is explicitly off and the value is an
    // integer within the Monday to Sunday range. Otherwise the day comes from the location tag.
    // Example: switch false with 3 gives 3, while switch false with 9 falls back to the location.
    const bool stored_day_fits = account_week_start.is_number_integer() &&
                                 account_week_start.get<int>() >= store::kWeekStartsMonday &&
                                 account_week_start.get<int>() <= store::kWeekStartsSunday;
    view.week_start = !week_from_location && stored_day_fits
                          ? account_week_start.get<int>()
                          : store::first_day_of_week(inputs.location_tag.empty()
                                                         ? std::string_view("en-US")
                                                         : std::string_view(inputs.location_tag));
    view.replace_moments_with_blogs = flag(settings, keys::kReplaceMomentsWithBlogs, false);
    view.replace_calls_with_contacts = flag(settings, keys::kReplaceCallsWithContacts, false);
    view.debug_mode = flag(settings, keys::kEnableDebugMode, false);
    return view;
}

}  // namespace corvexa::app
