/*
 * Keeps each open conversation of a chat in open_, keyed by chat id: its record, key, message
 * list, channel and read marks. It turns the history, channel frames and refetched messages into
 * views and publishes them as updates. open() must run first for a chat, because frames, marks,
 * uploads and record updates only touch a chat found in open_, and frames wait in early until the
 * history is loaded. Outgoing messages go through a persisted outbox: send adds an entry, and
 * delivery rounds serialised by queue_ post the entries of each chat in order. Each entry is
 * marked attempted before its request, so that a lost answer can be found again in the history.
 * Entries that failed without being refused keep a retry loop running until the service's lifetime
 * is cancelled.
 */
#include "messages/messages_service.h"

#include <chrono>

#include "base/bounded_json.h"
#include "base/event_loop.h"
#include "base/failure.h"
#include "base/log.h"
#include "chats/chat_record.h"
#include "chats/chats_service.h"
#include "contract/chats.h"
#include "crypto/uuid.h"
#include "dates/current_labels.h"
#include "messages/conversation_rules.h"
#include "messages/frame_rules.h"
#include "messages/message_view.h"
#include "messages/messages_endpoints.h"
#include "messages/secure_content.h"
#include "net/channel_catalogue.h"
#include "net/endpoint.h"
#include "store/keys/account.h"
#include "store/keys/chats.h"

namespace corvexa::messages {
namespace {

using nlohmann::json;
using store::Record;
using store::keys::chat_key;
using store::keys::ChatPart;

// The channel name every conversation asks net::open_channel for; read_frame then filters frames
// by the chat id.
constexpr std::string_view kMessagesChannel = "messages";
// The quiet period store_messages waits before it writes the list.
constexpr std::chrono::milliseconds kStoreQuiet{1000};

// Wall-clock Unix seconds, used for an outbox entry's created time and for an action's content.
std::int64_t now_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Strips the same six ASCII whitespace characters from both ends. For example, "  hi \n" gives
// "hi", and an all-whitespace text gives an empty one, which send and save_draft treat as no text.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return text.substr(first, last - first + 1);
}

// Status 0 keeps these local refusals apart from the service's HTTP statuses, which
// refused_by_service checks for the range 400 to 499.
Error refusal(std::string message) {
    return Error{.status = 0, .message = std::move(message), .body = nullptr};
}

// A failure the service answered about the request itself: it did not take the message.
bool refused_by_service(const Result<json>& answer) {
    // Network failures, 5xx answers and local status-0 errors all count as not refused, so deliver
    // keeps those entries for a retry.
    return answer.is_error() && answer.error().status >= 400 && answer.error().status < 500;
}

// Gives an empty name when the stored value is missing or is not a string.
Task<std::string> stored_username(store::Store& store) {
    const json name = co_await store.get(Record::Account, store::keys::account::kUsername);
    co_return name.is_string() ? name.get<std::string>() : std::string();
}

// Whether the newest encrypted content of a history decrypts with the key (true when there is
// none to try).
bool newest_decrypts(const json& records, const std::optional<crypto::SecureBytes>& key) {
    // A record without an id counts as id 0, and on equal ids the first record seen is kept. With
    // encrypted ids 5 and 9 and a plain 12, only 9 is tried. Without a key, any encrypted record
    // makes the result false.
    const json* newest = nullptr;
    std::int64_t newest_id = 0;
    for (const json& record : records) {
        const std::int64_t id = message_id_of(record).value_or(0);
        if (is_encrypted(record.value("content", json())) &&
            (newest == nullptr || id > newest_id)) {
            newest = &record;
            newest_id = id;
        }
    }
    return newest == nullptr || (key && decrypt_content(newest->at("content"), *key).has_value());
}

}  // namespace

// open_ holds this strongly; the channel handler and the cancel hook hold it weakly, and detached
// tasks hold it until they finish.
struct MessagesService::Open {
    std::string chat_id;
    json chat;
    // The key that new content is encrypted with and frames are read with. It is replaced whenever
    // key_for yields a key, and is not cleared when key_for yields none.
    std::optional<crypto::SecureBytes> key;
    json messages = json::array();
    // The unread count from the history answer, also written to the store as the chat's unread
    // count.
    std::int64_t unread = 0;
    ReadMarks marks;
    // Empty when the channel did not open; the conversation then works only from fetched data.
    std::optional<net::ChannelSocket> channel;
    // Set while a deferred write of messages is pending, so that arriving records do not queue
    // more writes.
    bool store_pending = false;
    // Until the history is in, frames of the chat wait here (the channel opens first, so that
    // nothing written meanwhile is missed).
    bool loaded = false;
    std::vector<json> early;
    // The page's scope. Its cancellation ends the sleeps and requests of this conversation's
    // background tasks.
    CancellationScope owner;
    // The hook that closes this conversation once owner is cancelled.
    CancelRegistration gone;
};

// The history as the conversation shows it: contents decrypted with the chat's keys (the
// current one, then the earlier ones), and the views.
struct HistoryViews {
    // The raw history records. The call decrypts them in place and then moves them out, so an
    // instance can be drawn only once.
    json records;
    std::vector<crypto::SecureBytes> keys;
    dates::DateLabels labels;
    std::string username;

    struct Drawn {
        json records;
        std::vector<api::MessageView> views;
    };
    // Runs on the pool. It decrypts the records with every key, then draws one view per record.
    // Hidden views are left out of views, but their records stay in records, so the list kept for
    // the conversation still holds them.
    Drawn operator()() {
        decrypt_records(records, keys);
        Drawn drawn{.records = std::move(records), .views = {}};
        const ViewContext context{.username = username, .labels = labels};
        drawn.views.reserve(drawn.records.size());
        for (const json& record : drawn.records) {
            api::MessageView view = message_view(record, context);
            if (view.kind != "hidden") {
                drawn.views.push_back(std::move(view));
            }
        }
        return drawn;
    }
};

