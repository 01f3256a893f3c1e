/*
 * Registers the eight polls bridge methods, each as a coroutine lambda that forwards its params
 * and cancellation scope to the matching services function and returns that function's result
 * unchanged. Every lambda holds its own copy of the shared pointer, so the services are shared by
 * all the handlers rather than owned by the caller alone.
 */
#include "polls/polls_methods.h"

#include "bridge/typed_method.h"

namespace corvexa::polls {

void add_polls_methods(bridge::MethodRegistry& registry, std::shared_ptr<PollsServices> services) {
    using bridge::add_method;
    add_method<api::PollsCreate>(
        registry,
        [services](api::PollsCreate::Params params,
                   CancellationScope scope) -> Task<Result<api::PollsCreate::Result>> {
            // Params and scope are the lambda's by-value copies and are moved on, so the awaited
            // call owns them across its suspensions.
            co_return co_await create_poll(*services, std::move(params), std::move(scope));
        });
    add_method<api::PollsVote>(
        registry,
        [services](api::PollsVote::Params params,
                   CancellationScope scope) -> Task<Result<api::VoteOutcome>> {
            co_return co_await vote(*services, std::move(params), std::move(scope));
        });
    add_method<api::PollsResults>(
        registry,
        [services](api::PollsResults::Params params,
                   CancellationScope scope) -> Task<Result<api::PollResults>> {
            // Only the poll id is passed; the results call takes nothing else from the params.
            co_return co_await results(*services, std::move(params.poll_id), std::move(scope));
        });
    add_method<api::PollsAddOption>(
        registry,
        [services](api::PollsAddOption::Params params,
                   CancellationScope scope) -> Task<Result<api::PollOptionView>> {
            co_return co_await add_option(*services, std::move(params), std::move(scope));
        });
    add_method<api::PollsRemoveOption>(registry,
                                       [services](api::PollsRemoveOption::Params params,
                                                  CancellationScope scope) -> Task<Result<Done>> {
                                           co_return co_await remove_option(
                                               *services, std::move(params), std::move(scope));
                                       });
    add_method<api::PollsDelete>(
        registry,
        [services](api::PollsDelete::Params params, CancellationScope scope) -> Task<Result<Done>> {
            co_return co_await delete_poll(*services, std::move(params), std::move(scope));
        });
    add_method<api::PollsList>(
        registry,
        [services](api::PollsList::Params params,
                   CancellationScope scope) -> Task<Result<std::vector<api::PollRow>>> {
            // reload is passed as a plain flag next to the chat id.
            co_return co_await list_polls(*services, std::move(params.chat_id), params.reload,
                                          std::move(scope));
        });
    add_method<api::PollsMenu>(registry,
                               [services](api::PollsMenu::Params params,
                                          CancellationScope scope) -> Task<Result<api::PollMenu>> {
                                   // This poll_menu takes the services and the chat id, unlike the
                                   // rule of the same name in poll_rules.h, which takes the
                                   // creator flag and the participant count.
                                   co_return co_await poll_menu(*services,
                                                                std::move(params.chat_id),
                                                                params.voted, std::move(scope));
                               });
}

}  // namespace corvexa::polls
