// app.*: what the UI learns from the core when it starts.
#include "app/methods.h"
#include "base/build_settings.h"
#include "bridge/typed_method.h"
#include "contract/app.h"

namespace corvexa::app {

namespace api = contract::app;

void add_app_methods(bridge::MethodRegistry& registry, UiEnvironment& ui) {
    // The web view's preferred languages and user agent feed the first-run defaults and the
    // device id.
    bridge::add_method<api::AppStart>(
        registry,
        [&ui](api::AppStart::Params params,
              CancellationScope) -> Task<Result<api::AppStart::Result>> {
            ui.preferred_languages = params.languages.value_or(std::vector<std::string>{});
            ui.user_agent = params.user_agent.value_or("");
            co_return api::AppStart::Result{.version = std::string(settings::kClientVersion),
                                            .production_build = settings::kProductionBuild};
        });
}

}  // namespace corvexa::app
