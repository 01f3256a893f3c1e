#include "app/methods.h"

namespace corvexa::app {

void add_core_methods(bridge::MethodRegistry& registry, CoreContext& context) {
    add_app_methods(registry, context);
    add_store_methods(registry, context);
    add_navigation_methods(registry, context);
    add_pending_methods(registry);
}

}  // namespace corvexa::app
