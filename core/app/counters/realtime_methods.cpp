/*
 * Creates one shared Realtime over the API context and hands it to the counters methods.
 */
#include "app/counters/realtime_methods.h"

namespace corvexa::app {

void add_realtime_methods(bridge::MethodRegistry& registry, CoreContext& context) {
    add_counters_methods(registry, context, std::make_shared<counters::Realtime>(context.api));
}

}  // namespace corvexa::app
