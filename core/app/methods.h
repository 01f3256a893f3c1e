// The wiring: builds each area's service once, from the narrow parts it needs, and registers
// every bridge method of the core. Only this file and the runtime see the whole CoreContext.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/core_runtime.h"
#include "app/ui_environment.h"
#include "bridge/method_registry.h"
#include "net/api_context.h"
#include "net/api_settings.h"
#include "store/store.h"

namespace corvexa::app {

void add_core_methods(bridge::MethodRegistry& registry, CoreContext& context);

// app.start: what the web view reports about itself lands in `ui`; the stored debug mode and the
// page's host switch the debug log.
void add_app_methods(bridge::MethodRegistry& registry, UiEnvironment& ui, store::Store& store);

// settings.* and store.*.
struct SettingsServices {
    store::Store& store;
    // The first-run defaults follow the web view's languages.
    std::function<std::vector<std::string>()> preferred_languages;
    // A change of a setting other screens follow is published as settings.changed.
    net::UpdatePublisher publish;
};
void add_store_methods(bridge::MethodRegistry& registry, SettingsServices services);

// The settings and about screens: settings.readers, settings.useSystemLanguage,
// settings.setPush, maintenance.* and about.info.
struct SettingsScreenServices {
    net::ApiContext& api;
    // The web view's languages, for the first day of the week when the UI gives none.
    std::function<std::vector<std::string>()> preferred_languages;
};
void add_settings_screen_methods(bridge::MethodRegistry& registry, SettingsScreenServices services);
void add_maintenance_methods(bridge::MethodRegistry& registry, net::ApiContext& api);
void add_about_methods(bridge::MethodRegistry& registry, store::Store& store);

// "Test connection stability": the resolved server is the primary built-in one or a test server.
[[nodiscard]] bool connection_is_stable(std::string_view server, const net::ApiSettings& settings);

// Placeholders answering "not available yet" for methods of areas still to come.
void add_pending_methods(bridge::MethodRegistry& registry);

}  // namespace corvexa::app