// The outcome of one delivery; a default-constructed Delivery means not sent.
struct MessagesService::Delivery {
    bool sent = false;
    json record;  // the service's record, when sent
};

// channels_ pairs the api with connector_, and open() passes it to net::open_channel.
MessagesService::MessagesService(MessagesServices services)
    : services_(std::move(services)),
      connector_(services_.api.http.tls()),
      channels_{.api = services_.api, .connector = connector_},
      queue_(services_.loop) {}

// Cancelling lifetime_ stops the sleep in run_retries and the requests in deliver, which run under
// it rather than under a page's scope.
MessagesService::~MessagesService() {
    lifetime_.cancel();
}

// The record's own key map decides (a replaced chat key is in the record as soon as it is
// stored); the open conversation takes the key it gives. Without one, the conversation's key.
Task<std::optional<crypto::SecureBytes>> MessagesService::key_of(const std::string& chat_id,
                                                                 const json& chat) {
    auto key = co_await services_.keys->key_for(chat);
    if (const auto found = open_.find(chat_id); found != open_.end()) {
        if (key) {
            found->second->key = key;
        } else {
            key = found->second->key;
        }
    }
    co_return key;
}

// ---------------------------------------------------------------------------------------------
// The conversation

Task<Result<api::Conversation>> MessagesService::open(std::string chat_id, bool fetch,
                                                      std::string hash, CancellationScope scope) {
    net::ApiContext& api = services_.api;
    // fetch is true only for reload "full"; otherwise the stored chat record is used. A failure
    // here ends open before anything is registered.
    Result<json> chat = co_await chats::load_chat(api, chat_id, fetch, scope);
    if (!chat.has_value()) {
        co_return failure(chat);
    }
    auto open = std::make_shared<Open>();
    open->chat_id = chat_id;
    open->chat = std::move(chat).value();
    open->owner = scope;
    open->key = co_await services_.keys->key_for(open->chat);

    // This page's conversation of the chat replaces any earlier one.
    close(chat_id);
    open_[chat_id] = open;
    // Cancelling the page's scope closes this conversation only if it is still the registered one,
    // so a later open of the same chat survives an earlier page going away. The weak pointers keep
    // the hook from holding either the service or the Open.
    open->gone = scope.on_cancel([weak_service = weak_from_this(), weak = std::weak_ptr(open)] {
        const auto service = weak_service.lock();
        const auto held = weak.lock();
        if (service && held) {
            service->close_conversation(held);
        }
    });
    net::ChannelRequest request{.name = std::string(kMessagesChannel)};
    // Frames are handed over weakly: once the Open is freed, on_frame drops them.
    net::ChannelHandlers handlers{
        .on_message = [weak_service = weak_from_this(),
                       weak = std::weak_ptr(open)](const std::string& text) {
            if (const auto service = weak_service.lock()) {
                service->on_frame(weak, text);
            }
        }};
    Result<net::ChannelSocket> channel =
        co_await net::open_channel(channels_, std::move(request), std::move(handlers), scope);
    // A channel that did not open is logged, and the conversation goes on without live frames. A
    // cancelled result is not logged, because the check below returns.
    if (channel.has_value()) {
        open->channel = std::move(channel).value();
    } else if (channel.is_error()) {
        log_failure(channel.error(), "The messages channel did not open:");
    }

    // The page's scope was cancelled while the channel opened, so no answer is given.
    if (scope.cancelled()) {
        co_return NoResult{};
    }
    json history_args{{"chat_id", chat_id}};
    Result<json> history = co_await net::call(api, kChatHistory, std::move(history_args), scope);
    if (!history.has_value()) {
        // A failed history closes this conversation, and with it the channel, before the failure
        // is returned.
        close_conversation(open);
        co_return failure(history);
    }
    json records = net::response_list(history.value());
    // This runs only for a stored record of a secure chat, since a fetched record is already
    // current. If the refetch fails or yields no key, the earlier key stays.
    if (!fetch && chats::is_secure(open->chat) && !newest_decrypts(records, open->key)) {
        // The newest message was written with a key the stored record does not name: the chat
        // key may have been replaced since the record was stored.
        Result<json> fresh = co_await chats::load_chat(api, chat_id, true, scope);
        if (fresh.has_value()) {
            open->chat = std::move(fresh).value();
            if (auto key = co_await services_.keys->key_for(open->chat)) {
                open->key = std::move(key);
            }
        }
    }
    // Decrypting and labelling a long history takes a while: on the pool, never on the loop.
    dates::DateLabels history_labels = co_await dates::current_date_labels(api.store);
    std::string reader = co_await stored_username(api.store);
    // Every key of the chat, so that messages written before a key change still decrypt.
    std::vector<crypto::SecureBytes> reading_keys = co_await services_.keys->keys_for(open->chat);
    HistoryViews drawing{.records = std::move(records),
                         .keys = std::move(reading_keys),
                         .labels = std::move(history_labels),
                         .username = std::move(reader)};
    // The drawing runs on the pool while this coroutine waits; records and views come back
    // together.
    auto drawn = run_on_pool(services_.pool, std::move(drawing));
    HistoryViews::Drawn history_views = co_await std::move(drawn);
    open->messages = std::move(history_views.records);
    // unread is read through chats::seconds_of. A missing or unreadable value, or an answer that
    // is not an object, gives 0.
    open->unread = history.value().is_object()
                       ? chats::seconds_of(history.value().value("unread", json())).value_or(0)
                       : 0;
    const std::string unread_key = chat_key(chat_id, ChatPart::UnreadMessagesCount);
    // The stored unread count follows the service's answer.
    co_await api.store.set(Record::Chats, unread_key, open->unread);

    // The result is not used here, and a failure is only logged.
    Result<json> participants = co_await chats::load_participants(api, chat_id, fetch, scope);
    if (participants.is_error()) {
        log_failure(participants.error(), "The chat's participants were not loaded:");
    }
    json clear_args{{"chat_id", chat_id}};
    // Clearing the chat's notifications can fail without failing open.
    Result<json> cleared =
        co_await net::call(api, kDeleteChatNotifications, std::move(clear_args), scope);
    if (cleared.is_error()) {
        log_failure(cleared.error(), "The chat's notifications were not cleared:");
    }

    // The outbox must be loaded before its entries are listed below.
    co_await load_outbox();
    // Labels and the username are read again for the views drawn on the loop; the history views
    // used the copies taken before the pool ran.
    dates::DateLabels labels = co_await dates::current_date_labels(api.store);
    std::string username = co_await stored_username(api.store);
    const ViewContext context{.username = std::move(username), .labels = labels};
    api::Conversation conversation{
        .chat_id = chat_id,
        .messages = {},
        .unread = open->unread,
        .divider_before_id = divider_before(open->chat, open->unread),
        .open_at = messages::open_at(open->chat, open->messages, hash),
        .can_send = std::string(can_send_name(can_send(open->chat, open->key.has_value()))),
        .is_secure = chats::is_secure(open->chat),
        .background = {},
        .draft = {},
    };
    // The order is the history views first, then this chat's outbox entries in outbox order, each
    // carrying its local id and state.
    conversation.messages = std::move(history_views.views);
    for (const OutboxEntry& waiting : *outbox_) {
        if (waiting.chat_id == chat_id) {
            api::MessageView view = message_view(outbox_record(waiting, context.username), context);
            view.local_id = waiting.local_id;
            view.state = waiting.state;
            conversation.messages.push_back(std::move(view));
        }
    }
    const std::string background_key = chat_key(chat_id, ChatPart::Background);
    const json background = co_await api.store.get(Record::Chats, background_key);
    conversation.background = background.is_string() ? background.get<std::string>() : "";
    const std::string draft_key = chat_key(chat_id, ChatPart::Draft);
    const json draft = co_await api.store.get(Record::Chats, draft_key);
    conversation.draft = draft.is_string() ? draft.get<std::string>() : "";
    // What the channel brought while the history loaded.
    for (json& record : open->early) {
        // Each early record replaces any view with the same message id. For example, a frame that
        // edits message 7 removes the history view of 7 and appends the new one. Hidden records
        // are merged into the list but not shown.
        api::MessageView view = message_view(record, context);
        merge_by_id(open->messages, std::move(record));
        std::erase_if(conversation.messages, [&view](const api::MessageView& shown) {
            return shown.message_id == view.message_id;
        });
        if (view.kind != "hidden") {
            conversation.messages.push_back(std::move(view));
        }
    }
    open->early.clear();
    // Nothing is awaited between draining early and setting loaded, so no frame lands in early
    // after it was emptied. From here on, take_record merges directly.
    open->loaded = true;
    // finish_view runs here on the loop, after the pool has returned, and not inside HistoryViews.
    for (api::MessageView& view : conversation.messages) {
        finish_view(view);
    }
    // A page cancelled during loading gets no answer, and no background work is started for it.
    if (scope.cancelled()) {
        co_return NoResult{};
    }
    store_messages_soon(open);
    // Starts a delivery round for the pending entries of every chat, not only this one.
    deliver_outbox();
    if (services_.attachments) {
        // The user's own items still uploading whose files this device holds go on.
        spawn_detached(services_.loop,
                       services_.attachments->resume(chat_id, open->messages, context.username));
    }
    co_return conversation;
}

