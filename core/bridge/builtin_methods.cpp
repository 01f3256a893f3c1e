/*
 * Registers bridge.ping, which answers with its params exactly as received.
 */
#include "bridge/builtin_methods.h"

#include "bridge/typed_method.h"
#include "contract/bridge.h"

namespace corvexa::bridge {
namespace {

// The scope goes unused: ping finishes at once.
Task<Result<nlohmann::json>> ping(nlohmann::json params, CancellationScope /*scope*/) {
    co_return params;
}

}  // namespace

void add_builtin_methods(MethodRegistry& registry) {
    add_method<contract::bridge::BridgePing>(registry, ping);
}

}  // namespace corvexa::bridge
