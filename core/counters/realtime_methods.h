// counters.*: the counters record and the root's counters channel, consumed here in the core
// (counters_methods.cpp); channels.*: raw channels for development tools (channel_methods.cpp).
#pragma once

#include <memory>

#include "base/executor.h"
#include "bridge/method_registry.h"
#include "counters/realtime.h"
#include "net/api_context.h"

namespace corvexa::counters {

// What the counters need: the API context (the REST calls, the channel, the update publisher) and
// the loop the reloads run on.
struct CountersServices {
    net::ApiContext& api;
    LoopExecutor loop;
};

void add_counters_methods(bridge::MethodRegistry& registry, CountersServices services,
                          std::shared_ptr<counters::Realtime> realtime);

// Development tools only (corvexa-web registers them): channels.open passes a channel's raw
// frames to the page. Screens never get raw frames: an area opens its channel in the core,
// consumes the frames there and publishes its own typed updates (as counters.openChannel does).
void add_raw_channel_methods(bridge::MethodRegistry& registry, net::ApiContext& api);

}  // namespace corvexa::counters
