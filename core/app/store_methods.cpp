// settings.* and store.*: the settings the UI may see and change, and the store's start-up and
// cache operations. Tokens and the private key never cross the bridge: no method here reads them.
#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/methods.h"
#include "base/build_settings.h"
#include "base/log.h"
#include "bridge/typed_method.h"
#include "contract/app.h"
#include "store/clear_operations.h"
#include "store/first_run_defaults.h"

namespace corvexa::app {
namespace {

namespace api = contract::app;
using bridge::invalid_param;

store::DefaultsInput defaults_input(const CoreContext& context) {
    return store::DefaultsInput{.preferred_languages = context.ui.preferred_languages,
                                .resource_host = std::string(settings::kResourceHost)};
}

// The settings keys are exactly those with a first-run default in storedSettings.
std::vector<std::string> settings_keys() {
    std::vector<std::string> keys;
    for (const auto& entry : store::first_run_defaults({})) {
        if (entry.record == store::Record::Settings) {
            keys.emplace_back(entry.key);
        }
    }
    return keys;
}

bool is_settings_key(std::string_view key) {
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

Task<Result<nlohmann::json>> settings_all(CoreContext& context) {
    co_return co_await read_keys(context.store, store::Record::Settings, settings_keys());
}

Task<Result<api::SettingsGet::Result>> settings_get(CoreContext& context,
                                                    api::SettingsGet::Params params) {
    if (!is_settings_key(params.key)) {
        co_return invalid_param("key");
    }
    // g++ 12 cannot co_await inside a braced initializer.
    nlohmann::json value = co_await context.store.get(store::Record::Settings, params.key);
    co_return api::SettingsGet::Result{.value = std::move(value)};
}

Task<Result<Done>> settings_set(CoreContext& context, api::SettingsSet::Params params) {
    if (!is_settings_key(params.key)) {
        co_return invalid_param("key");
    }
    co_await context.store.set(store::Record::Settings, params.key, params.value);
    co_return Done{};
}

Task<Result<api::StoreApplyFirstRunDefaults::Result>> apply_first_run_defaults(
    CoreContext& context) {
    // The flag is stored even when a default could not be written: the next start must not
    // try again and again.
    bool applied = true;
    try {
        co_await store::apply_first_run_defaults(context.store, defaults_input(context));
    } catch (const std::exception& error) {
        applied = false;
        log_error("Applying the first-run defaults failed", error.what());
    }
    co_await store::mark_first_run_defaults_applied(context.store);
    co_return api::StoreApplyFirstRunDefaults::Result{.applied = applied};
}

Task<Result<Done>> clear_application_cache(CoreContext& context) {
    co_await store::clear_application_cache(context.store);
    co_return Done{};
}

}  // namespace

void add_store_methods(bridge::MethodRegistry& registry, CoreContext& context) {
    using bridge::add_method;
    add_method<api::SettingsAll>(registry, [&context](api::SettingsAll::Params, CancellationScope) {
        return settings_all(context);
    });
    add_method<api::SettingsGet>(registry,
                                 [&context](api::SettingsGet::Params params, CancellationScope) {
                                     return settings_get(context, std::move(params));
                                 });
    add_method<api::SettingsSet>(registry,
                                 [&context](api::SettingsSet::Params params, CancellationScope) {
                                     return settings_set(context, std::move(params));
                                 });
    add_method<api::StoreApplyFirstRunDefaults>(
        registry, [&context](api::StoreApplyFirstRunDefaults::Params, CancellationScope) {
            return apply_first_run_defaults(context);
        });
    add_method<api::StoreClearApplicationCache>(
        registry, [&context](api::StoreClearApplicationCache::Params, CancellationScope) {
            return clear_application_cache(context);
        });
}

}  // namespace corvexa::app
