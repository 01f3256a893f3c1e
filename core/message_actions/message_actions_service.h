// The actions on one message and the search in one chat: each reads the message as the service
// has it now (decrypted with the chat key in a secure chat), calls the service and tells the open
// conversation (messages.changed) what changed. Free functions over narrow dependencies; they
// run on the loop.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/cancellation.h"
#include "base/result.h"
#include "base/task.h"
#include "chats/chat_keys.h"
#include "contract/message_actions.h"
#include "keys/save_file.h"
#include "messages/message_view.h"
#include "net/api_context.h"

namespace corvexa::message_actions {

namespace api = contract::message_actions;

// Everything the actions need, passed to each call by reference. `api` is held as a reference, so
// the context it names must outlive this struct. `keys` is shared: the tests give the same
// ChatKeys to the messages and chats services.
struct MessageActionsServices {
    net::ApiContext& api;
    std::shared_ptr<chats::ChatKeys> keys;
    std::string share_site;
    keys::SaveFilePicker save_file;  // none: media cannot be saved
    // How media links may be shown now (the media cache); none: as they are.
    messages::Displayable displayable = {};
};

using Services = MessageActionsServices;

// The menu's entries in display order, as the tests compare them. For example, an own text in a
// public chat gives forward, reactions, copy, cancel, quote, share, tags, addBookmark, edit,
// delete.
Task<Result<api::ActionsMenu::Result>> menu(Services& services, std::string chat_id,
                                            std::int64_t message_id, bool in_search,
                                            CancellationScope scope);

// Begins an edit and returns the message's current text, decrypted in a secure chat. The tests get
// "not yours" when someone other than the author asks.
Task<Result<api::ActionsStartEdit::Result>> start_edit(Services& services, std::string chat_id,
                                                       std::int64_t message_id,
                                                       CancellationScope scope);
// Sends the text of a begun edit. Without start_edit it fails with "not editing", and blank text
// fails with "empty". Surrounding blanks are dropped before saving. After one successful save, a
// second one is "not editing" again.
Task<Result<Done>> save_edit(Services& services, std::string chat_id, std::int64_t message_id,
                             std::string text, CancellationScope scope);
// Ends the chat's begun edit without sending anything; no message id is needed.
Task<Result<Done>> cancel_edit(Services& services, std::string chat_id);
// The earlier versions of an edited message. Each holds its text (decrypted for a secure chat), a
// change label and whether it could not be decrypted.
Task<Result<api::ActionsHistory::Result>> history(Services& services, std::string chat_id,
                                                  std::int64_t message_id, CancellationScope scope);
// Fails for a message that is already deleted or is not the caller's. On success it publishes a
// view whose kind is "deleted".
Task<Result<Done>> delete_message(Services& services, std::string chat_id, std::int64_t message_id,
                                  CancellationScope scope);

Task<Result<api::ActionsReactionCatalogue::Result>> reaction_catalogue(Services& services,
                                                                       CancellationScope scope);
// With `remove_own`, the caller's reaction is taken off; the tests then pass reaction id 0 and get
// an empty list back.
Task<Result<api::ActionsReact::Result>> react(Services& services, std::string chat_id,
                                              std::int64_t message_id, std::int64_t reaction_id,
                                              bool remove_own, CancellationScope scope);

// Tags belong to a message id alone, with no chat id.
Task<Result<api::ActionsTags::Result>> tags(Services& services, std::int64_t message_id,
                                            CancellationScope scope);
// The typed text goes through the tag form, so "#Big Plans/2" is stored as "big plans/2". The
// outcome is "added", or "exists" when another user already added that tag.
Task<Result<api::ActionsAddTag::Result>> add_tag(Services& services, std::int64_t message_id,
                                                 std::string text, CancellationScope scope);
Task<Result<Done>> remove_tag(Services& services, std::int64_t message_id, std::string tag,
                              CancellationScope scope);
Task<Result<api::ActionsBookmark::Result>> bookmark(Services& services, std::string chat_id,
                                                    std::int64_t message_id, bool on,
                                                    CancellationScope scope);

Task<Result<api::ActionsForwardTargets::Result>> forward_targets(Services& services,
                                                                 CancellationScope scope);
// `plain_copy` is consent for secure content to reach a plain chat as readable text. Without it,
// such a forward fails with "not encrypted there". Into another secure chat, the copy stays
// encrypted.
Task<Result<Done>> forward(Services& services, std::string chat_id, std::int64_t message_id,
                           std::string target_chat_id, bool plain_copy, CancellationScope scope);
Task<Result<api::ActionsShareLink::Result>> share_link(Services& services, std::string chat_id,
                                                       std::int64_t message_id,
                                                       CancellationScope scope);
Task<Result<api::ActionsSaveMedia::Result>> save_media(Services& services, std::string chat_id,
                                                       std::int64_t message_id,
                                                       CancellationScope scope);

// Matches `term` regardless of case, in message order when `oldest_first` and in reverse
// otherwise. `filter` is a filter choice such as "all" or "links".
Task<Result<api::ChatSearchSearch::Result>> search(Services& services, std::string chat_id,
                                                   std::string term, bool oldest_first,
                                                   std::string filter, CancellationScope scope);

}  // namespace corvexa::message_actions
