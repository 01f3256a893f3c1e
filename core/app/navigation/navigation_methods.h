// navigation.* and app.rootState: the decisions behind the root screen, the two navigation guards
// and the splash screen.
#pragma once

#include "app/ui_environment.h"
#include "base/executor.h"
#include "bridge/method_registry.h"
#include "net/api_context.h"
#include "store/store.h"

namespace corvexa::app {

struct NavigationServices {
    store::Store& store;
    // Token validation, visit tracking, the splash screen's waits.
    net::ApiContext& api;
    // Work that goes on after a call answered (token validation, visit tracking, a push link).
    LoopExecutor loop;
    // The "navigate" update.
    net::UpdatePublisher publish;
    // The page's host name, for the debug log's rule.
    const UiEnvironment& ui;
};

void add_navigation_methods(bridge::MethodRegistry& registry, NavigationServices services);

}  // namespace corvexa::app