// Acts only if this Open is still the one registered for its chat; a replaced Open is left to
// whoever replaced it.
void MessagesService::close_conversation(const std::shared_ptr<Open>& open) {
    const auto found = open_.find(open->chat_id);
    if (found != open_.end() && found->second == open) {
        close(open->chat_id);
    }
}

// An unknown chat id simply returns, so a repeated close does nothing.
void MessagesService::close(const std::string& chat_id) {
    const auto found = open_.find(chat_id);
    if (found == open_.end()) {
        return;
    }
    const std::shared_ptr<Open> open = found->second;
    open_.erase(found);
    if (open->channel) {
        open->channel->close();
        open->channel.reset();
    }
    // Tasks that still hold this Open see empty marks and no key after this point.
    open->marks = ReadMarks{};
    open->key.reset();
    services_.keys->forget(chat_id);
}

// The stored copy of the list follows it, at most once a second: a long history is not written
// again for every message that arrives.
void MessagesService::store_messages_soon(const std::shared_ptr<Open>& open) {
    // At most one write is pending per conversation; store_messages clears the flag once its wait
    // ends.
    if (open->store_pending) {
        return;
    }
    open->store_pending = true;
    store_messages_soon(open);
}

// Waits kStoreQuiet under the page's scope. A cancelled or interrupted wait clears the flag but
// writes nothing; otherwise the whole current list is written under the chat's messages key.
Task<> MessagesService::store_messages(std::shared_ptr<Open> open) {
    const SleepOutcome waited = co_await services_.api.sleep(kStoreQuiet, open->owner);
    open->store_pending = false;
    if (waited != SleepOutcome::Elapsed) {
        co_return;
    }
    const std::string key = chat_key(open->chat_id, ChatPart::Messages);
    co_await services_.api.store.set(Record::Chats, key, open->messages);
}

// Frames that arrive for a conversation already closed and freed are dropped here.
void MessagesService::on_frame(const std::weak_ptr<Open>& weak, const std::string& text) {
    if (const auto open = weak.lock()) {
        handle_frame(open, text, true);
    }
}

