// Methods declared for screens still being built, or called by the start-up and the root screen
// for areas that are not part of the client yet. Each answers the error "not available yet" until
// its area registers the real method (and removes it here).
#include "app/methods.h"
#include "bridge/typed_method.h"
#include "contract/calls.h"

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

void add_pending_methods(bridge::MethodRegistry& registry) {
    namespace calls = contract::calls;
    // Calls: the incoming-call poll of the root screen, the history, the search and the call
    // screen.
    add_all_pending<calls::CallsStartIncomingPoll, calls::CallsStopIncomingPoll,
                    calls::CallsPathChanged, calls::CallsHistory, calls::CallsSearch,
                    calls::CallsDetails, calls::CallsRemove, calls::CallsClearHistory,
                    calls::CallsNewRoom, calls::CallsOpenScreen, calls::CallsAccept,
                    calls::CallsDecline, calls::CallsCancel, calls::CallsMeetingJoined,
                    calls::CallsMeetingClosed, calls::CallsAddParticipants, calls::CallsOpenChannel,
                    calls::CallsCloseChannel, calls::CallsScheduleCall>(registry);
}

}  // namespace corvexa::app
