/*
 * Registers the calls area's bridge methods, and each one unpacks its params and hands them to one
 * shared CallsService. The service's result, or its failure, goes back as the method's result. The
 * first overload wires a given service. The second builds the service from the API context, the
 * loop, the build's meeting server and a send_action routed through the conversations service,
 * then delegates to the first. Every lambda captures a copy of the service's shared_ptr, so each
 * registered method keeps the service alive. Several methods (poll control, path, join, channel
 * close) act at once without awaiting anything and always return Done.
 */
#include "calls/calls_methods.h"

#include "base/build_settings.h"
#include "bridge/typed_method.h"

namespace corvexa::calls {

void add_calls_methods(bridge::MethodRegistry& registry, std::shared_ptr<CallsService> service) {
    using bridge::add_method;
    // The method's scope is handed on as the poll's owner. start_incoming_poll ties the poll to it
    // and returns at once, so this method completes before any poll round runs.
    add_method<api::CallsStartIncomingPoll>(
        registry,
        [service](api::CallsStartIncomingPoll::Params,
                  CancellationScope scope) -> Task<Result<Done>> {
            service->start_incoming_poll(scope);
            co_return Done{};
        });
    add_method<api::CallsStopIncomingPoll>(
        registry,
        [service](api::CallsStopIncomingPoll::Params, CancellationScope) -> Task<Result<Done>> {
            // Cancels the running poll, if there is one. The result is Done even when no poll was
            // running.
            service->stop_incoming_poll();
            co_return Done{};
        });
    add_method<api::CallsPathChanged>(
        registry,
        [service](api::CallsPathChanged::Params params, CancellationScope) -> Task<Result<Done>> {
            // Only stores the path. Each poll round reads it to decide whether the round is held.
            service->path_changed(std::move(params.path));
            co_return Done{};
        });
    add_method<api::CallsHistory>(
        registry,
        [service](api::CallsHistory::Params,
                  CancellationScope scope) -> Task<Result<api::CallsHistory::Result>> {
            co_return co_await service->history(std::move(scope));
        });
    add_method<api::CallsSearch>(
        registry,
        [service](api::CallsSearch::Params params,
                  CancellationScope scope) -> Task<Result<api::CallsSearch::Result>> {
            // A term that is blank gives an empty result without any request (see
            // CallsService::search). The filter is applied to the server's answer.
            co_return co_await service->search(std::move(params.term), std::move(params.filter),
                                               std::move(scope));
        });
    add_method<api::CallsDetails>(
        registry,
        [service](api::CallsDetails::Params params,
                  CancellationScope scope) -> Task<Result<api::CallDetails>> {
            co_return co_await service->details(std::move(params.call_id), std::move(scope));
        });
    add_method<api::CallsRemove>(
        registry,
        [service](api::CallsRemove::Params params, CancellationScope scope) -> Task<Result<Done>> {
            co_return co_await service->remove(std::move(params.call_id), std::move(scope));
        });
    add_method<api::CallsClearHistory>(
        registry,
        [service](api::CallsClearHistory::Params, CancellationScope scope) -> Task<Result<Done>> {
            co_return co_await service->clear_history(std::move(scope));
        });
    add_method<api::CallsNewRoom>(
        registry,
        [service](api::CallsNewRoom::Params,
                  CancellationScope) -> Task<Result<api::CallsNewRoom::Result>> {
            // new_room takes no scope and yields a plain string, so the room name is wrapped
            // straight into the result's crn.
            co_return api::CallsNewRoom::Result{.crn = co_await service->new_room()};
        });
    add_method<api::CallsOpenScreen>(
        registry,
        [service](api::CallsOpenScreen::Params params,
                  CancellationScope scope) -> Task<Result<api::CallScreen>> {
            // The params are passed whole, because open_screen reads from, to, crn and users from
            // them.
            co_return co_await service->open_screen(std::move(params), std::move(scope));
        });
    add_method<api::CallsAccept>(
        registry,
        [service](api::CallsAccept::Params params, CancellationScope scope) -> Task<Result<Done>> {
            co_return co_await service->accept(std::move(params.room_name), std::move(scope));
        });
    add_method<api::CallsDecline>(
        registry,
        [service](api::CallsDecline::Params params, CancellationScope scope) -> Task<Result<Done>> {
            co_return co_await service->decline(std::move(params.room_name), std::move(scope));
        });
    add_method<api::CallsCancel>(
        registry,
        [service](api::CallsCancel::Params params, CancellationScope scope) -> Task<Result<Done>> {
            co_return co_await service->cancel(std::move(params.room_name), std::move(scope));
        });
    add_method<api::CallsMeetingJoined>(
        registry,
        [service](api::CallsMeetingJoined::Params params, CancellationScope) -> Task<Result<Done>> {
            // Records the join time that meeting_closed later turns into the duration. No request
            // is sent.
            service->meeting_joined(params.room_name);
            co_return Done{};
        });
    add_method<api::CallsMeetingClosed>(
        registry,
        [service](api::CallsMeetingClosed::Params params,
                  CancellationScope scope) -> Task<Result<api::CallsMeetingClosed::Result>> {
            // meeting_closed yields the duration in seconds. Unwrapping it here passes a failure
            // on as is and puts a success into the result's duration field.
            Result<std::int64_t> closed =
                co_await service->meeting_closed(std::move(params.room_name), std::move(scope));
            if (!closed.has_value()) {
                co_return failure(closed);
            }
            co_return api::CallsMeetingClosed::Result{.duration = closed.value()};
        });
    add_method<api::CallsAddParticipants>(
        registry,
        [service](api::CallsAddParticipants::Params params,
                  CancellationScope scope) -> Task<Result<api::CallsAddParticipants::Result>> {
            // The result carries the room's other participants after the addition, together with
            // their label.
            co_return co_await service->add_participants(
                std::move(params.room_name), std::move(params.usernames), std::move(scope));
        });
    add_method<api::CallsOpenChannel>(registry,
                                      [service](api::CallsOpenChannel::Params params,
                                                CancellationScope scope) -> Task<Result<Done>> {
                                          // Opening replaces any channel already open. The
                                          // socket's lifetime is tied to this method's scope, and
                                          // closeChannel can also end it.
                                          co_return co_await service->open_channel(
                                              std::move(params.room_name), std::move(scope));
                                      });
    add_method<api::CallsCloseChannel>(
        registry,
        [service](api::CallsCloseChannel::Params, CancellationScope) -> Task<Result<Done>> {
            // Closes the open channel, if any. Done is returned either way.
            service->close_channel();
            co_return Done{};
        });
    add_method<api::CallsScheduleCall>(registry,
                                       [service](api::CallsScheduleCall::Params params,
                                                 CancellationScope scope) -> Task<Result<Done>> {
                                           // Stores the chat's members for the event editor.
                                           // Nothing is scheduled on the server here.
                                           co_return co_await service->schedule_call(
                                               std::move(params.chat_id), std::move(scope));
                                       });
}

void add_calls_methods(bridge::MethodRegistry& registry, net::ApiContext& api, LoopExecutor loop,
                       std::weak_ptr<messages::MessagesService> conversations) {
    // The conversations service is held weakly. Once it is gone, the action yields NoResult
    // instead of sending, so the calls service never keeps the conversations alive.
    SendAction send_action = [conversations](std::string chat_id, std::string action,
                                             CancellationScope scope) -> Task<Result<Done>> {
        const auto held = conversations.lock();
        if (!held) {
            co_return NoResult{};
        }
        co_return co_await held->send_action(std::move(chat_id), std::move(action),
                                             std::move(scope));
    };
    // One service is made per call of this overload and shared by every method registered above.
    // Its meeting server comes from the build settings.
    add_calls_methods(registry, std::make_shared<CallsService>(CallsServices{
                                    .api = api,
                                    .loop = loop,
                                    .send_action = std::move(send_action),
                                    .meeting_server = std::string(settings::kMeetingServer)}));
}

}  // namespace corvexa::calls