// may_follow_key is true only for frames that come straight from the channel. The re-read after a
// key refetch passes false, so a frame triggers at most one refetch.
void MessagesService::handle_frame(const std::shared_ptr<Open>& open, const std::string& text,
                                   bool may_follow_key) {
    std::optional<crypto::ByteView> key;
    if (open->key) {
        key = crypto::ByteView(*open->key);
    }
    FrameOutcome outcome = read_frame(text, open->chat_id, key);
    switch (outcome.effect) {
        case FrameEffect::Ignore:
            return;
        case FrameEffect::Drop:
            debug_log(nullptr, "A messages frame was dropped");
            return;
        case FrameEffect::Undecryptable:
            if (may_follow_key) {
                // Written with a key this device does not hold yet: the chat's key may have
                // been replaced since the conversation opened.
                spawn_detached(services_.loop, follow_replaced_key(open, text));
            } else {
                debug_log(nullptr, "A messages frame was dropped");
            }
            return;
        case FrameEffect::ChatDeleted:
            services_.api.publish_update(api::MessagesChatDeletedUpdate{.chat_id = open->chat_id});
            return;
        case FrameEffect::ChatChanged:
            // A chat change reloads the chat in the background. If the frame also carries a
            // message id, that record is taken as a message too.
            spawn_detached(services_.loop, reload_chat(open));
            if (!message_id_of(outcome.record)) {
                return;
            }
            break;
        case FrameEffect::Message:
            break;
    }
    take_record(open, std::move(outcome.record));
}

// The record as the service has it now names this device's current key: read the frame again
// with it (once; a frame that still does not decrypt is dropped).
Task<> MessagesService::follow_replaced_key(std::shared_ptr<Open> open, std::string text) {
    // Fetches the chat from the service, not the store, so that the record names the current key.
    Result<json> chat = co_await chats::load_chat(services_.api, open->chat_id, true, open->owner);
    if (!chat.has_value() || open->owner.cancelled()) {
        co_return;
    }
    // The fetched record replaces the open one even when it yields no key; the earlier key then
    // stays.
    open->chat = chat.value();
    if (auto key = co_await services_.keys->key_for(chat.value())) {
        open->key = std::move(key);
    }
    if (!open->owner.cancelled()) {
        // The second reading: a frame that is still undecryptable is now dropped instead of
        // followed.
        handle_frame(open, text, false);
    }
}

// Only an open conversation is rederived; chats that are not open are left alone.
void MessagesService::chat_key_replaced(const std::string& chat_id) {
    if (const auto found = open_.find(chat_id); found != open_.end()) {
        spawn_detached(services_.loop, rederive_key(found->second));
    }
}

Task<> MessagesService::rederive_key(std::shared_ptr<Open> open) {
    // fetch is false here, so this reads the stored record, unlike follow_replaced_key.
    Result<json> chat = co_await chats::load_chat(services_.api, open->chat_id, false, open->owner);
    if (!chat.has_value() || open->owner.cancelled()) {
        co_return;
    }
    open->chat = chat.value();
    if (auto key = co_await services_.keys->key_for(chat.value())) {
        open->key = std::move(key);
    }
}

// Before the history is in, records wait in early for open to merge them; after that they are
// merged and shown at once.
void MessagesService::take_record(const std::shared_ptr<Open>& open, json record) {
    if (!open->loaded) {
        open->early.push_back(std::move(record));
        return;
    }
    merge_by_id(open->messages, record);
    store_messages_soon(open);
    // The user's own message may come back on the channel before the service answers the send:
    // it then names its outbox entry, so that the page replaces the waiting bubble.
    std::optional<std::string> local_id;
    // The non-const operator[] adds a null content when the record has none, and such a record
    // gets no local id.
    const json& content = record["content"];
    if (content.is_object() && content.contains(kClientIdField) &&
        content[kClientIdField].is_string() &&
        entry(content[kClientIdField].get<std::string>()) != nullptr) {
        local_id = content[kClientIdField].get<std::string>();
    }
    // The view is drawn in a detached task that keeps the service alive through shared_from_this,
    // and it is published with state "sent".
    spawn_detached(services_.loop,
                   [](std::shared_ptr<MessagesService> self, std::string chat_id, json shown,
                      std::optional<std::string> local) -> Task<> {
                       api::MessageView view =
                           co_await self->view_of(shown, std::move(local), "sent");
                       self->publish_message(chat_id, std::move(view));
                   }(shared_from_this(), open->chat_id, std::move(record), std::move(local_id)));
}

// Fetches the chat and its participants from the service. The chat-changed update is published
// even when either load failed, unless the page's scope was cancelled.
Task<> MessagesService::reload_chat(std::shared_ptr<Open> open) {
    net::ApiContext& api = services_.api;
    Result<json> chat = co_await chats::load_chat(api, open->chat_id, true, open->owner);
    if (chat.has_value()) {
        open->chat = std::move(chat).value();
    }
    Result<json> participants =
        co_await chats::load_participants(api, open->chat_id, true, open->owner);
    if (participants.has_value()) {
        const std::string call_key = chat_key(open->chat_id, ChatPart::CallParticipants);
        co_await api.store.remove(Record::Chats, call_key);  // derived again by the chat screen
    }
    if (!open->owner.cancelled()) {
        api.publish_update(api::MessagesChatChangedUpdate{.chat_id = open->chat_id});
    }
}

// Each message update is followed by a chats-changed update for the same chat.
void MessagesService::publish_message(const std::string& chat_id, api::MessageView view) {
    services_.api.publish_update(
        api::MessagesChangedUpdate{.chat_id = chat_id, .message = std::move(view)});
    services_.api.publish_update(contract::chats::ChatsChangedUpdate{.chat_id = chat_id});
}

