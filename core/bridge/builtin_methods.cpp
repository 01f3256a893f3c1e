#include "bridge/builtin_methods.h"

namespace corvexa::bridge {
namespace {

Task<Result<nlohmann::json>> ping(nlohmann::json params, CancellationScope /*scope*/) {
    co_return params;
}

}  // namespace

void add_builtin_methods(MethodRegistry& registry) {
    registry.add("bridge.ping", ping);
}

}  // namespace corvexa::bridge
