// app.*: what the UI learns from the core when it starts.
#include "app/debug_log_forwarding.h"
#include "app/methods.h"
#include "app/navigation/truthy.h"
#include "base/build_settings.h"
#include "bridge/typed_method.h"
#include "contract/app.h"
#include "store/first_run_defaults.h"
#include "store/keys/settings.h"

namespace corvexa::app {

namespace api = contract::app;

void add_app_methods(bridge::MethodRegistry& registry, UiEnvironment& ui, store::Store& store) {
    // The web view's preferred languages and user agent feed the first-run defaults and the
    // device id; the page's host name and the stored debug mode switch the core's debug log. On
    // the first start (or after the store was cleared) the defaults are applied before the
    // answer, so the page that asked starts on a filled store.
    bridge::add_method<api::AppStart>(
        registry,
        [&ui, &store](api::AppStart::Params params,
                      CancellationScope) -> Task<Result<api::AppStart::Result>> {
            ui.preferred_languages = params.languages.value_or(std::vector<std::string>{});
            ui.user_agent = params.user_agent.value_or("");
            ui.page_host = params.host.value_or("");
            // Named: g++ 12 destroys a temporary made inside a co_await expression twice.
            store::DefaultsInput defaults{.preferred_languages = ui.preferred_languages,
                                          .resource_host = std::string(settings::kResourceHost)};
            co_await store::apply_first_run_defaults_once(store, std::move(defaults));
            const nlohmann::json debug_mode = co_await store.get(
                store::Record::Settings, store::keys::settings::kEnableDebugMode);
            apply_debug_log_rule(is_truthy(debug_mode), ui.page_host);
            co_return api::AppStart::Result{.version = std::string(settings::kClientVersion),
                                            .production_build = settings::kProductionBuild};
        });
}

}  // namespace corvexa::app