// Fetches one message, decrypts it with every key of an open chat, merges it into a loaded list
// and publishes it. When the chat is not open, the record is shown as it was fetched.
Task<Result<api::MessageView>> MessagesService::refresh_message(std::string chat_id,
                                                                std::int64_t message_id,
                                                                CancellationScope scope) {
    json args{{"chat_id", chat_id}, {"message_id", message_id}};
    Result<json> fetched = co_await net::call(services_.api, kOneMessage, std::move(args), scope);
    if (!fetched.has_value()) {
        co_return failure(fetched);
    }
    json record = std::move(fetched).value();
    if (const auto found = open_.find(chat_id); found != open_.end()) {
        const std::shared_ptr<Open> open = found->second;
        if (record.contains("content")) {
            const auto keys = co_await services_.keys->keys_for(open->chat);
            if (auto plain = decrypt_content(record["content"], keys)) {
                record["content"] = std::move(*plain);
            }
        }
        // Before the history is in, the record is not merged, and only the published view carries
        // it.
        if (open->loaded) {
            merge_by_id(open->messages, record);
            store_messages_soon(open);
        }
    }
    api::MessageView view = co_await view_of(record, std::nullopt, "sent");
    publish_message(chat_id, view);
    co_return view;
}

// Reads the date labels and the username afresh for every view drawn.
Task<api::MessageView> MessagesService::view_of(const json& record,
                                                std::optional<std::string> local_id,
                                                std::string state) {
    dates::DateLabels labels = co_await dates::current_date_labels(services_.api.store);
    std::string username = co_await stored_username(services_.api.store);
    const ViewContext context{.username = std::move(username), .labels = labels};
    api::MessageView view = message_view(record, context);
    view.local_id = std::move(local_id);
    view.state = std::move(state);
    finish_view(view);
    co_return view;
}

// Upload state is asked for only for the user's own messages with a positive message id.
void MessagesService::finish_view(api::MessageView& view) const {
    show_media(view, services_.displayable);
    if (services_.attachments && view.is_own && view.message_id > 0) {
        view.upload_state = services_.attachments->upload_state(view.chat_id, view.message_id);
    }
}

// Draws an outbox entry as a message through outbox_record, carrying its local id and state.
Task<api::MessageView> MessagesService::entry_view(const OutboxEntry& waiting) {
    const std::string username = co_await stored_username(services_.api.store);
    const json record = outbox_record(waiting, username);
    co_return co_await view_of(record, waiting.local_id, waiting.state);
}

// ---------------------------------------------------------------------------------------------
// Read marks and drafts

void MessagesService::mark_read(const std::string& chat_id, std::int64_t message_id) {
    // Marks for a chat that is not open are dropped.
    const auto found = open_.find(chat_id);
    if (found == open_.end()) {
        return;
    }
    // note_visible records the message and returns a generation. The report waits read_mark_quiet,
    // and due_read_mark then decides with that generation whether a mark is still owed, so a burst
    // of marks can end in one request.
    const std::uint64_t generation = note_visible(found->second->marks, message_id);
    spawn_detached(services_.loop, report_read_mark(found->second, generation));
}

Task<> MessagesService::report_read_mark(std::shared_ptr<Open> open, std::uint64_t generation) {
    const SleepOutcome waited =
        co_await services_.api.sleep(services_.read_mark_quiet, open->owner);
    if (waited != SleepOutcome::Elapsed || open->owner.cancelled()) {
        co_return;
    }
    // Membership is passed along with the marks; due_read_mark decides whether any mark is owed,
    // and which one.
    const auto due = due_read_mark(open->marks, generation, chats::is_member(open->chat));
    if (!due) {
        co_return;
    }
    json args{{"chat_id", open->chat_id}, {"last_message_read", *due}};
    const Result<json> reported =
        co_await net::call(services_.api, kLastRead, std::move(args), open->owner);
    // A failed report is only logged and is not retried here.
    if (reported.is_error()) {
        log_failure(reported.error(), "The read mark was not sent:");
        co_return;
    }
    services_.api.publish_update(contract::chats::ChatsChangedUpdate{.chat_id = open->chat_id});
}

Task<Result<Done>> MessagesService::save_draft(std::string chat_id, std::string text) {
    // The empty chat id is the only check made on the params.
    if (chat_id.empty()) {
        co_return refusal("invalid params: chatId");
    }
    const std::string key = chat_key(chat_id, ChatPart::Draft);
    // Whitespace-only text removes the draft rather than storing it; any other text is stored
    // untrimmed, exactly as typed.
    if (trimmed(text).empty()) {
        co_await services_.api.store.remove(Record::Chats, key);
    } else {
        co_await services_.api.store.set(Record::Chats, key, std::move(text));
    }
    co_return Done{};
}

// ---------------------------------------------------------------------------------------------
// Sending and the outbox

Task<> MessagesService::load_outbox() {
    // The outbox is read from the store once and then kept in memory; save_outbox writes it back.
    if (outbox_) {
        co_return;
    }
    const json stored =
        co_await services_.api.store.get(Record::Chats, store::keys::chats::kOutbox);
    // Checked again because another load may have filled outbox_ while this one awaited the store,
    // and that copy may already hold changes.
    if (!outbox_) {
        outbox_ = read_outbox(stored);
    }
}

Task<> MessagesService::save_outbox() {
    json stored = write_outbox(*outbox_);
    // An empty outbox removes the stored key instead of writing an empty list.
    if (outbox_->empty()) {
        co_await services_.api.store.remove(Record::Chats, store::keys::chats::kOutbox);
    } else {
        co_await services_.api.store.set(Record::Chats, store::keys::chats::kOutbox,
                                         std::move(stored));
    }
}

