// app.*: what the UI learns from the core when it starts.
#include "app/debug_log_forwarding.h"
#include "app/methods.h"
#include "app/navigation/truthy.h"
#include "app/params.h"
#include "base/build_settings.h"
#include "store/keys/settings.h"

namespace corvexa::app {
namespace {

std::vector<std::string> text_list(const nlohmann::json& value) {
    std::vector<std::string> texts;
    if (value.is_array()) {
        for (const auto& item : value) {
            if (item.is_string()) {
                texts.push_back(item.get<std::string>());
            }
        }
    }
    return texts;
}

}  // namespace

void add_app_methods(bridge::MethodRegistry& registry, CoreContext& context) {
    // app.start {languages: [text], userAgent: text, host?: text} -> {version, productionBuild}
    // The web view's preferred languages and user agent feed the first-run defaults and the
    // device id; the page's host name and the stored debug mode switch the core's debug log.
    registry.add(
        "app.start",
        [&context](nlohmann::json params, CancellationScope) -> Task<Result<nlohmann::json>> {
            if (!params.is_object()) {
                co_return invalid_param("languages");
            }
            context.ui.preferred_languages = text_list(params.value("languages", nlohmann::json()));
            context.ui.user_agent = text_param(params, "userAgent").value_or("");
            context.ui.page_host = text_param(params, "host").value_or("");
            const nlohmann::json debug_mode = co_await context.store.get(
                store::Record::Settings, store::keys::settings::kEnableDebugMode);
            apply_debug_log_rule(is_truthy(debug_mode), context.ui.page_host);
            co_return nlohmann::json{{"version", settings::kClientVersion},
                                     {"productionBuild", settings::kProductionBuild}};
        });
}

}  // namespace corvexa::app
