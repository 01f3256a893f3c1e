// Methods the start-up and the root screen already call whose areas are not part of the client yet.
// Each answers the error "not available yet" until its area registers the real method (and removes
// its name here).
#include <array>
#include <string_view>

#include "app/methods.h"

namespace corvexa::app {
namespace {

// name: what the caller expects once the area exists.
constexpr std::array kPendingMethods{
    std::string_view{"calls.startIncomingPoll"},  // poll for incoming calls
    std::string_view{"calls.stopIncomingPoll"},
};

}  // namespace

void add_pending_methods(bridge::MethodRegistry& registry) {
    for (const std::string_view name : kPendingMethods) {
        registry.add(std::string(name),
                     [](nlohmann::json, CancellationScope) -> Task<Result<nlohmann::json>> {
                         co_return Error{
                             .status = 0, .message = "not available yet", .body = nullptr};
                     });
    }
}

}  // namespace corvexa::app
