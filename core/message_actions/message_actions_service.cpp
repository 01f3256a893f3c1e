/*
 * Carries out the actions on one message and the search in one chat, using the API context, the
 * store and the chat key provider. Most actions first load the chat and then the message through
 * load_message, which decrypts the content with any of the chat's keys. They then call one
 * endpoint and reshape its answer for the contract. Editing spans two calls that share a store
 * entry: start_edit saves the record under the chat's OldMessage key, save_edit reads it, sends
 * the new content, adds a history entry and removes it, and cancel_edit removes it too. Edits and
 * deletions reach the open conversation through publish.
 */
#include "message_actions/message_actions_service.h"

#include <variant>

#include "base/failure.h"
#include "base/log.h"
#include "chats/chat_record.h"
#include "chats/chat_rows.h"
#include "chats/chats_endpoints.h"
#include "chats/chats_service.h"
#include "contract/messages.h"
#include "dates/current_labels.h"
#include "message_actions/forward_rules.h"
#include "message_actions/menu_rules.h"
#include "message_actions/message_actions_endpoints.h"
#include "message_actions/saved_file_name.h"
#include "message_actions/search_filter.h"
#include "message_actions/tag_forms.h"
#include "messages/message_view.h"
#include "messages/messages_endpoints.h"
#include "messages/secure_content.h"
#include "net/endpoint.h"
#include "store/keys/account.h"
#include "store/keys/chats.h"
#include "store/keys/system.h"

