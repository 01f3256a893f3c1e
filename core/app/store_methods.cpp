// settings.*, account.display and store.*: the parts of the local store the UI may see and
// change. Tokens and the private key never cross the bridge: no method here reads them.
#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/methods.h"
#include "app/params.h"
#include "base/build_settings.h"
#include "base/log.h"
#include "store/clear_operations.h"
#include "store/first_run_defaults.h"
#include "store/keys/account.h"
#include "store/secret_keys.h"

namespace corvexa::app {
namespace {

namespace account = store::keys::account;

// What screens show of the signed-in user.
constexpr std::array kAccountDisplayKeys = {
    account::kUsername,
    account::kFirstName,
    account::kLastName,
    account::kThirdName,
    account::kAvatar,
    account::kCustomStatus,
    account::kType,
    account::kMainEmail,
    account::kExtraEmails,
    account::kMainPhone,
    account::kExtraPhones,
    account::kTimezone,
    account::kWeekStart,
    account::kIsPremium,
    account::kIsEnterprise,
    account::kHasDigitalId,
    account::kIsSpecialist,
    account::kIsSpecialistApproved,
    account::kBackground,
    account::kDateJoined,
    account::kIsPublicAccount,
    account::kIsAllowedDirectChats,
    account::kRealPhoto,
    account::kRealFirstName,
    account::kRealLastName,
    account::kRealThirdName,
};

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

using Handler = bridge::MethodHandler;

Handler settings_all(CoreContext& context) {
    return [&context](nlohmann::json, CancellationScope) -> Task<Result<nlohmann::json>> {
        co_return co_await read_keys(context.store, store::Record::Settings, settings_keys());
    };
}

Handler settings_get(CoreContext& context) {
    return [&context](nlohmann::json params, CancellationScope) -> Task<Result<nlohmann::json>> {
        const auto key = text_param(params, "key");
        if (!key || !is_settings_key(*key)) {
            co_return invalid_param("key");
        }
        // g++ 12 cannot co_await inside a braced initializer.
        nlohmann::json value = co_await context.store.get(store::Record::Settings, *key);
        co_return nlohmann::json{{"value", std::move(value)}};
    };
}

Handler settings_set(CoreContext& context) {
    return [&context](nlohmann::json params, CancellationScope) -> Task<Result<nlohmann::json>> {
        const auto key = text_param(params, "key");
        if (!key || !is_settings_key(*key)) {
            co_return invalid_param("key");
        }
        if (!params.contains("value")) {
            co_return invalid_param("value");
        }
        co_await context.store.set(store::Record::Settings, *key, params["value"]);
        co_return nlohmann::json::object();
    };
}

Handler account_display(CoreContext& context) {
    return [&context](nlohmann::json, CancellationScope) -> Task<Result<nlohmann::json>> {
        co_return co_await read_keys(
            context.store, store::Record::Account,
            std::vector<std::string>(kAccountDisplayKeys.begin(), kAccountDisplayKeys.end()));
    };
}

Handler apply_first_run_defaults(CoreContext& context) {
    return [&context](nlohmann::json, CancellationScope) -> Task<Result<nlohmann::json>> {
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
        co_return nlohmann::json{{"applied", applied}};
    };
}

Handler clear_application_cache(CoreContext& context) {
    return [&context](nlohmann::json, CancellationScope) -> Task<Result<nlohmann::json>> {
        co_await store::clear_application_cache(context.store);
        co_return nlohmann::json::object();
    };
}

}  // namespace

void add_store_methods(bridge::MethodRegistry& registry, CoreContext& context) {
    for (const auto key : kAccountDisplayKeys) {
        if (store::is_secret_key(store::Record::Account, key)) {
            throw std::logic_error("a secret key is listed for display");
        }
    }
    registry.add("settings.all", settings_all(context))
        .add("settings.get", settings_get(context))
        .add("settings.set", settings_set(context))
        .add("account.display", account_display(context))
        .add("store.applyFirstRunDefaults", apply_first_run_defaults(context))
        .add("store.clearApplicationCache", clear_application_cache(context));
}

}  // namespace corvexa::app
