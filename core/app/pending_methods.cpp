// Methods declared for screens still being built, or called by the start-up and the root screen
// for areas that are not part of the client yet. Each answers the error "not available yet" until
// its area registers the real method (and removes it here).
#include "app/methods.h"
#include "bridge/typed_method.h"

namespace corvexa::app {
namespace {

template <class Method>
void add_pending(bridge::MethodRegistry& registry) {
    bridge::add_method<Method>(
        registry,
        [](typename Method::Params, CancellationScope) -> Task<Result<typename Method::Result>> {
            co_return Error{.status = 0, .message = "not available yet", .body = nullptr};
        });
}

template <class... Methods>
void add_all_pending(bridge::MethodRegistry& registry) {
    (add_pending<Methods>(registry), ...);
}

}  // namespace

void add_pending_methods([[maybe_unused]] bridge::MethodRegistry& registry) {
    // No declared method is waiting for its area at the moment: an area whose contract comes
    // before its service lists its methods here, e.g.
    // add_all_pending<contract::x::XList>(registry).
}

}  // namespace corvexa::app