// Returns a copy of the entries.
Task<std::vector<OutboxEntry>> MessagesService::outbox() {
    co_await load_outbox();
    co_return *outbox_;
}

// A linear search by local id. The pointer is good only until outbox_ changes, which is why
// callers copy the entry before they await.
OutboxEntry* MessagesService::entry(const std::string& local_id) {
    if (!outbox_) {
        return nullptr;
    }
    for (OutboxEntry& item : *outbox_) {
        if (item.local_id == local_id) {
            return &item;
        }
    }
    return nullptr;
}

// Refused entries wait for the user's retry and do not keep delivery going.
bool MessagesService::pending() const {
    if (!outbox_) {
        return false;
    }
    for (const OutboxEntry& item : *outbox_) {
        if (!item.refused) {
            return true;
        }
    }
    return false;
}

// A text-only send.
Task<Result<api::MessageView>> MessagesService::send(std::string chat_id, std::string text,
                                                     std::optional<std::int64_t> quote_id,
                                                     CancellationScope scope) {
    co_return co_await send(std::move(chat_id), std::move(text), quote_id, Files{},
                            std::move(scope));
}

Task<Result<api::MessageView>> MessagesService::send(std::string chat_id, std::string text,
                                                     std::optional<std::int64_t> quote_id,
                                                     Files files, CancellationScope scope) {
    net::ApiContext& api = services_.api;
    std::string body = trimmed(text);
    // With attachments the voice file stays behind: only the attachments go.
    if (!files.attachments.empty()) {
        files.voice_id.reset();
    }
    // Whitespace-only text with no files is refused locally; text may be empty when files go with
    // it.
    if (body.empty() && files.attachments.empty() && !files.voice_id) {
        co_return refusal("empty");
    }
    // Files need the attachments service; without it the send is refused before anything is
    // stored.
    if ((!files.attachments.empty() || files.voice_id) && !services_.attachments) {
        co_return refusal(std::string(attachments::kNotReady));
    }
    // The stored record: joining or leaving since the conversation opened changed it there.
    Result<json> loaded = co_await chats::load_chat(api, chat_id, false, scope);
    if (!loaded.has_value()) {
        co_return failure(loaded);
    }
    const json chat = std::move(loaded).value();
    // An open conversation takes the loaded record as well.
    if (const auto found = open_.find(chat_id); found != open_.end()) {
        found->second->chat = chat;
    }
    const auto key = co_await key_of(chat_id, chat);
    // Both refusals end the send before any outbox entry exists.
    switch (can_send(chat, key.has_value())) {
        case CanSend::NotMember:
            co_return refusal("not a member");
        case CanSend::NoKey:
            co_return refusal("no chat key");
        case CanSend::Yes:
            break;
    }
    // The local id doubles as the content's client id. This lets deliver find a lost answer in the
    // history and lets take_record match a channel echo to this entry.
    OutboxEntry waiting{.local_id = crypto::make_uuid_v4(),
                        .chat_id = chat_id,
                        .content = json::object(),
                        .created = now_seconds()};
    waiting.content["text"] = std::move(body);
    waiting.content[kClientIdField] = waiting.local_id;
    if (!files.attachments.empty()) {
        // The files stay on this device until the queue uploads them once the message exists.
        Result<json> media = co_await services_.attachments->hold_for_send(
            chat_id, std::move(files.attachments), waiting.local_id);
        if (!media.has_value()) {
            co_return failure(media);
        }
        waiting.content["media"] = std::move(media).value();
    } else if (files.voice_id) {
        // A voice file is uploaded now, under the page's scope, and goes as a one-item audio media
        // list.
        Result<std::string> link =
            co_await services_.attachments->upload_voice(chat_id, *files.voice_id, scope);
        if (!link.has_value()) {
            co_return failure(link);
        }
        waiting.content["media"] = json::array({{{"type", "audio"}, {"url", link.value()}}});
    }
    // A quote is added only when the quoted message is in the open conversation's list. A failed
    // profile lookup quotes it with no names.
    if (quote_id) {
        json quoted;
        if (const auto still_open = open_.find(chat_id); still_open != open_.end()) {
            quoted = find_message(still_open->second->messages, *quote_id);
        }
        if (quoted.is_object()) {
            json profile_args{{"username", quoted.value("author", std::string())}};
            Result<json> profile =
                co_await net::call(api, kUserProfile, std::move(profile_args), scope);
            const json names = profile.has_value() ? profile.value() : json::object();
            waiting.content.update(quote_block(quoted, names));
        }
    }
    // The entry is saved before delivery, so it stays stored whatever happens to the round.
    co_await load_outbox();
    outbox_->push_back(waiting);
    co_await save_outbox();
    // The sending bubble is published before any request is made.
    api::MessageView sending = co_await entry_view(waiting);
    publish_message(chat_id, sending);

    // A round for this chat only; it waits its turn behind any round already running.
    std::map<std::string, Delivery> round = co_await delivery_round(chat_id);
    // Sent in this round, so the service's record is returned.
    if (const auto outcome = round.find(waiting.local_id);
        outcome != round.end() && outcome->second.sent) {
        co_return co_await view_of(outcome->second.record, waiting.local_id, "sent");
    }
    // Still waiting, for example failed or held back behind an earlier message of the chat: its
    // current state is returned.
    if (const OutboxEntry* kept = entry(waiting.local_id)) {
        const OutboxEntry copy = *kept;
        co_return co_await entry_view(copy);
    }
    // The entry is gone without this round having sent it.
    co_return sending;
}

