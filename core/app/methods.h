// Registers every bridge method of the core.
#pragma once

#include "app/core_runtime.h"
#include "bridge/method_registry.h"

namespace corvexa::app {

void add_core_methods(bridge::MethodRegistry& registry, CoreContext& context);

// Per area; add_core_methods calls them all.
void add_app_methods(bridge::MethodRegistry& registry, CoreContext& context);
void add_store_methods(bridge::MethodRegistry& registry, CoreContext& context);
void add_navigation_methods(bridge::MethodRegistry& registry, CoreContext& context);
// Placeholders answering "not available yet" for methods of areas still to come.
void add_pending_methods(bridge::MethodRegistry& registry);

}  // namespace corvexa::app
