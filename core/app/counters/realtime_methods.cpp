#include "app/counters/realtime_methods.h"

namespace corvexa::app {

void add_realtime_methods(bridge::MethodRegistry& registry, CoreContext& context) {
    auto realtime = std::make_shared<counters::Realtime>(context.api);
    add_counters_methods(registry, context, realtime);
    add_channel_methods(registry, context, std::move(realtime));
}

}  // namespace corvexa::app
