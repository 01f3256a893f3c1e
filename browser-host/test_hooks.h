// Methods corvexa-web adds with --test-hooks, for browser tests only: they read and write any
// stored value, which the client's own methods never allow. Never part of the desktop host.
//
//   dev.storeGet {record, key} -> {value}
//   dev.storeSet {record, key, value}      a null value removes the key
#pragma once

#include "bridge/method_registry.h"
#include "net/api_context.h"
#include "store/store.h"

namespace corvexa::web {

void add_test_hook_methods(bridge::MethodRegistry& registry, store::Store& store);

// The raw channels every corvexa-web has, and the test hooks.
void add_development_methods(bridge::MethodRegistry& registry, net::ApiContext& api);

}  // namespace corvexa::web
