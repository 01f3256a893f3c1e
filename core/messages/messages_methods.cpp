/*
 * Registers the messages.* bridge methods. Each is a coroutine lambda that holds a shared pointer
 * to the one MessagesService and forwards the decoded params to it. The lambdas only adapt params:
 * optional fields get defaults, and close and mark_read answer Done at once. The rest return what
 * the service's coroutine yields.
 */
#include "messages/messages_methods.h"

#include "bridge/typed_method.h"
#include "contract/messages.h"

namespace corvexa::messages {

void add_messages_methods(bridge::MethodRegistry& registry,
                          std::shared_ptr<MessagesService> service) {
    using bridge::add_method;
    add_method<api::MessagesOpen>(
        registry,
        [service](api::MessagesOpen::Params params,
                  CancellationScope scope) -> Task<Result<api::Conversation>> {
            // Only the reload value "full" makes open fetch the chat from the service rather than
            // read the stored record, and a missing hash becomes an empty text.
            co_return co_await service->open(std::move(params.chat_id), params.reload == "full",
                                             params.hash.value_or(std::string()), std::move(scope));
        });
    add_method<api::MessagesClose>(
        registry,
        [service](api::MessagesClose::Params params, CancellationScope) -> Task<Result<Done>> {
            // close works synchronously, so Done follows at once with nothing to await.
            service->close(params.chat_id);
            co_return Done{};
        });
    add_method<api::MessagesSend>(
        registry,
        [service](api::MessagesSend::Params params,
                  CancellationScope scope) -> Task<Result<api::MessageView>> {
            // Named, not a temporary inside the co_await: g++ 12 destroys such an aggregate
            // twice, and a second free of its list's storage aborts the core.
            MessagesService::Files files{
                .attachments = params.attachments.value_or(std::vector<std::string>{}),
                .voice_id = std::move(params.voice_id)};
            // Attachments default to an empty list; the service itself drops the voice id when
            // attachments are present.
            co_return co_await service->send(std::move(params.chat_id), std::move(params.text),
                                             params.quote_id, std::move(files), std::move(scope));
        });
    add_method<api::MessagesRetry>(registry,
                                   [service](api::MessagesRetry::Params params,
                                             CancellationScope) -> Task<Result<api::MessageView>> {
                                       co_return co_await service->retry(
                                           std::move(params.chat_id), std::move(params.local_id));
                                   });
    add_method<api::MessagesDiscard>(
        registry,
        [service](api::MessagesDiscard::Params params, CancellationScope) -> Task<Result<Done>> {
            co_return co_await service->discard(std::move(params.chat_id),
                                                std::move(params.local_id));
        });
    add_method<api::MessagesMarkRead>(
        registry,
        [service](api::MessagesMarkRead::Params params, CancellationScope) -> Task<Result<Done>> {
            // The read mark is reported later by a detached task, so Done here does not mean the
            // service has received it.
            service->mark_read(params.chat_id, params.message_id);
            co_return Done{};
        });
    add_method<api::MessagesSaveDraft>(
        registry,
        [service](api::MessagesSaveDraft::Params params, CancellationScope) -> Task<Result<Done>> {
            co_return co_await service->save_draft(std::move(params.chat_id),
                                                   std::move(params.text));
        });
}

}  // namespace corvexa::messages
