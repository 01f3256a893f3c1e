// dates.*: the user's zone and date labels for the UI.
#pragma once

#include "app/core_runtime.h"
#include "bridge/method_registry.h"

namespace corvexa::app {

void add_dates_methods(bridge::MethodRegistry& registry, CoreContext& context);

}  // namespace corvexa::app
