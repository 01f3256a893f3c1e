/*
 * Registers the chat management screens' bridge methods. Each handler receives its typed
 * parameters, picks out the fields it needs and forwards them to the free function of the same
 * purpose, along with the shared services and, for most methods, the caller's cancellation scope.
 * Every lambda holds its own copy of the `shared_ptr`, so the services stay alive as long as the
 * registry keeps any handler. A `reload` string is turned into a flag by `full` before it reaches
 * the functions that take one.
 */
#include "chat_management/chat_management_methods.h"

#include "bridge/typed_method.h"

namespace corvexa::chat_management {
namespace {

using Services = std::shared_ptr<ManagementServices>;

// Only the exact string "full" turns the flag on. An empty `reload`, "Full" or any other value
// means false, so a caller that omits the field gets the non-full path.
bool full(const std::string& reload) {
    return reload == "full";
}

}  // namespace

// The handlers do no work when they are registered. Each one runs only when the bridge calls its
// method, and it then awaits the forwarded coroutine and passes its `Result` through unchanged.
void add_chat_management_methods(bridge::MethodRegistry& registry, Services services) {
    using bridge::add_method;
    add_method<api::ChatManagementDetails>(
        registry,
        [services](api::ChatManagementDetails::Params params,
                   CancellationScope scope) -> Task<Result<api::ChatDetails>> {
            // `reload` is reduced to a bool here, so `details` never sees the raw string.
            co_return co_await details(*services, std::move(params.chat_id), full(params.reload),
                                       std::move(scope));
        });
    add_method<api::ChatManagementEdit>(
        registry,
        [services](api::ChatManagementEdit::Params params,
                   CancellationScope scope) -> Task<Result<api::ChatDetails>> {
            // Unlike the other handlers, `edit` is given the whole parameter object rather than
            // single fields.
            co_return co_await edit(*services, std::move(params), std::move(scope));
        });
    add_method<api::ChatManagementDelete>(
        registry,
        [services](api::ChatManagementDelete::Params params,
                   CancellationScope scope) -> Task<Result<Done>> {
            co_return co_await delete_chat(*services, std::move(params.chat_id), std::move(scope));
        });
    add_method<api::ChatManagementSetSafeMode>(
        registry,
        [services](api::ChatManagementSetSafeMode::Params params, CancellationScope scope)
            -> Task<Result<api::ChatManagementSetSafeMode::Result>> {
            // `shown` is a plain value and is passed without a move. Only the chat id is moved.
            co_return co_await set_safe_mode(*services, std::move(params.chat_id), params.shown,
                                             std::move(scope));
        });
    add_method<api::ChatManagementParticipants>(
        registry,
        [services](api::ChatManagementParticipants::Params params, CancellationScope scope)
            -> Task<Result<api::ChatManagementParticipants::Result>> {
            // Uses the same `reload` rule as `details`, so "full" is the only value that makes a
            // full load.
            co_return co_await participants(*services, std::move(params.chat_id),
                                            full(params.reload), std::move(scope));
        });
    add_method<api::ChatManagementRemoveParticipant>(
        registry,
        [services](api::ChatManagementRemoveParticipant::Params params, CancellationScope scope)
            -> Task<Result<api::ChatManagementRemoveParticipant::Result>> {
            co_return co_await remove_participant(*services, std::move(params.chat_id),
                                                  std::move(params.username), std::move(scope));
        });
    add_method<api::ChatManagementInvite>(
        registry,
        [services](api::ChatManagementInvite::Params params,
                   CancellationScope scope) -> Task<Result<api::ChatManagementInvite::Result>> {
            // Every user name in `usernames` is forwarded in one call, so any batching happens
            // inside `invite`.
            co_return co_await invite(*services, std::move(params.chat_id),
                                      std::move(params.usernames), std::move(scope));
        });
    add_method<api::ChatManagementCancelInvitation>(
        registry,
        [services](api::ChatManagementCancelInvitation::Params params, CancellationScope scope)
            -> Task<Result<api::ChatManagementCancelInvitation::Result>> {
            // Both ids are forwarded. The endpoint path for cancelling puts the invitation id
            // before the chat id, and that order is `cancel_invitation`'s job to keep.
            co_return co_await cancel_invitation(*services, std::move(params.chat_id),
                                                 std::move(params.invite_id), std::move(scope));
        });
    add_method<api::ChatManagementAcceptInvitation>(
        registry,
        [services](api::ChatManagementAcceptInvitation::Params params, CancellationScope scope)
            -> Task<Result<api::ChatManagementAcceptInvitation::Result>> {
            // Accepting needs only the invitation id. No chat id is taken from the parameters.
            co_return co_await accept_invitation(*services, std::move(params.invite_id),
                                                 std::move(scope));
        });
    add_method<api::ChatManagementRejectInvitation>(
        registry,
        [services](api::ChatManagementRejectInvitation::Params params,
                   CancellationScope scope) -> Task<Result<Done>> {
            co_return co_await reject_invitation(*services, std::move(params.invite_id),
                                                 std::move(scope));
        });
    add_method<api::ChatManagementStatistics>(
        registry,
        [services](api::ChatManagementStatistics::Params params,
                   CancellationScope scope) -> Task<Result<api::Statistics>> {
            co_return co_await statistics(*services, std::move(params.chat_id), full(params.reload),
                                          std::move(scope));
        });
    add_method<api::ChatManagementGallery>(
        registry,
        [services](api::ChatManagementGallery::Params params,
                   CancellationScope scope) -> Task<Result<api::ChatManagementGallery::Result>> {
            // `type` is passed through unchecked. The gallery endpoint expects image, video, audio
            // or file.
            co_return co_await gallery(*services, std::move(params.chat_id), std::move(params.type),
                                       full(params.reload), std::move(scope));
        });
    add_method<api::ChatManagementCustomization>(
        registry,
        [services](api::ChatManagementCustomization::Params params, CancellationScope scope)
            -> Task<Result<api::ChatManagementCustomization::Result>> {
            co_return co_await customization(*services, std::move(params.chat_id),
                                             std::move(scope));
        });
    add_method<api::ChatManagementSetBackground>(
        registry,
        [services](api::ChatManagementSetBackground::Params params,
                   CancellationScope) -> Task<Result<Done>> {
            // The caller's scope is unnamed and not forwarded, so cancelling this request does not
            // reach `set_background`.
            co_return co_await set_background(*services, std::move(params.chat_id),
                                              std::move(params.value));
        });
    add_method<api::ChatManagementPickContacts>(
        registry,
        [services](api::ChatManagementPickContacts::Params params,
                   CancellationScope) -> Task<Result<api::ChatManagementPickContacts::Result>> {
            // Like `set_background`, this takes no cancellation scope. It gets only the search
            // term and the names to exclude.
            co_return co_await pick_contacts(*services, std::move(params.term),
                                             std::move(params.excluded));
        });
}

}  // namespace corvexa::chat_management