Task<Result<api::MessageView>> MessagesService::retry(std::string chat_id, std::string local_id) {
    co_await load_outbox();
    OutboxEntry* waiting = entry(local_id);
    // The local id must belong to this chat.
    if (!waiting || waiting->chat_id != chat_id) {
        co_return refusal("invalid params: localId");
    }
    // Clearing refused makes pending() count the entry again, so a failed round keeps it in the
    // retries.
    waiting->refused = false;
    waiting->state = "sending";
    const OutboxEntry copy = *waiting;
    co_await save_outbox();
    api::MessageView sending = co_await entry_view(copy);
    publish_message(chat_id, sending);
    std::map<std::string, Delivery> round = co_await delivery_round(chat_id);
    if (const auto outcome = round.find(local_id); outcome != round.end() && outcome->second.sent) {
        co_return co_await view_of(outcome->second.record, local_id, "sent");
    }
    if (const OutboxEntry* kept = entry(local_id)) {
        const OutboxEntry now = *kept;
        co_return co_await entry_view(now);
    }
    co_return sending;
}

Task<Result<Done>> MessagesService::discard(std::string chat_id, std::string local_id) {
    co_await load_outbox();
    const auto turn = co_await queue_.take_turn();  // never while it is being delivered
    const OutboxEntry* waiting = entry(local_id);
    if (!waiting || waiting->chat_id != chat_id) {
        co_return refusal("invalid params: localId");
    }
    // Removed and saved while the turn is held, so no later round delivers it.
    std::erase_if(*outbox_, [&](const OutboxEntry& item) { return item.local_id == local_id; });
    co_await save_outbox();
    if (services_.attachments) {
        // The attachments service is told the local id is gone.
        co_await services_.attachments->message_discarded(local_id);
    }
    co_return Done{};
}

// Fire and forget: delivers the pending entries of every chat, then starts the retry loop if any
// remain.
void MessagesService::deliver_outbox() {
    spawn_detached(services_.loop, [](std::shared_ptr<MessagesService> self) -> Task<> {
        co_await self->load_outbox();
        if (!self->pending()) {
            co_return;
        }
        co_await self->delivery_round(std::nullopt);
        self->schedule_retries();
    }(shared_from_this()));
}

void MessagesService::schedule_retries() {
    // Only one retry loop runs at a time, and none starts when nothing is pending.
    if (retries_running_ || !pending()) {
        return;
    }
    retries_running_ = true;
    spawn_detached(services_.loop, run_retries());
}

// Runs one full round after each retry_interval while anything is pending. The flag is cleared
// when the loop ends, so a later failure can start a new loop, and self keeps the service alive
// across the sleeps.
Task<> MessagesService::run_retries() {
    const auto self = shared_from_this();
    while (pending() && !lifetime_.cancelled()) {
        const SleepOutcome waited =
            co_await services_.api.sleep(services_.retry_interval, lifetime_);
        if (waited != SleepOutcome::Elapsed) {
            break;
        }
        co_await delivery_round(std::nullopt);
    }
    retries_running_ = false;
}

Task<std::map<std::string, MessagesService::Delivery>> MessagesService::delivery_round(
    std::optional<std::string> chat_id) {
    // self keeps the service alive while the round awaits.
    const auto self = shared_from_this();
    // queue_ serialises the rounds and discard; the turn is held until the round returns.
    const auto turn = co_await queue_.take_turn();
    co_await load_outbox();
    std::map<std::string, Delivery> outcomes;
    std::vector<std::string> held_back;  // chats with a message that did not go
    // messages::delivery_round orders the local ids of this chat, or of all chats when none is
    // given.
    const std::vector<std::string> round = messages::delivery_round(
        *outbox_, chat_id ? std::optional<std::string_view>(*chat_id) : std::nullopt);
    for (const std::string& local_id : round) {
        const OutboxEntry* waiting = entry(local_id);
        // An entry that is gone since the list was made is skipped, and so is one in a chat where
        // an earlier entry failed this round. With A1 and A2 in chat a and B1 in chat b, a failed
        // A1 skips A2 while B1 still goes, which keeps each chat's order.
        if (!waiting ||
            std::find(held_back.begin(), held_back.end(), waiting->chat_id) != held_back.end()) {
            continue;
        }
        const std::string its_chat = waiting->chat_id;
        Delivery outcome = co_await deliver(local_id);
        if (!outcome.sent) {
            held_back.push_back(its_chat);
        }
        outcomes.emplace(local_id, std::move(outcome));
    }
    // Failed entries keep a retry loop going.
    if (pending()) {
        schedule_retries();
    }
    co_return outcomes;
}

