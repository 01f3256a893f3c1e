// The wiring: builds each area's service once, from the narrow parts it needs, and registers
// every bridge method of the core. Only this file and the runtime see the whole CoreContext.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/core_runtime.h"
#include "app/ui_environment.h"
#include "bridge/method_registry.h"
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
};
void add_store_methods(bridge::MethodRegistry& registry, SettingsServices services);

// Placeholders answering "not available yet" for methods of areas still to come.
void add_pending_methods(bridge::MethodRegistry& registry);

}  // namespace corvexa::app
