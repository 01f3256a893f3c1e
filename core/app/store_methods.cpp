// settings.* and store.*: the settings the UI may see and change, and the store's start-up and
// cache operations. Tokens and the private key never cross the bridge: no method here reads them.
#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/methods.h"
#include "app/settings_readers.h"
#include "base/build_settings.h"
#include "bridge/typed_method.h"
#include "contract/app.h"
#include "store/clear_operations.h"
#include "store/first_run_defaults.h"

namespace corvexa::app {
namespace {

namespace api = contract::app;
using bridge::invalid_param;

// The preferred languages are asked for afresh on each call, and the resource host comes from the
// build settings.
store::DefaultsInput defaults_input(const SettingsServices& services) {
    return store::DefaultsInput{.preferred_languages = services.preferred_languages(),
                                .resource_host = std::string(settings::kResourceHost)};
}

// The settings keys are exactly those with a first-run default in storedSettings.
std::vector<std::string> settings_keys() {
    // first_run_defaults is listed with an empty input because only each entry's record and key
    // are used here, not its value.
    std::vector<std::string> keys;
    for (const auto& entry : store::first_run_defaults({})) {
        if (entry.record == store::Record::Settings) {
            keys.emplace_back(entry.key);
        }
    }
    return keys;
}

bool is_settings_key(std::string_view key) {
    // The list is built on the first call and reused afterwards, whereas settings_all rebuilds it
    // each time.
    static const std::vector<std::string> known = settings_keys();
    return std::find(known.begin(), known.end(), key) != known.end();
}

Task<nlohmann::json> read_keys(store::Store& store, store::Record record,
                               std::vector<std::string> keys) {
    nlohmann::json values = nlohmann::json::object();
    for (const auto& key : keys) {
        values[key] = co_await store.get(record, key);
    }
    co_return values;
}

Task<Result<nlohmann::json>> settings_all(const SettingsServices& services) {
    co_return co_await read_keys(services.store, store::Record::Settings, settings_keys());
}

Task<Result<api::SettingsGet::Result>> settings_get(const SettingsServices& services,
                                                    api::SettingsGet::Params params) {
    // Refusing keys without a first-run default keeps account keys out of reach. An unknown key,
    // the empty key or an account key gets invalid_param before the store is touched.
    if (!is_settings_key(params.key)) {
        co_return invalid_param("key");
    }
    // g++ 12 cannot co_await inside a braced initializer.
    nlohmann::json value = co_await services.store.get(store::Record::Settings, params.key);
    co_return api::SettingsGet::Result{.value = std::move(value)};
}

Task<Result<Done>> settings_set(const SettingsServices& services, api::SettingsSet::Params params) {
    if (!is_settings_key(params.key)) {
        co_return invalid_param("key");
    }
    // The value is stored before it is published, so a screen reacting to settings.changed reads
    // the new value. Only followed keys are published, and nothing is published when no publisher
    // is set.
    co_await services.store.set(store::Record::Settings, params.key, params.value);
    if (services.publish && is_followed_setting(params.key)) {
        services.publish(
            {{"type", "settings.changed"}, {"key", params.key}, {"value", params.value}});
    }
    co_return Done{};
}

Task<Result<api::StoreApplyFirstRunDefaults::Result>> apply_first_run_defaults(
    const SettingsServices& services) {
    // The store call both writes and marks the defaults, and applied tells the UI whether this
    // call did the writing.
    const bool applied =
        co_await store::apply_and_mark_first_run_defaults(services.store, defaults_input(services));
    co_return api::StoreApplyFirstRunDefaults::Result{.applied = applied};
}

Task<Result<Done>> clear_application_cache(const SettingsServices& services) {
    co_await store::clear_application_cache(services.store);
    co_return Done{};
}

}  // namespace

// Each lambda captures its own copy of services, which the handlers then read by reference, and
// the cancellation scope is ignored.
void add_store_methods(bridge::MethodRegistry& registry, SettingsServices services) {
    using bridge::add_method;
    add_method<api::SettingsAll>(registry, [services](api::SettingsAll::Params, CancellationScope) {
        return settings_all(services);
    });
    add_method<api::SettingsGet>(registry,
                                 [services](api::SettingsGet::Params params, CancellationScope) {
                                     return settings_get(services, std::move(params));
                                 });
    add_method<api::SettingsSet>(registry,
                                 [services](api::SettingsSet::Params params, CancellationScope) {
                                     return settings_set(services, std::move(params));
                                 });
    add_method<api::StoreApplyFirstRunDefaults>(
        registry, [services](api::StoreApplyFirstRunDefaults::Params, CancellationScope) {
            return apply_first_run_defaults(services);
        });
    add_method<api::StoreClearApplicationCache>(
        registry, [services](api::StoreClearApplicationCache::Params, CancellationScope) {
            return clear_application_cache(services);
        });
}

}  // namespace corvexa::app
