/*
 * Reads the interface language and the user's zone setting from the store and turns them into
 * DateConventions, then into DateLabels. Each function awaits the store afresh.
 * read_date_conventions gets the zone through read_user_zone_text, which reads the account zone
 * only when the custom-zone setting is exactly true.
 */
#include "dates/current_labels.h"

#include "dates/zone_offset.h"
#include "store/keys/account.h"
#include "store/keys/settings.h"

namespace corvexa::dates {

Task<std::string> read_user_zone_text(store::Store& store) {
    const nlohmann::json use_custom =
        co_await store.get(store::Record::Settings, store::keys::settings::kUseCustomTimezone);
    // Comparing with true means a missing, null or non-boolean setting counts as off.
    if (use_custom != true) {
        co_return std::string();
    }
    const nlohmann::json zone =
        co_await store.get(store::Record::Account, store::keys::account::kTimezone);
    co_return zone.is_string() ? zone.get<std::string>() : std::string();
}

Task<DateConventions> read_date_conventions(store::Store& store) {
    DateConventions conventions;
    const nlohmann::json language =
        co_await store.get(store::Record::Settings, store::keys::settings::kLanguage);
    // A missing or non-string language keeps the default "en" from DateConventions.
    if (language.is_string()) {
        conventions.language = language.get<std::string>();
    }
    const std::string zone_text = co_await read_user_zone_text(store);
    conventions.zone_offset_minutes = zone_offset_minutes(zone_text);
    co_return conventions;
}

Task<DateLabels> current_date_labels(store::Store& store) {
    DateConventions conventions = co_await read_date_conventions(store);
    co_return DateLabels(std::move(conventions));
}

}  // namespace corvexa::dates