Task<MessagesService::Delivery> MessagesService::deliver(std::string local_id) {
    net::ApiContext& api = services_.api;
    // Marks the entry failed and publishes it. A refusal also clears attempted, because the
    // service did not take the message, so the next try needs no history lookup.
    const auto failed = [this, &local_id](bool refused) -> Task<Delivery> {
        if (OutboxEntry* waiting = entry(local_id)) {
            waiting->state = "failed";
            waiting->refused = refused;
            if (refused) {
                waiting->attempted = false;
            }
            const OutboxEntry copy = *waiting;
            co_await save_outbox();
            api::MessageView view = co_await entry_view(copy);
            publish_message(copy.chat_id, std::move(view));
        }
        co_return Delivery{};
    };
    OutboxEntry* waiting = entry(local_id);
    if (!waiting) {
        co_return Delivery{};
    }
    const OutboxEntry current = *waiting;
    // Reads the stored chat record under the service's lifetime rather than a page's scope; a load
    // failure leaves the entry for a retry.
    Result<json> chat = co_await chats::load_chat(api, current.chat_id, false, lifetime_);
    if (!chat.has_value()) {
        co_return co_await failed(false);
    }
    const auto key = co_await key_of(current.chat_id, chat.value());
    if (chats::is_secure(chat.value()) && !key) {
        co_return co_await failed(true);  // never plain into a secure chat
    }
    if (current.attempted) {
        // The service may have taken it without answering: look for it first.
        json history_args{{"chat_id", current.chat_id}};
        Result<json> history =
            co_await net::call(api, kChatHistory, std::move(history_args), lifetime_);
        if (!history.has_value()) {
            co_return co_await failed(false);
        }
        json records = net::response_list(history.value());
        // Without a key, the history is searched as it came.
        if (key) {
            decrypt_records(records, *key);
        }
        json found = find_by_client_id(records, current.local_id);
        if (found.is_object()) {
            // Found in the history: it is treated as delivered without a second post.
            co_await delivered(current, found);
            co_return Delivery{.sent = true, .record = std::move(found)};
        }
    }
    if (OutboxEntry* marked = entry(local_id)) {
        marked->attempted = true;  // stored before the request goes
        co_await save_outbox();
    }
    // Content goes encrypted whenever there is a key. It goes plain only without a key, which the
    // check above allows only outside secure chats.
    json content = key ? encrypt_content(current.content, *key) : current.content;
    json create_args{{"chat_id", current.chat_id}, {"content", std::move(content)}};
    Result<json> created =
        co_await net::call(api, kCreateMessage, std::move(create_args), lifetime_);
    // A failure or a non-object answer: a 4xx answer marks the entry refused, and anything else
    // leaves it for a retry.
    if (!created.has_value() || !created.value().is_object()) {
        co_return co_await failed(refused_by_service(created));
    }
    json record = std::move(created).value();
    // The answer's content is decrypted so the list and the view hold plain content; content that
    // does not decrypt stays as answered.
    if (key && record.contains("content")) {
        if (auto plain = decrypt_content(record["content"], *key)) {
            record["content"] = std::move(*plain);
        }
    }
    co_await delivered(current, record);
    co_return Delivery{.sent = true, .record = std::move(record)};
}

// Removes the entry and saves the outbox, then merges the record into an open conversation. It
// publishes the sent view with the local id so the page replaces the waiting bubble, and then
// hands the record to the attachments service.
Task<> MessagesService::delivered(const OutboxEntry& sent, json record) {
    std::erase_if(*outbox_,
                  [&](const OutboxEntry& item) { return item.local_id == sent.local_id; });
    co_await save_outbox();
    if (const auto found = open_.find(sent.chat_id); found != open_.end()) {
        const std::shared_ptr<Open> open = found->second;
        merge_by_id(open->messages, record);
        store_messages_soon(open);
    }
    api::MessageView view = co_await view_of(record, sent.local_id, "sent");
    publish_message(sent.chat_id, std::move(view));
    if (services_.attachments) {
        co_await services_.attachments->message_created(sent.local_id, sent.chat_id, record);
    }
}

// Redraws a message whose uploads changed, but only for a loaded open conversation that holds that
// message.
void MessagesService::uploads_changed(const std::string& chat_id, std::int64_t message_id) {
    const auto found = open_.find(chat_id);
    if (found == open_.end() || !found->second->loaded) {
        return;
    }
    json record = find_message(found->second->messages, message_id);
    if (!record.is_object()) {
        return;
    }
    spawn_detached(
        services_.loop,
        [](std::shared_ptr<MessagesService> self, std::string chat_id, json record) -> Task<> {
            api::MessageView view = co_await self->view_of(record, std::nullopt, "sent");
            self->publish_message(chat_id, std::move(view));
        }(shared_from_this(), chat_id, std::move(record)));
}

// An updated record is merged into a loaded conversation, and its view is published whether or not
// the chat is open.
void MessagesService::record_updated(const std::string& chat_id, json record) {
    if (const auto found = open_.find(chat_id); found != open_.end() && found->second->loaded) {
        merge_by_id(found->second->messages, record);
        store_messages_soon(found->second);
    }
    spawn_detached(
        services_.loop,
        [](std::shared_ptr<MessagesService> self, std::string chat_id, json record) -> Task<> {
            api::MessageView view = co_await self->view_of(record, std::nullopt, "sent");
            self->publish_message(chat_id, std::move(view));
        }(shared_from_this(), chat_id, std::move(record)));
}

// ---------------------------------------------------------------------------------------------
// Action messages

Task<Result<Done>> MessagesService::send_action(std::string chat_id, std::string action,
                                                CancellationScope scope,
                                                std::optional<json> subject) {
    net::ApiContext& api = services_.api;
    Result<json> chat = co_await chats::load_chat(api, chat_id, false, scope);
    if (!chat.has_value()) {
        co_return failure(chat);
    }
    const auto key = co_await key_of(chat_id, chat.value());
    // The same rule as in delivery: a secure chat needs a key.
    if (chats::is_secure(chat.value()) && !key) {
        co_return refusal("no chat key");
    }
    namespace account = store::keys::account;
    const json username = co_await api.store.get(Record::Account, account::kUsername);
    const json first = co_await api.store.get(Record::Account, account::kFirstName);
    const json third = co_await api.store.get(Record::Account, account::kThirdName);
    const json last = co_await api.store.get(Record::Account, account::kLastName);
    const json avatar = co_await api.store.get(Record::Account, account::kAvatar);
    // A given subject is the actor; otherwise the actor is built from the account's stored names
    // and avatar.
    json actor = subject ? std::move(*subject) : own_actor(username, first, third, last, avatar);
    json content = action_content(std::move(actor), action, now_seconds());
    // Unlike send, an action goes straight to the service without the outbox, and a failure is
    // returned rather than retried.
    if (key) {
        content = encrypt_content(content, *key);
    }
    json args{{"chat_id", chat_id}, {"content", std::move(content)}};
    Result<json> created = co_await net::call(api, kCreateMessage, std::move(args), scope);
    if (!created.has_value()) {
        co_return failure(created);
    }
    co_return Done{};
}

}  // namespace corvexa::messages
