// Methods of the bridge itself.
#pragma once

#include "bridge/method_registry.h"

namespace corvexa::bridge {

// bridge.ping: answers with its params unchanged ({} when the request had none). Lets the UI and
// tests check the round trip.
void add_builtin_methods(MethodRegistry& registry);

}  // namespace corvexa::bridge
