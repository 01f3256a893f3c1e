/*
 * Registers the message-action and in-chat search bridge methods on the registry. Each one is a
 * lambda that unpacks its params and awaits the matching service coroutine. Every lambda except
 * the tag-forms one captures a copy of the services pointer, so the services stay alive as long as
 * the registry keeps the lambdas. Most lambdas hand their CancellationScope on to the service. The
 * cancel-edit and tag-forms lambdas take theirs without a name and drop it.
 */
#include "message_actions/message_actions_methods.h"

#include "bridge/typed_method.h"
#include "contract/message_actions.h"
#include "message_actions/tag_forms.h"

namespace corvexa::message_actions {
namespace {

// Turns the local tag_form result into the contract type. It awaits nothing and reaches no
// service, but it keeps the same Task<Result> shape as the other handlers.
Task<Result<api::TagForms>> tag_forms(const std::string& text) {
    TagForm form = tag_form(text);
    co_return api::TagForms{
        .shown = std::move(form.shown), .sent = std::move(form.sent), .can_add = form.can_add};
}

}  // namespace

void add_message_actions_methods(bridge::MethodRegistry& registry,
                                 std::shared_ptr<MessageActionsServices> services) {
    using bridge::add_method;
    // A reference to the parameter, not a second pointer. Each [s] capture below copies the
    // shared_ptr itself, so the services outlive this function for as long as the registry holds
    // the lambda.
    const std::shared_ptr<MessageActionsServices>& s = services;
    add_method<api::ActionsMenu>(
        registry,
        [s](api::ActionsMenu::Params p,
            CancellationScope scope) -> Task<Result<api::ActionsMenu::Result>> {
            // Only the exact place "search" selects the search-result menu. Any other value,
            // including an empty one, gives the bubble's menu.
            co_return co_await menu(*s, std::move(p.chat_id), p.message_id, p.place == "search",
                                    std::move(scope));
        });
    add_method<api::ActionsStartEdit>(
        registry,
        [s](api::ActionsStartEdit::Params p,
            CancellationScope scope) -> Task<Result<api::ActionsStartEdit::Result>> {
            // Stores the message under the chat's old-message key. save_edit later reads that
            // entry, so a save needs a start for the same message first.
            co_return co_await start_edit(*s, std::move(p.chat_id), p.message_id, std::move(scope));
        });
    add_method<api::ActionsSaveEdit>(
        registry,
        [s](api::ActionsSaveEdit::Params p, CancellationScope scope) -> Task<Result<Done>> {
            // save_edit refuses unless start_edit stored this same message_id for the chat.
            co_return co_await save_edit(*s, std::move(p.chat_id), p.message_id, std::move(p.text),
                                         std::move(scope));
        });
    add_method<api::ActionsCancelEdit>(
        registry, [s](api::ActionsCancelEdit::Params p, CancellationScope) -> Task<Result<Done>> {
            // Takes no scope, because cancelling only removes the stored old message and calls no
            // endpoint.
            co_return co_await cancel_edit(*s, std::move(p.chat_id));
        });
    add_method<api::ActionsHistory>(
        registry,
        [s](api::ActionsHistory::Params p,
            CancellationScope scope) -> Task<Result<api::ActionsHistory::Result>> {
            co_return co_await history(*s, std::move(p.chat_id), p.message_id, std::move(scope));
        });
    add_method<api::ActionsDelete>(
        registry, [s](api::ActionsDelete::Params p, CancellationScope scope) -> Task<Result<Done>> {
            co_return co_await delete_message(*s, std::move(p.chat_id), p.message_id,
                                              std::move(scope));
        });
    add_method<api::ActionsReactionCatalogue>(
        registry,
        [s](api::ActionsReactionCatalogue::Params p,
            CancellationScope scope) -> Task<Result<api::ActionsReactionCatalogue::Result>> {
            // The params carry nothing that the catalogue needs; the whole list comes from one
            // endpoint.
            co_return co_await reaction_catalogue(*s, std::move(scope));
        });
    add_method<api::ActionsReact>(
        registry,
        [s](api::ActionsReact::Params p,
            CancellationScope scope) -> Task<Result<api::ActionsReact::Result>> {
            // When remove_own is set, the reaction endpoint is the delete one and reaction_id is
            // not sent.
            co_return co_await react(*s, std::move(p.chat_id), p.message_id, p.reaction_id,
                                     p.remove_own, std::move(scope));
        });
    add_method<api::ActionsTags>(
        registry,
        [s](api::ActionsTags::Params p,
            CancellationScope scope) -> Task<Result<api::ActionsTags::Result>> {
            // Tags are keyed by message id alone, so the chat id is not passed.
            co_return co_await tags(*s, p.message_id, std::move(scope));
        });
    add_method<api::ActionsTagForms>(
        registry,
        [](api::ActionsTagForms::Params p, CancellationScope) -> Task<Result<api::TagForms>> {
            // Captures nothing: building the tag forms needs no services and no network.
            co_return co_await tag_forms(p.text);
        });
    add_method<api::ActionsAddTag>(
        registry,
        [s](api::ActionsAddTag::Params p,
            CancellationScope scope) -> Task<Result<api::ActionsAddTag::Result>> {
            // The raw text goes through tag_form again inside add_tag, so an invalid text is
            // refused there.
            co_return co_await add_tag(*s, p.message_id, std::move(p.text), std::move(scope));
        });
    add_method<api::ActionsRemoveTag>(
        registry,
        [s](api::ActionsRemoveTag::Params p, CancellationScope scope) -> Task<Result<Done>> {
            // The tag is sent as given, with no tag_form step. An empty tag is refused.
            co_return co_await remove_tag(*s, p.message_id, std::move(p.tag), std::move(scope));
        });
    add_method<api::ActionsBookmark>(
        registry,
        [s](api::ActionsBookmark::Params p,
            CancellationScope scope) -> Task<Result<api::ActionsBookmark::Result>> {
            // on picks between the add and remove bookmark endpoints, and the result reports on
            // back.
            co_return co_await bookmark(*s, std::move(p.chat_id), p.message_id, p.on,
                                        std::move(scope));
        });
    add_method<api::ActionsForwardTargets>(
        registry,
        [s](api::ActionsForwardTargets::Params p,
            CancellationScope scope) -> Task<Result<api::ActionsForwardTargets::Result>> {
            co_return co_await forward_targets(*s, std::move(scope));
        });
    add_method<api::ActionsForward>(
        registry,
        [s](api::ActionsForward::Params p, CancellationScope scope) -> Task<Result<Done>> {
            // plain_copy is the caller's consent to a forward that would arrive unencrypted;
            // without it such a forward is refused.
            co_return co_await forward(*s, std::move(p.chat_id), p.message_id,
                                       std::move(p.target_chat_id), p.plain_copy, std::move(scope));
        });
    add_method<api::ActionsShareLink>(
        registry,
        [s](api::ActionsShareLink::Params p,
            CancellationScope scope) -> Task<Result<api::ActionsShareLink::Result>> {
            co_return co_await share_link(*s, std::move(p.chat_id), p.message_id, std::move(scope));
        });
    add_method<api::ActionsSaveMedia>(
        registry,
        [s](api::ActionsSaveMedia::Params p,
            CancellationScope scope) -> Task<Result<api::ActionsSaveMedia::Result>> {
            co_return co_await save_media(*s, std::move(p.chat_id), p.message_id, std::move(scope));
        });
    add_method<api::ChatSearchSearch>(
        registry,
        [s](api::ChatSearchSearch::Params p,
            CancellationScope scope) -> Task<Result<api::ChatSearchSearch::Result>> {
            // The filter is not sent to the server; each returned record is checked against it
            // locally.
            co_return co_await search(*s, std::move(p.chat_id), std::move(p.term), p.oldest_first,
                                      std::move(p.filter), std::move(scope));
        });
}

}  // namespace corvexa::message_actions
