// counters.* and channels.*: the counters record and the realtime channels of screens
// (counters_methods.cpp, channel_methods.cpp).
#pragma once

#include <memory>

#include "app/core_runtime.h"
#include "app/counters/realtime.h"
#include "bridge/method_registry.h"

namespace corvexa::app {

void add_realtime_methods(bridge::MethodRegistry& registry, CoreContext& context);

// Each half, on a shared state.
void add_counters_methods(bridge::MethodRegistry& registry, CoreContext& context,
                          std::shared_ptr<counters::Realtime> realtime);
void add_channel_methods(bridge::MethodRegistry& registry, CoreContext& context,
                         std::shared_ptr<counters::Realtime> realtime);

}  // namespace corvexa::app
