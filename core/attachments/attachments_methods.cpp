/*
 * Registers the attachment calls of the bridge and hands each one to a single shared
 * AttachmentsService. There are six calls: add, write a chunk, replace, remove, list the composer
 * and retry a message's upload. Each handler moves the strings out of its params into the service
 * call and co_returns the service's result as it is. The CancellationScope a handler receives is
 * not passed on.
 */
#include "attachments/attachments_methods.h"

#include "bridge/typed_method.h"

namespace corvexa::attachments {

// Every lambda keeps its own copy of the shared_ptr, so the service stays alive for as long as the
// registry keeps any of these handlers.
void add_attachments_methods(bridge::MethodRegistry& registry,
                             std::shared_ptr<AttachmentsService> service) {
    using bridge::add_method;
    add_method<api::AttachmentsAdd>(
        registry,
        [service](api::AttachmentsAdd::Params params,
                  CancellationScope) -> Task<Result<api::LocalAttachment>> {
            // A missing voice flag counts as false. For a voice file the service replaces the
            // given name and type with its own recording name and audio/wav.
            co_return co_await service->add(std::move(params.chat_id), std::move(params.name),
                                            std::move(params.mime_type), params.size,
                                            params.voice.value_or(false));
        });
    add_method<api::AttachmentsWriteChunk>(
        registry,
        [service](api::AttachmentsWriteChunk::Params params,
                  CancellationScope) -> Task<Result<api::LocalAttachment>> {
            // data is the base64 text of a single chunk. The service checks the index and the
            // length against the attachment's size.
            co_return co_await service->write_chunk(std::move(params.chat_id), std::move(params.id),
                                                    params.index, std::move(params.data));
        });
    add_method<api::AttachmentsReplace>(
        registry,
        [service](api::AttachmentsReplace::Params params,
                  CancellationScope) -> Task<Result<api::LocalAttachment>> {
            // The attachment keeps its id. An empty name keeps the earlier name, and every chunk
            // must be written again.
            co_return co_await service->replace(std::move(params.chat_id), std::move(params.id),
                                                std::move(params.name), std::move(params.mime_type),
                                                params.size);
        });
    add_method<api::AttachmentsRemove>(
        registry,
        [service](api::AttachmentsRemove::Params params, CancellationScope) -> Task<Result<Done>> {
            // An id the composer does not know still answers Done.
            co_return co_await service->remove(std::move(params.chat_id), std::move(params.id));
        });
    add_method<api::AttachmentsComposer>(
        registry,
        [service](api::AttachmentsComposer::Params params,
                  CancellationScope) -> Task<Result<api::ComposerAttachments>> {
            // Voice recordings are left out of this list.
            co_return co_await service->composer(std::move(params.chat_id));
        });
    add_method<api::AttachmentsRetry>(
        registry,
        [service](api::AttachmentsRetry::Params params, CancellationScope) -> Task<Result<Done>> {
            // message_id arrives as a number. Only files this device still has queued are
            // restarted.
            co_return co_await service->retry(std::move(params.chat_id), params.message_id);
        });
}

}  // namespace corvexa::attachments
