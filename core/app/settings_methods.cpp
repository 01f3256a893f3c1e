// settings.readers, settings.useSystemLanguage and settings.setPush: what the stored settings
// mean to the screens that read them, the system's language, and the push switch.
#include <string>
#include <vector>

#include "app/methods.h"
#include "app/settings_readers.h"
#include "bridge/typed_method.h"
#include "contract/app.h"
#include "store/first_run_defaults.h"
#include "store/keys/account.h"
#include "store/keys/settings.h"

namespace corvexa::app {
namespace {

using nlohmann::json;
namespace api = contract::app;
namespace settings_keys = store::keys::settings;

// Builds the record that read_settings expects by asking the store for each key whose first-run
// default belongs to the Settings record, so it holds the same keys settings.all lists. The
// defaults are listed with an empty input because only their keys are used.
Task<json> settings_record(store::Store& store) {
    json values = json::object();
    for (const auto& entry : store::first_run_defaults({})) {
        if (entry.record == store::Record::Settings) {
            values[std::string(entry.key)] = co_await store.get(store::Record::Settings, entry.key);
        }
    }
    co_return values;
}

// The user name the push identity of this device signs in as: the stored one while the push
// switch is on (unset counts as on, its first-start value).
std::optional<std::string> push_username(const json& push_switch, const json& username) {
    // Only an explicit false turns push off: null, a missing value or any other type keeps it on.
    // An absent, non-string or empty user name gives no identity. Example: switch null and name
    // "x" gives "x", while switch false gives nullopt.
    if (push_switch == json(false) || !username.is_string() ||
        username.get<std::string>().empty()) {
        return std::nullopt;
    }
    return username.get<std::string>();
}

// The switch comes from the Settings record and the name from the Account record. set_push calls
// this after writing, so its answer reflects the new switch.
Task<std::optional<std::string>> stored_push_username(store::Store& store) {
    const json push_switch =
        co_await store.get(store::Record::Settings, settings_keys::kPushNotifications);
    const json username =
        co_await store.get(store::Record::Account, store::keys::account::kUsername);
    co_return push_username(push_switch, username);
}

Task<Result<api::SettingsReaders::Result>> readers(SettingsScreenServices services,
                                                   api::SettingsReaders::Params params) {
    store::Store& store = services.api.store;
    const json values = co_await settings_record(store);
    const json week_start =
        co_await store.get(store::Record::Account, store::keys::account::kWeekStart);
    // Languages sent with the call win. The service's preferred languages are asked for only when
    // none were sent and the service is set. Only the first tag is used, as the location for the
    // week's first day, and an empty one makes read_settings use "en-US".
    std::vector<std::string> languages = params.languages.value_or(std::vector<std::string>{});
    if (languages.empty() && services.preferred_languages) {
        languages = services.preferred_languages();
    }
    // An omitted system preference counts as light, so "auto" then reads as light.
    const SettingsView view =
        read_settings(values, week_start,
                      {.system_prefers_dark = params.system_prefers_dark.value_or(false),
                       .location_tag = languages.empty() ? std::string() : languages.front()});
    std::optional<std::string> username = co_await stored_push_username(store);
    co_return api::SettingsReaders::Result{
        .dark = view.dark,
        .follow_system_theme = view.follow_system_theme,
        .language = view.language,
        .use_custom_timezone = view.use_custom_timezone,
        .week_start = view.week_start,
        .replace_moments_with_blogs = view.replace_moments_with_blogs,
        .replace_calls_with_contacts = view.replace_calls_with_contacts,
        .debug_mode = view.debug_mode,
        .push_username = std::move(username),
    };
}

// Stores the catalogue language picked from the given tags, which is English when none fits. It
// then publishes settings.changed so screens following the language update without reading again;
// with no publisher set, nothing is published.
Task<Result<api::SettingsUseSystemLanguage::Result>> use_system_language(
    SettingsScreenServices services, api::SettingsUseSystemLanguage::Params params) {
    std::string language = system_language(params.languages);
    json value = language;
    co_await services.api.store.set(store::Record::Settings, settings_keys::kLanguage, value);
    if (services.api.publish_update) {
        services.api.publish_update(
            {{"type", "settings.changed"}, {"key", settings_keys::kLanguage}, {"value", value}});
    }
    co_return api::SettingsUseSystemLanguage::Result{.language = std::move(language)};
}

Task<Result<api::SettingsSetPush::Result>> set_push(SettingsScreenServices services,
                                                    api::SettingsSetPush::Params params) {
    // The switch is written before it is read back, so the answer's user name follows the new
    // value, and off gives none.
    json value = params.enabled;
    co_await services.api.store.set(store::Record::Settings, settings_keys::kPushNotifications,
                                    value);
    std::optional<std::string> username = co_await stored_push_username(services.api.store);
    co_return api::SettingsSetPush::Result{.push_username = std::move(username)};
}

}  // namespace

// Each lambda keeps its own copy of services and ignores the cancellation scope. The maintenance
// and about methods are registered with the same api services.
void add_settings_screen_methods(bridge::MethodRegistry& registry,
                                 SettingsScreenServices services) {
    using bridge::add_method;
    add_method<api::SettingsReaders>(
        registry, [services](api::SettingsReaders::Params params, CancellationScope) {
            return readers(services, std::move(params));
        });
    add_method<api::SettingsUseSystemLanguage>(
        registry, [services](api::SettingsUseSystemLanguage::Params params, CancellationScope) {
            return use_system_language(services, std::move(params));
        });
    add_method<api::SettingsSetPush>(
        registry, [services](api::SettingsSetPush::Params params, CancellationScope) {
            return set_push(services, params);
        });
    add_maintenance_methods(registry, services.api);
    add_about_methods(registry, services.api.store);
}

}  // namespace corvexa::app
