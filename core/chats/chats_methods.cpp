/*
 * Registers each chats.* bridge method by binding its typed parameters to the matching coroutine
 * in the chats service. Every handler captures the shared ChatsServices pointer, so the services
 * stay alive as long as any registered handler does. Each handler dereferences that pointer for
 * the call and moves its cancellation scope along. Handlers only unpack parameters: the loading,
 * store writes and published updates all happen in the service functions.
 */
#include "chats/chats_methods.h"

#include "bridge/typed_method.h"
#include "contract/chats.h"

namespace corvexa::chats {
namespace {

using Services = std::shared_ptr<ChatsServices>;

// Only the exact text "full" forces a refetch. Any other reload value, including an empty one,
// lets the service answer from stored copies.
bool full(const std::string& reload) {
    return reload == "full";
}

}  // namespace

// Adds the handlers one after another to the registry. Each lambda holds its own copy of the
// shared pointer.
void add_chats_methods(bridge::MethodRegistry& registry, Services services) {
    using bridge::add_method;
    add_method<api::ChatsList>(registry,
                               [services](api::ChatsList::Params params,
                                          CancellationScope scope) -> Task<Result<api::ChatList>> {
                                   // An absent tab parameter counts as false, which the service
                                   // passes on to ListOptions.tab.
                                   co_return co_await list_chats(*services, full(params.reload),
                                                                 params.tab.value_or(false),
                                                                 std::move(scope));
                               });
    add_method<api::ChatsSearch>(
        registry,
        [services](api::ChatsSearch::Params params,
                   CancellationScope scope) -> Task<Result<api::ChatsSearch::Result>> {
            // The term is passed unchecked. search_chats itself answers a blank term with an empty
            // result and makes no request.
            co_return co_await search_chats(*services, std::move(params.term), std::move(scope));
        });
    add_method<api::ChatsScreen>(
        registry,
        [services](api::ChatsScreen::Params params,
                   CancellationScope scope) -> Task<Result<api::ChatScreen>> {
            // With reload "full" the chat record, its participants and its call participants are
            // all fetched again instead of read from the store.
            co_return co_await chat_screen(*services, std::move(params.chat_id),
                                           full(params.reload), std::move(scope));
        });
    add_method<api::ChatsJoin>(registry,
                               [services](api::ChatsJoin::Params params,
                                          CancellationScope scope) -> Task<Result<api::ChatRow>> {
                                   // The result is the row rebuilt from the joined record, already
                                   // marked as subscribed.
                                   co_return co_await join_chat(
                                       *services, std::move(params.chat_id), std::move(scope));
                               });
    add_method<api::ChatsLeave>(
        registry,
        [services](api::ChatsLeave::Params params,
                   CancellationScope scope) -> Task<Result<api::ChatsLeave::Result>> {
            // The result carries the row and whether the screen should go back to the list, which
            // happens for personal chats.
            co_return co_await leave_chat(*services, std::move(params.chat_id), std::move(scope));
        });
    add_method<api::ChatsSetFavorite>(
        registry,
        [services](api::ChatsSetFavorite::Params params,
                   CancellationScope scope) -> Task<Result<api::ChatRow>> {
            // The favorite flag picks the add or the remove endpoint inside set_favorite.
            co_return co_await set_favorite(*services, std::move(params.chat_id), params.favorite,
                                            std::move(scope));
        });
    add_method<api::ChatsSetMuted>(
        registry,
        [services](api::ChatsSetMuted::Params params,
                   CancellationScope scope) -> Task<Result<api::ChatRow>> {
            // The muted flag picks the mute or the unmute endpoint inside set_muted.
            co_return co_await set_muted(*services, std::move(params.chat_id), params.muted,
                                         std::move(scope));
        });
    add_method<api::ChatsMarkAsRead>(
        registry,
        [services](api::ChatsMarkAsRead::Params params,
                   CancellationScope scope) -> Task<Result<Done>> {
            // Answers Done once the service has accepted the call and the stored lists holding the
            // chat are dropped.
            co_return co_await mark_as_read(*services, std::move(params.chat_id), std::move(scope));
        });
    add_method<api::ChatsMarkAllAsRead>(
        registry,
        [services](api::ChatsMarkAllAsRead::Params, CancellationScope scope) -> Task<Result<Done>> {
            // The parameters are empty and ignored; mark_all_as_read needs only the services and
            // the scope.
            co_return co_await mark_all_as_read(*services, std::move(scope));
        });
    add_method<api::ChatsShare>(
        registry,
        [services](api::ChatsShare::Params params,
                   CancellationScope scope) -> Task<Result<api::ChatsShare::Result>> {
            // The link is built from services.share_site, so it works without a network call when
            // the chat record is stored.
            co_return co_await share_chat(*services, std::move(params.chat_id), std::move(scope));
        });
    add_method<api::ChatsStartCall>(
        registry,
        [services](api::ChatsStartCall::Params params,
                   CancellationScope scope) -> Task<Result<api::CallStart>> {
            // The answer carries the comma-joined call participants and a fresh call record name.
            co_return co_await start_call(*services, std::move(params.chat_id), std::move(scope));
        });
    add_method<api::ChatsCreate>(
        registry,
        [services](api::ChatsCreate::Params params,
                   CancellationScope scope) -> Task<Result<api::ChatsCreate::Result>> {
            // The whole parameter struct goes through, since create_chat checks the name,
            // description, publicity and security together.
            co_return co_await create_chat(*services, std::move(params), std::move(scope));
        });
    add_method<api::ChatsCreateDirect>(
        registry,
        [services](api::ChatsCreateDirect::Params params,
                   CancellationScope scope) -> Task<Result<api::ChatsCreateDirect::Result>> {
            // Only the other user's name is needed; an empty name is refused by the service before
            // any request.
            co_return co_await create_direct_chat(*services, std::move(params.username),
                                                  std::move(scope));
        });
}

}  // namespace corvexa::chats
