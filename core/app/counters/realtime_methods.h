// counters.*: the counters record and the root's counters channel, consumed here in the core
// (counters_methods.cpp); channels.*: raw channels for development tools (channel_methods.cpp).
#pragma once

#include <memory>

#include "app/core_runtime.h"
#include "app/counters/realtime.h"
#include "bridge/method_registry.h"

namespace corvexa::app {

void add_realtime_methods(bridge::MethodRegistry& registry, CoreContext& context);

void add_counters_methods(bridge::MethodRegistry& registry, CoreContext& context,
                          std::shared_ptr<counters::Realtime> realtime);

// Development tools only (corvexa-web registers them): channels.open passes a channel's raw
// frames to the page. Screens never get raw frames: an area opens its channel in the core,
// consumes the frames there and publishes its own typed updates (as counters.openChannel does).
void add_raw_channel_methods(bridge::MethodRegistry& registry, CoreContext& context);

}  // namespace corvexa::app
