// Methods the start-up and the root screen already call whose areas are not part of the client yet.
// Each answers the error "not available yet" until its area registers the real method (and removes
// it here).
#include "app/methods.h"
#include "bridge/typed_method.h"
#include "contract/app.h"

namespace corvexa::app {
namespace {

template <class Method>
void add_pending(bridge::MethodRegistry& registry) {
    bridge::add_method<Method>(
        registry, [](typename Method::Params, CancellationScope) -> Task<Result<Done>> {
            co_return Error{.status = 0, .message = "not available yet", .body = nullptr};
        });
}

}  // namespace

void add_pending_methods(bridge::MethodRegistry& registry) {
    add_pending<contract::app::CallsStartIncomingPoll>(registry);  // poll for incoming calls
    add_pending<contract::app::CallsStopIncomingPoll>(registry);
}

}  // namespace corvexa::app