namespace corvexa::message_actions {
namespace {

using nlohmann::json;
using store::Record;
using store::keys::chat_key;
using store::keys::ChatPart;

// Compared exactly with the "detail" of a 400 answer to tell an already assigned tag from a real
// failure.
constexpr std::string_view kTagExists = "This tag has already been assigned";

// Status 0 and a null body mark a refusal made here, before or instead of an HTTP answer, so
// callers can tell it from a server status.
Error refusal(std::string message) {
    return Error{.status = 0, .message = std::move(message), .body = nullptr};
}

// Strips the same six whitespace characters at both ends. For example, "  hi\n" gives first 2 and
// last 3, so the result is substr(2, 2), which is "hi". An empty or all-whitespace text gives an
// empty string.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return text.substr(first, last - first + 1);
}

// Gives an empty string when the object is not an object, the field is missing, or the field is
// not a string. Callers therefore cannot tell a missing field from an empty one.
std::string text_of(const json& object, std::string_view field) {
    if (!object.is_object()) {
        return {};
    }
    const auto value = object.find(field);
    return value != object.end() && value->is_string() ? value->get<std::string>() : std::string();
}

// The account's username, or an empty string when the stored value is not a string.
Task<std::string> stored_username(store::Store& store) {
    const json name = co_await store.get(Record::Account, store::keys::account::kUsername);
    co_return name.is_string() ? name.get<std::string>() : std::string();
}

// A message with its chat: the record decrypted where the chat's keys allow (the current one or
// an earlier one; an encrypted content that does not decrypt stays as it is).
struct Loaded {
    // The chat record from load_chat; its keys decide how the message is decrypted.
    json chat;
    // The message record, with its content replaced by the plain content when decryption
    // succeeded.
    json record;
};

// The chat is loaded first because the keys come from it. A failed chat or message call is passed
// on as a failure. An answer that is not a JSON object becomes the refusal "not a message".
Task<Result<Loaded>> load_message(Services& services, const std::string& chat_id,
                                  std::int64_t message_id, CancellationScope scope) {
    Result<json> chat = co_await chats::load_chat(services.api, chat_id, false, scope);
    if (!chat.has_value()) {
        co_return failure(chat);
    }
    Loaded loaded{.chat = std::move(chat).value(), .record = json()};
    json args{{"chat_id", chat_id}, {"message_id", message_id}};
    Result<json> record =
        co_await net::call(services.api, messages::kOneMessage, std::move(args), scope);
    if (!record.has_value()) {
        co_return failure(record);
    }
    loaded.record = std::move(record).value();
    if (!loaded.record.is_object()) {
        co_return refusal("not a message");
    }
    if (loaded.record.contains("content")) {
        // keys_for gives the chat's current and earlier keys, so a message sealed under an earlier
        // key can still decrypt.
        const auto keys = co_await services.keys->keys_for(loaded.chat);
        // decrypt_content returns an empty optional when no key fits; the content is then left
        // encrypted, and start_edit and forward check for that.
        if (auto plain = messages::decrypt_content(loaded.record["content"], keys)) {
            loaded.record["content"] = std::move(*plain);
        }
    }
    co_return loaded;
}

// The open conversation of the chat shows the record's new state.
Task<> publish(Services& services, const std::string& chat_id, const json& record) {
    // Builds the message view with the current date labels and the stored username, the same way
    // the search below does.
    const dates::DateLabels labels = co_await dates::current_date_labels(services.api.store);
    const std::string username = co_await stored_username(services.api.store);
    const messages::ViewContext context{.username = username, .labels = labels};
    contract::messages::MessageView view = messages::message_view(record, context);
    messages::show_media(view, services.displayable);
    // The published view always has state "sent", whatever the record holds.
    view.state = "sent";
    services.api.publish_update(
        contract::messages::MessagesChangedUpdate{.chat_id = chat_id, .message = std::move(view)});
}

// Encrypts only when a key is given and otherwise returns the content unchanged. Callers must
// refuse a secure chat without a key before sealing, as save_edit and forward do.
json sealed(json content, const std::optional<crypto::SecureBytes>& key) {
    return key ? messages::encrypt_content(content, *key) : content;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The menu

Task<Result<api::ActionsMenu::Result>> menu(Services& services, std::string chat_id,
                                            std::int64_t message_id, bool in_search,
                                            CancellationScope scope) {
    // The menu depends on the decrypted record, because facts such as has_text are read from the
    // content.
    Result<Loaded> loaded = co_await load_message(services, chat_id, message_id, scope);
    if (!loaded.has_value()) {
        co_return failure(loaded);
    }
    const std::string username = co_await stored_username(services.api.store);
    const MenuFacts facts = menu_facts(loaded.value().record, loaded.value().chat, username);
    api::ActionsMenu::Result result;
    // The chosen menu is a temporary vector, so its strings can be moved into the entries.
    for (std::string& action : in_search ? search_menu(facts) : message_menu(facts)) {
        result.entries.push_back(api::MenuEntry{.action = std::move(action)});
    }
    co_return result;
}

// ---------------------------------------------------------------------------------------------
// Editing

Task<Result<api::ActionsStartEdit::Result>> start_edit(Services& services, std::string chat_id,
                                                       std::int64_t message_id,
                                                       CancellationScope scope) {
    // The loaded record is what start_edit stores, so the saved edit starts from the decrypted
    // content.
    Result<Loaded> loaded = co_await load_message(services, chat_id, message_id, scope);
    if (!loaded.has_value()) {
        co_return failure(loaded);
    }
    json record = std::move(loaded.value().record);
    const std::string username = co_await stored_username(services.api.store);
    // Refuses when the author field differs from the stored username, or when the content did not
    // decrypt, since encrypted content has no text to edit.
    if (text_of(record, "author") != username || messages::is_encrypted(record["content"])) {
        co_return refusal("not yours");
    }
    json& content = record["content"];
    api::ActionsStartEdit::Result result{
        .text = text_of(content, "text"), .quote_author = {}, .quote_html = {}};
    // A leading '@' is cut from the quoted user's username in the stored record itself, so
    // save_edit sends it without the '@'. quote_author adds one back: "@ann" is stored as "ann"
    // and shown as "@ann".
    if (content.is_object() && content.contains("user") && content["user"].is_object()) {
        std::string name = text_of(content["user"], "username");
        if (name.starts_with('@')) {
            name.erase(0, 1);
            content["user"]["username"] = name;
        }
        if (content.contains("quote")) {
            result.quote_author = "@" + name;
            // The quoted text is read from quote.content.text and is empty when any level is
            // missing.
            result.quote_html = text_of(content["quote"].value("content", json::object()), "text");
        }
    }
    // There is one key per chat, so starting an edit of another message in the same chat replaces
    // this entry.
    co_await services.api.store.set(Record::Chats, chat_key(chat_id, ChatPart::OldMessage),
                                    std::move(record));
    co_return result;
}

Task<Result<Done>> save_edit(Services& services, std::string chat_id, std::int64_t message_id,
                             std::string text, CancellationScope scope) {
    net::ApiContext& api = services.api;
    const std::string body = trimmed(text);
    // Attachments of an edited message come with the uploads; until then a text is required.
    if (body.empty()) {
        // Checked before the store or the network is touched; a text of only spaces counts as
        // empty.
        co_return refusal("empty");
    }
    const std::string old_key = chat_key(chat_id, ChatPart::OldMessage);
    const json old = co_await api.store.get(Record::Chats, old_key);
    // The stored record must be an object for this same message_id with object content. A stale or
    // replaced entry is therefore refused with "not editing" rather than edited.
    if (!old.is_object() || messages::message_id_of(old) != message_id ||
        !old.value("content", json()).is_object()) {
        co_return refusal("not editing");
    }
    Result<json> chat = co_await chats::load_chat(api, chat_id, false, scope);
    if (!chat.has_value()) {
        co_return failure(chat);
    }
    // key_for gives only the current key, which seals both the new content and the history entry.
    const auto key = co_await services.keys->key_for(chat.value());
    if (chats::is_secure(chat.value()) && !key) {
        co_return refusal("no chat key");  // never plain into a secure chat
    }
    // A copy of the stored content with only the text replaced, so quote, user and media go back
    // unchanged.
    json content = old["content"];
    content["text"] = body;
    json update_args{
        {"chat_id", chat_id}, {"message_id", message_id}, {"content", sealed(content, key)}};
    Result<json> updated = co_await net::call(api, kUpdateMessage, std::move(update_args), scope);
    if (!updated.has_value()) {
        co_return failure(updated);  // the message keeps its content; no history entry
    }
    json record = std::move(updated).value();
    if (record.is_object() && record.contains("content")) {
        // The answer is decrypted for publishing. If that fails, the content just sent is shown
        // instead of the sealed one.
        record["content"] =
            key ? messages::decrypt_content(record["content"], *key).value_or(content)
                : record["content"];
        // Nothing is published when the answer has no content.
        co_await publish(services, chat_id, record);
    }
    // The previous content is sealed with the current key, even when it was first written under an
    // earlier one.
    json history_args{{"chat_id", chat_id},
                      {"message_id", message_id},
                      {"previous_content", sealed(old["content"], key)}};
    Result<json> recorded = co_await net::call(api, kAddHistory, std::move(history_args), scope);
    // The entry is removed only after the update succeeded and whether or not the history call
    // worked. A failed update keeps it, so the same edit can be saved again.
    co_await api.store.remove(Record::Chats, old_key);
    if (recorded.is_error()) {
        // The edit itself stands: saying it failed would be wrong; the missing entry is logged.
        log_failure(recorded.error(), "The edit was saved but its history entry was not:");
    }
    co_return Done{};
}

Task<Result<Done>> cancel_edit(Services& services, std::string chat_id) {
    // Removing an entry that is not there still gives Done.
    co_await services.api.store.remove(Record::Chats, chat_key(chat_id, ChatPart::OldMessage));
    co_return Done{};
}

// Loads the chat first so that keys_for can decrypt entries written under any of its keys.
Task<Result<api::ActionsHistory::Result>> history(Services& services, std::string chat_id,
                                                  std::int64_t message_id,
                                                  CancellationScope scope) {
    net::ApiContext& api = services.api;
    Result<json> chat = co_await chats::load_chat(api, chat_id, false, scope);
    if (!chat.has_value()) {
        co_return failure(chat);
    }
    const auto keys = co_await services.keys->keys_for(chat.value());
    json args{{"chat_id", chat_id}, {"message_id", message_id}};
    Result<json> listed = co_await net::call(api, kHistory, std::move(args), scope);
    if (!listed.has_value()) {
        co_return failure(listed);
    }
    const dates::DateLabels labels = co_await dates::current_date_labels(api.store);
    api::ActionsHistory::Result result;
    for (const json& entry : net::response_list(listed.value())) {
        if (!entry.is_object()) {
            continue;
        }
        // A missing or unreadable change_datetime gives 0, and the label is then built from moment
        // 0.
        const std::int64_t when =
            chats::seconds_of(entry.value("change_datetime", json())).value_or(0);
        api::HistoryEntry shown{.change_time = when,
                                .change_label = labels.full_date_time(
                                    dates::moment_of_seconds(static_cast<double>(when))),
                                .text = {},
                                .quote = nullptr,
                                .media = nullptr,
                                .undecryptable = false};
        // A missing previous_content becomes an empty object. It is not encrypted, so it is shown
        // with empty text rather than as undecryptable.
        std::optional<json> previous = entry.value("previous_content", json::object());
        if (messages::is_encrypted(*previous)) {
            previous = messages::decrypt_content(*previous, keys);
        }
        // An entry is undecryptable when no key fitted, or when its plain content is not an
        // object.
        if (!previous || !previous->is_object()) {
            shown.undecryptable = true;
        } else {
            shown.text = text_of(*previous, "text");
            shown.quote = previous->value("quote", json());
            shown.media = previous->value("media", json());
        }
        result.entries.push_back(std::move(shown));
    }
    co_return result;
}

Task<Result<Done>> delete_message(Services& services, std::string chat_id, std::int64_t message_id,
                                  CancellationScope scope) {
    json args{{"chat_id", chat_id}, {"message_id", message_id}};
    // Only the delete call decides the result. The refetch below is just for the open
    // conversation.
    Result<json> deleted = co_await net::call(services.api, kDeleteMessage, std::move(args), scope);
    if (!deleted.has_value()) {
        co_return failure(deleted);
    }
    json one_args{{"chat_id", chat_id}, {"message_id", message_id}};
    Result<json> record =
        co_await net::call(services.api, messages::kOneMessage, std::move(one_args), scope);
    // If the refetch fails, the deletion still returns Done and nothing is published. Otherwise
    // the record goes out with empty content and is_deleted set.
    if (record.has_value() && record.value().is_object()) {
        json gone = std::move(record).value();
        gone["content"] = json::object();
        gone["is_deleted"] = true;
        co_await publish(services, chat_id, gone);
    }
    co_return Done{};
}

// ---------------------------------------------------------------------------------------------
// Reactions

Task<Result<api::ActionsReactionCatalogue::Result>> reaction_catalogue(Services& services,
                                                                       CancellationScope scope) {
    Result<json> fetched = co_await net::call(services.api, kReactionCatalogue, nullptr, scope);
    if (!fetched.has_value()) {
        co_return failure(fetched);
    }
    json list = net::response_list(fetched.value());
    // The whole list is cached as returned, including entries that the loop below skips.
    co_await services.api.store.set(Record::SystemData, store::keys::system::kAllReactions, list);
    api::ActionsReactionCatalogue::Result result;
    for (const json& reaction : list) {
        // The reaction id is read through seconds_of, and entries without a readable id are left
        // out of the result.
        const auto id = reaction.is_object()
                            ? chats::seconds_of(reaction.value("reaction_id", json()))
                            : std::nullopt;
        if (!id) {
            continue;
        }
        result.reactions.push_back(api::Reaction{
            .reaction_id = *id,
            .name = text_of(reaction, "reaction_name"),
            .emoji = text_of(reaction.value("reaction_data", json::object()), "emoji")});
    }
    co_return result;
}

Task<Result<api::ActionsReact::Result>> react(Services& services, std::string chat_id,
                                              std::int64_t message_id, std::int64_t reaction_id,
                                              bool remove_own, CancellationScope scope) {
    // Removing sends no reaction field, because the delete endpoint takes only the chat and the
    // message.
    json args{{"chat_id", chat_id}, {"message_id", message_id}};
    if (!remove_own) {
        args["reaction"] = reaction_id;
    }
    Result<json> answer = co_await net::call(
        services.api, remove_own ? kDeleteReaction : kAddReaction, std::move(args), scope);
    if (!answer.has_value()) {
        co_return failure(answer);
    }
    const json& body = answer.value();
    // An answer that is not an object, or one without reactions, gives an empty array rather than
    // a failure.
    co_return api::ActionsReact::Result{
        .reactions = body.is_object() ? body.value("reactions", json::array()) : json::array()};
}

// ---------------------------------------------------------------------------------------------
// Tags and bookmarks

Task<Result<api::ActionsTags::Result>> tags(Services& services, std::int64_t message_id,
                                            CancellationScope scope) {
    json args{{"message_id", message_id}};
    Result<json> listed = co_await net::call(services.api, kMessageTags, std::move(args), scope);
    if (!listed.has_value()) {
        co_return failure(listed);
    }
    api::ActionsTags::Result result;
    for (const json& tag : net::response_list(listed.value())) {
        // Entries with no tag name, or an empty one, are skipped.
        if (std::string name = text_of(tag, "tag_name"); !name.empty()) {
            result.tags.push_back(std::move(name));
        }
    }
    co_return result;
}

Task<Result<api::ActionsAddTag::Result>> add_tag(Services& services, std::int64_t message_id,
                                                 std::string text, CancellationScope scope) {
    // tag_form decides whether the text can be a tag; the sent form is what the server receives.
    const TagForm form = tag_form(text);
    if (!form.can_add) {
        co_return refusal("empty");
    }
    json args{{"message_id", message_id}, {"tag", form.sent}};
    Result<json> added = co_await net::call(services.api, kAddTag, std::move(args), scope);
    // Checked before the general failure test, so an already assigned tag reads as the outcome
    // "exists" and not as an error.
    if (added.is_error() && added.error().status == 400 && added.error().body.is_object() &&
        added.error().body.value("detail", json()) == kTagExists) {
        co_return api::ActionsAddTag::Result{.outcome = "exists"};
    }
    if (!added.has_value()) {
        co_return failure(added);
    }
    co_return api::ActionsAddTag::Result{.outcome = "added"};
}

Task<Result<Done>> remove_tag(Services& services, std::int64_t message_id, std::string tag,
                              CancellationScope scope) {
    if (tag.empty()) {
        co_return refusal("invalid params: tag");
    }
    json args{{"message_id", message_id}, {"tag", std::move(tag)}};
    Result<json> removed = co_await net::call(services.api, kRemoveTag, std::move(args), scope);
    if (!removed.has_value()) {
        co_return failure(removed);
    }
    co_return Done{};
}

Task<Result<api::ActionsBookmark::Result>> bookmark(Services& services, std::string chat_id,
                                                    std::int64_t message_id, bool on,
                                                    CancellationScope scope) {
    json args{{"chat_id", chat_id}, {"message_id", message_id}};
    Result<json> changed = co_await net::call(services.api, on ? kAddBookmark : kRemoveBookmark,
                                              std::move(args), scope);
    if (!changed.has_value()) {
        co_return failure(changed);
    }
    // The result repeats the requested state rather than reading it from the answer.
    co_return api::ActionsBookmark::Result{.is_bookmarked = on};
}

// ---------------------------------------------------------------------------------------------
// Forwarding, sharing, saving

Task<Result<api::ActionsForwardTargets::Result>> forward_targets(Services& services,
                                                                 CancellationScope scope) {
    Result<json> listed =
        co_await net::call(services.api, chats::kAllAvailableChats, nullptr, scope);
    if (!listed.has_value()) {
        co_return failure(listed);
    }
    api::ActionsForwardTargets::Result result;
    // Chats with no id are skipped. The saved chat is sent with an empty name and saved set.
    for (const json& chat : net::response_list(listed.value())) {
        const std::string id = chats::chat_id_of(chat);
        if (id.empty()) {
            continue;
        }
        const bool saved = chats::chat_kind(chat) == chats::ChatKind::Saved;
        result.targets.push_back(api::ForwardTarget{.chat_id = id,
                                                    .name = saved ? "" : text_of(chat, "chat_name"),
                                                    .avatar = text_of(chat, "chat_avatar"),
                                                    .saved = saved,
                                                    .encrypted = chats::is_secure(chat)});
    }
    co_return result;
}

Task<Result<Done>> forward(Services& services, std::string chat_id, std::int64_t message_id,
                           std::string target_chat_id, bool plain_copy, CancellationScope scope) {
    net::ApiContext& api = services.api;
    Result<Loaded> loaded = co_await load_message(services, chat_id, message_id, scope);
    if (!loaded.has_value()) {
        co_return failure(loaded);
    }
    const Loaded& source = loaded.value();
    // The source content must have decrypted, or there is nothing readable to copy.
    if (messages::is_encrypted(source.record.value("content", json()))) {
        co_return refusal("no chat key");  // what this device cannot read it cannot forward
    }
    Result<json> target = co_await chats::load_chat(api, target_chat_id, false, scope);
    if (!target.has_value()) {
        co_return failure(target);
    }
    const auto target_key = co_await services.keys->key_for(target.value());
    // forward_route weighs whether each chat is secure, whether the target key exists and whether
    // plain_copy was given. Only the Encrypted and Plain routes go on to create the message.
    switch (forward_route(chats::is_secure(source.chat), chats::is_secure(target.value()),
                          target_key.has_value(), plain_copy)) {
        case ForwardRoute::NoKey:
            co_return refusal("no chat key");
        case ForwardRoute::NeedsPlainConsent:
            co_return refusal("not encrypted there");
        case ForwardRoute::Encrypted:
        case ForwardRoute::Plain:
            break;
    }
    // The forwarded content is built from the source record and the source chat's name.
    json content = forward_content(source.record, text_of(source.chat, "chat_name"));
    // Sealed with the target chat's current key when there is one; with no key the content goes
    // unencrypted.
    json args{{"chat_id", target_chat_id}, {"content", sealed(std::move(content), target_key)}};
    Result<json> created =
        co_await net::call(api, messages::kCreateMessage, std::move(args), scope);
    if (!created.has_value()) {
        co_return failure(created);
    }
    co_return Done{};
}

Task<Result<api::ActionsShareLink::Result>> share_link(Services& services, std::string chat_id,
                                                       std::int64_t message_id, CancellationScope) {
    // Built locally with no call: for message 42 the URL is the chat's share link followed by
    // "/message/42".
    co_return api::ActionsShareLink::Result{.url = chats::share_link(services.share_site, chat_id) +
                                                   "/message/" + std::to_string(message_id)};
}

Task<Result<api::ActionsSaveMedia::Result>> save_media(Services& services, std::string chat_id,
                                                       std::int64_t message_id,
                                                       CancellationScope scope) {
    // Refused before any network work when no save dialog is available.
    if (!services.save_file) {
        co_return refusal("no save dialog");
    }
    Result<Loaded> loaded = co_await load_message(services, chat_id, message_id, scope);
    if (!loaded.has_value()) {
        co_return failure(loaded);
    }
    const json media =
        loaded.value().record.value("content", json::object()).value("media", json());
    api::ActionsSaveMedia::Result result{.saved = 0};
    if (!media.is_array()) {
        co_return result;
    }
    // Each item is fetched and then saved through its own dialog. The count includes only files
    // that were written: with three items, a failed download on the second and a cancel at the
    // third, saved is 1.
    for (const json& item : media) {
        // Media items name their file by "url" ("link" in older contents).
        std::string link = text_of(item, "url");
        if (link.empty()) {
            link = text_of(item, "link");
        }
        // Only http and https links are fetched; other items are skipped silently.
        if (!link.starts_with("https://") && !link.starts_with("http://")) {
            continue;
        }
        // Named, not a temporary inside the co_await: g++ 12 would destroy it twice.
        net::HttpRequest request{.url = link};
        net::HttpResult fetched = co_await services.api.http.send(std::move(request), scope);
        const auto* response = std::get_if<net::HttpResponse>(&fetched);
        // A transport failure and a status other than 200 are treated alike: the failure is logged
        // and the loop moves to the next item.
        if (response == nullptr || response->status != 200) {
            log_error("A media item was not downloaded");
            continue;
        }
        const auto path =
            co_await keys::pick_save_path(services.save_file, saved_file_name(link, "download"));
        if (!path) {
            // A cancel ends the whole loop, but the files already written still count.
            break;  // the person cancelled
        }
        if (keys::write_private_text_file(*path, response->body).has_value()) {
            ++result.saved;
        }
    }
    co_return result;
}

// ---------------------------------------------------------------------------------------------
// The search in a chat

Task<Result<api::ChatSearchSearch::Result>> search(Services& services, std::string chat_id,
                                                   std::string term, bool oldest_first,
                                                   std::string filter, CancellationScope scope) {
    net::ApiContext& api = services.api;
    api::ChatSearchSearch::Result result;
    // A blank term returns no results and makes no call. A term that is not blank is sent
    // untrimmed.
    if (trimmed(term).empty()) {
        co_return result;
    }
    Result<json> chat = co_await chats::load_chat(api, chat_id, false, scope);
    if (!chat.has_value()) {
        co_return failure(chat);
    }
    const auto keys = co_await services.keys->keys_for(chat.value());
    // oldest_first goes to the server as 0 or 1.
    json args{{"chat_id", chat_id}, {"search_term", term}, {"oldest_first", oldest_first ? 1 : 0}};
    Result<json> found = co_await net::call(api, kSearchChat, std::move(args), scope);
    if (!found.has_value()) {
        co_return failure(found);
    }
    json records = net::response_list(found.value());
    // Decrypts the records in place with all the chat's keys before they are filtered and shown.
    messages::decrypt_records(records, keys);
    const dates::DateLabels labels = co_await dates::current_date_labels(api.store);
    const std::string username = co_await stored_username(api.store);
    const messages::ViewContext context{.username = username, .labels = labels};
    for (const json& record : records) {
        if (!keeps(filter, record)) {
            continue;
        }
        contract::messages::MessageView view = messages::message_view(record, context);
        // Only views of kind "message" or "deleted" become results; every other kind is dropped.
        if (view.kind != "message" && view.kind != "deleted") {
            continue;
        }
        messages::show_media(view, services.displayable);
        result.results.push_back(api::FoundMessage{.message_id = view.message_id,
                                                   .chat_id = view.chat_id,
                                                   .author = view.author,
                                                   .author_avatar = view.author_avatar,
                                                   .is_own = view.is_own,
                                                   .kind = view.kind,
                                                   .html = view.html,
                                                   .media = view.media,
                                                   .time_label = view.time_label,
                                                   .day_label = view.day_label,
                                                   .reactions = view.reactions});
    }
    co_return result;
}

}  // namespace corvexa::message_actions
