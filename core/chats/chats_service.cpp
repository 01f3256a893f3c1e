/*
 * Carries out the chat operations behind the chats.* methods. It reads chat lists, a chat's
 * record, its participants and its call participants from the Chats store when present, and
 * otherwise fetches and stores them. It then turns them into rows and screens with the chat_rows
 * functions. Each changing operation calls its endpoint first and only on success updates the
 * stored record and lists, may send an action message, and publishes ChatsChangedUpdate. A `fetch`
 * flag of true skips the stored copies and always goes to the network.
 */
#include "chats/chats_service.h"

#include <chrono>
#include <map>
#include <optional>
#include <set>

#include "base/failure.h"
#include "base/log.h"
#include "chats/chat_record.h"
#include "chats/chats_endpoints.h"
#include "chats/member_keys.h"
#include "dates/current_labels.h"
#include "messages/secure_content.h"
#include "net/endpoint.h"
#include "store/keys/account.h"
#include "store/keys/chats.h"
#include "store/keys/settings.h"
#include "store/keys/system.h"

namespace corvexa::chats {
namespace {

using nlohmann::json;
namespace sk = store::keys::chats;
using store::Record;
using store::keys::chat_key;
using store::keys::ChatPart;

// Every read from the Chats record goes through here. Callers test the json type of the answer,
// array or object, to decide whether a usable stored copy exists.
Task<json> stored(net::ApiContext& api, std::string_view key) {
    co_return co_await api.store.get(Record::Chats, key);
}

// Gives an empty string when the stored account name is missing or is not a string.
Task<std::string> username(net::ApiContext& api) {
    const json name = co_await api.store.get(Record::Account, store::keys::account::kUsername);
    co_return name.is_string() ? name.get<std::string>() : std::string();
}

// Calls a list endpoint with no arguments and takes the list out of the answer. Only the entries
// set_aside_invitations keeps are returned; the set-aside invitations are discarded here.
Task<Result<json>> fetch_list(net::ApiContext& api, const net::Endpoint& endpoint,
                              CancellationScope scope) {
    Result<json> answer = co_await net::call(api, endpoint, nullptr, std::move(scope));
    if (!answer.has_value()) {
        co_return failure(answer);
    }
    co_return set_aside_invitations(net::response_list(answer.value())).kept;
}

// Sorts before copying, so the in-memory list and the stored one share the same order. The copy
// into `lists` must come before the move into the store, because the moved-from json would
// otherwise be what `lists` gets.
Task<Result<Done>> fetch_personal(net::ApiContext& api, ChatLists& lists, CancellationScope scope) {
    Result<json> list = co_await fetch_list(api, kPersonalChats, std::move(scope));
    if (!list.has_value()) {
        co_return failure(list);
    }
    sort_personal(list.value());
    lists.personal = list.value();
    co_await api.store.set(Record::Chats, sk::kPersonal, std::move(list).value());
    co_return Done{};
}

// Same scheme as the personal list, sorted with sort_public and stored under the public key.
Task<Result<Done>> fetch_public(net::ApiContext& api, ChatLists& lists, CancellationScope scope) {
    Result<json> list = co_await fetch_list(api, kPublicChats, std::move(scope));
    if (!list.has_value()) {
        co_return failure(list);
    }
    sort_public(list.value());
    lists.public_chats = list.value();
    co_await api.store.set(Record::Chats, sk::kPublic, std::move(list).value());
    co_return Done{};
}

// Stores the whole list and its three parts under their own keys. A later load_lists can then read
// the parts back without splitting again. The split is made before the list is moved into the
// store.
Task<Result<Done>> fetch_events(net::ApiContext& api, ChatLists& lists, CancellationScope scope) {
    Result<json> list = co_await fetch_list(api, kEventChats, std::move(scope));
    if (!list.has_value()) {
        co_return failure(list);
    }
    EventSplit split = split_events(list.value());
    lists.events = list.value();
    lists.events_future = split.future;
    lists.events_past = split.past;
    lists.events_repeatable = split.repeatable;
    co_await api.store.set(Record::Chats, sk::kEvents, std::move(list).value());
    co_await api.store.set(Record::Chats, sk::kEventsFuture, std::move(split.future));
    co_await api.store.set(Record::Chats, sk::kEventsPast, std::move(split.past));
    co_await api.store.set(Record::Chats, sk::kEventsRepeatable, std::move(split.repeatable));
    co_return Done{};
}

// Same scheme as the events: the whole favourites list plus its personal, public and event parts,
// each copied into `lists` before being moved into the store.
Task<Result<Done>> fetch_favorites(net::ApiContext& api, ChatLists& lists,
                                   CancellationScope scope) {
    Result<json> list = co_await fetch_list(api, kFavoriteChats, std::move(scope));
    if (!list.has_value()) {
        co_return failure(list);
    }
    FavoriteSplit split = split_favorites(list.value());
    lists.favorites = list.value();
    lists.favorites_personal = split.personal;
    lists.favorites_public = split.public_chats;
    lists.favorites_events = split.events;
    co_await api.store.set(Record::Chats, sk::kFavorites, std::move(list).value());
    co_await api.store.set(Record::Chats, sk::kFavoritesPersonal, std::move(split.personal));
    co_await api.store.set(Record::Chats, sk::kFavoritesPublic, std::move(split.public_chats));
    co_await api.store.set(Record::Chats, sk::kFavoritesEvents, std::move(split.events));
    co_return Done{};
}

// A missing or damaged part key reads as an empty list instead of null, so later code that loops
// over the lists always gets arrays.
json array_or_empty(json value) {
    return value.is_array() ? std::move(value) : json::array();
}

// The four lists: stored copies where present unless `fetch`, the others fetched and stored.
Task<Result<ChatLists>> load_lists(net::ApiContext& api, bool fetch, CancellationScope scope) {
    // The order is personal, public, events, then favourites. The first failing fetch returns its
    // error and drops what was gathered, though lists fetched before it are already stored.
    ChatLists lists;
    json personal;
    if (!fetch) {
        personal = co_await stored(api, sk::kPersonal);
    }
    // When `fetch` is set, `personal` stays null, so this check fails and forces the fetch. The
    // three blocks below use the same pattern.
    if (personal.is_array()) {
        lists.personal = personal;
    } else if (auto done = co_await fetch_personal(api, lists, scope); !done.has_value()) {
        co_return failure(done);
    }
    json open_list;
    if (!fetch) {
        open_list = co_await stored(api, sk::kPublic);
    }
    if (open_list.is_array()) {
        lists.public_chats = open_list;
    } else if (auto done = co_await fetch_public(api, lists, scope); !done.has_value()) {
        co_return failure(done);
    }
    json events;
    if (!fetch) {
        events = co_await stored(api, sk::kEvents);
    }
    // Only the whole events key decides whether the stored copy is used. Its parts are read as
    // stored, and a missing part becomes an empty list without triggering a fetch.
    if (events.is_array()) {
        lists.events = events;
        lists.events_future = array_or_empty(co_await stored(api, sk::kEventsFuture));
        lists.events_past = array_or_empty(co_await stored(api, sk::kEventsPast));
        lists.events_repeatable = array_or_empty(co_await stored(api, sk::kEventsRepeatable));
    } else if (auto done = co_await fetch_events(api, lists, scope); !done.has_value()) {
        co_return failure(done);
    }
    json favorites;
    if (!fetch) {
        favorites = co_await stored(api, sk::kFavorites);
    }
    if (favorites.is_array()) {
        // As with the events, only the whole favourites key decides. Missing parts read as empty
        // lists.
        lists.favorites = favorites;
        lists.favorites_personal = array_or_empty(co_await stored(api, sk::kFavoritesPersonal));
        lists.favorites_public = array_or_empty(co_await stored(api, sk::kFavoritesPublic));
        lists.favorites_events = array_or_empty(co_await stored(api, sk::kFavoritesEvents));
    } else if (auto done = co_await fetch_favorites(api, lists, scope); !done.has_value()) {
        co_return failure(done);
    }
    co_return lists;
}

// Returns pointers into `lists`, so they are valid only while that object lives. All ten lists are
// covered, so a chat present in several of them is handled in each.
std::vector<json*> every_list(ChatLists& lists) {
    return {&lists.personal,        &lists.public_chats,       &lists.events,
            &lists.events_future,   &lists.events_past,        &lists.events_repeatable,
            &lists.favorites,       &lists.favorites_personal, &lists.favorites_public,
            &lists.favorites_events};
}

// Secure chats whose key this device derives show their last message decrypted; the others keep
// the encrypted content (shown as a deleted message).
Task<> decrypt_previews(ChatKeys& chat_keys, ChatLists& lists) {
    // Cache keyed by chat id. A chat that appears in several lists, such as personal and
    // favorites_personal, gets its keys looked up and its content decrypted only once. An empty
    // optional records a chat that could not be decrypted, so it is not tried again.
    std::map<std::string, std::optional<json>> decrypted;
    for (json* list : every_list(lists)) {
        for (json& chat : *list) {
            const json& recent = most_recent_message(chat);
            // Skips chats with no most recent message object and messages whose content is not
            // encrypted.
            if (!recent.is_object() || !messages::is_encrypted(recent.value("content", json()))) {
                continue;
            }
            const std::string id = chat_id_of(chat);
            auto found = decrypted.find(id);
            if (found == decrypted.end()) {
                std::optional<json> content;
                const auto keys = co_await chat_keys.keys_for(chat);
                // With no keys the cached entry stays empty, and the chat keeps its encrypted
                // content.
                if (!keys.empty()) {
                    content = messages::decrypt_content(recent.at("content"), keys);
                }
                found = decrypted.emplace(id, std::move(content)).first;
            }
            if (found->second) {
                // Writes through the pointer, so the change lands in the ChatLists the caller
                // hands to chat_list. Only the in-memory lists change; the stored lists keep the
                // encrypted content.
                chat["additional_data"]["most_recent_message"]["content"] = *found->second;
            }
        }
    }
}

// Fetches one chat record and keeps it under the chat's info key. An answer that is not an object
// fails with status 0, and nothing is stored.
Task<Result<json>> fetch_and_store_chat(net::ApiContext& api, const std::string& chat_id,
                                        CancellationScope scope) {
    json args{{"chat_id", chat_id}};
    Result<json> record = co_await net::call(api, kChat, std::move(args), std::move(scope));
    if (!record.has_value()) {
        co_return failure(record);
    }
    if (!record.value().is_object()) {
        co_return Error{.status = 0, .message = "not a chat record", .body = nullptr};
    }
    const std::string info_key = chat_key(chat_id, ChatPart::Info);
    // Gives keep_replaced_key the previously stored record before the next line overwrites it.
    // After the set, the old record could no longer be read.
    co_await keep_replaced_key(api.store, co_await stored(api, info_key), record.value());
    co_await api.store.set(Record::Chats, info_key, record.value());
    co_return std::move(record).value();
}

// Sets a flag on the chat in every stored list and in its stored record.
Task<> store_flag(net::ApiContext& api, const std::string& chat_id, std::string_view flag,
                  bool value) {
    // Lists that are not stored are skipped rather than created, so load_lists still fetches them
    // whole later.
    for (const std::string_view key : sk::kEveryList) {
        json list = co_await stored(api, key);
        if (list.is_array()) {
            set_flag(list, chat_id, flag, value);
            co_await api.store.set(Record::Chats, key, std::move(list));
        }
    }
    const std::string info_key = chat_key(chat_id, ChatPart::Info);
    json info = co_await stored(api, info_key);
    if (info.is_object()) {
        // Wraps the record in a one-element array so the list-based set_flag can be reused, then
        // writes element 0 back.
        json one = json::array({std::move(info)});
        set_flag(one, chat_id, flag, value);
        co_await api.store.set(Record::Chats, info_key, std::move(one[0]));
    }
}

// Picks the split favourites key for a chat. The event check comes first, so an event chat that is
// also public lands in the event favourites, not the public ones.
std::string_view favorites_split_key(const json& chat) {
    if (is_event(chat)) {
        return sk::kFavoritesEvents;
    }
    return is_public(chat) ? sk::kFavoritesPublic : sk::kFavoritesPersonal;
}

// Updates both the whole favourites list and the one split list the chat belongs to. Removing
// before pushing avoids duplicates, and a re-added chat moves to the end.
Task<> store_favorite_lists(net::ApiContext& api, const json& chat, bool favorite) {
    const std::string id = chat_id_of(chat);
    const std::array<std::string_view, 2> favorite_keys = {sk::kFavorites,
                                                           favorites_split_key(chat)};
    for (const std::string_view key : favorite_keys) {
        json list = co_await stored(api, key);
        if (!list.is_array()) {
            // The chat is left out of a list that is not stored, and the list is not created.
            continue;  // fetched whole next time
        }
        remove_chat(list, id);
        if (favorite) {
            list.push_back(chat);
        }
        co_await api.store.set(Record::Chats, key, std::move(list));
    }
}

// The context holds a reference to `labels`, so the caller must keep the labels alive while the
// context is used. row_of and list_chats keep them in locals for that reason.
Task<RowContext> row_context(net::ApiContext& api, dates::DateLabels& labels) {
    std::string name = co_await username(api);
    co_return RowContext{.username = std::move(name), .labels = labels};
}

// Reads the current date labels and the user name again on each call, then builds one row.
Task<api::ChatRow> row_of(net::ApiContext& api, const json& chat) {
    dates::DateLabels labels = co_await dates::current_date_labels(api.store);
    const RowContext context = co_await row_context(api, labels);
    co_return chat_row(chat, context);
}

// An empty chat id is what mark_all_as_read publishes for a change that touches every chat.
void changed(net::ApiContext& api, const std::string& chat_id) {
    api.publish_update(api::ChatsChangedUpdate{.chat_id = chat_id});
}

// Does nothing when no send_action is configured. A failed send is only logged, so the operation
// that asked for it still succeeds.
Task<> send_notice(ChatsServices& services, const std::string& chat_id, std::string action,
                   CancellationScope scope) {
    if (!services.send_action) {
        co_return;
    }
    const Result<Done> sent = co_await services.send_action(chat_id, std::move(action), scope);
    if (sent.is_error()) {
        log_failure(sent.error(), "An action message was not sent:");
    }
}

// Status 0 marks errors raised by checks made before or after a request, not by the service's
// answer.
Error refusal(std::string message) {
    return Error{.status = 0, .message = std::move(message), .body = nullptr};
}

// An empty text counts as blank, as does text made only of spaces, tabs, carriage returns and line
// feeds.
bool blank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Wall-clock milliseconds since the epoch, used as the time part of a call record name.
std::int64_t now_milliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// An empty id is refused before the store or the network is touched. With `fetch` false, a stored
// record object is returned without any request.
Task<Result<json>> load_chat(net::ApiContext& api, std::string chat_id, bool fetch,
                             CancellationScope scope) {
    if (chat_id.empty()) {
        co_return Error{.status = 0, .message = "invalid params: chatId", .body = nullptr};
    }
    if (!fetch) {
        const std::string info_key = chat_key(chat_id, ChatPart::Info);
        json record = co_await stored(api, info_key);
        if (record.is_object()) {
            co_return record;
        }
    }
    co_return co_await fetch_and_store_chat(api, chat_id, std::move(scope));
}

// Whatever response_list returns is stored under the participants key before being returned.
Task<Result<json>> load_participants(net::ApiContext& api, std::string chat_id, bool fetch,
                                     CancellationScope scope) {
    const std::string key = chat_key(chat_id, ChatPart::Participants);
    if (!fetch) {
        json list = co_await stored(api, key);
        if (list.is_array()) {
            co_return list;
        }
    }
    json args{{"chat_id", chat_id}};
    Result<json> answer =
        co_await net::call(api, kChatParticipants, std::move(args), std::move(scope));
    if (!answer.has_value()) {
        co_return failure(answer);
    }
    json list = net::response_list(answer.value());
    co_await api.store.set(Record::Chats, key, list);
    co_return list;
}

// Loads the lists, merges counters into every list, decrypts previews and reads the
// favourites-first setting and date labels. Only then does it build the list view.
Task<Result<api::ChatList>> list_chats(ChatsServices& services, bool fetch, bool tab,
                                       CancellationScope scope) {
    net::ApiContext& api = services.api;
    Result<ChatLists> loaded = co_await load_lists(api, fetch, std::move(scope));
    if (!loaded.has_value()) {
        co_return failure(loaded);
    }
    ChatLists lists = std::move(loaded).value();
    json counters = co_await api.store.get(Record::Account, store::keys::account::kCounters);
    for (json* list : every_list(lists)) {
        // Merging happens before decryption, which leaves the preview content untouched by the
        // counters step.
        merge_counters(*list, counters);
    }
    co_await decrypt_previews(*services.keys, lists);
    if (counters.is_object()) {
        // The per-chat counters are already in the rows' records. chat_list therefore receives the
        // counters without that part.
        counters.erase("each_chat");  // merged above, before the previews were decrypted
    }
    // Only a stored boolean true puts favourites first. A missing or non-boolean setting counts as
    // false.
    const json replace =
        co_await api.store.get(Record::Settings, store::keys::settings::kReplaceFavoriteWithChats);
    dates::DateLabels labels = co_await dates::current_date_labels(api.store);
    const RowContext context = co_await row_context(api, labels);
    // Runs only after the lists loaded successfully, just before the rows are built.
    if (services.on_list_loaded) {
        services.on_list_loaded();
    }
    co_return chat_list(
        lists, counters,
        ListOptions{.favorites_first = replace.is_boolean() && replace.get<bool>(), .tab = tab},
        context);
}

Task<Result<api::ChatsSearch::Result>> search_chats(ChatsServices& services, std::string term,
                                                    CancellationScope scope) {
    api::ChatsSearch::Result found;
    // A blank term, including an empty one, is answered with empty public and personal lists and
    // no request.
    if (term.find_first_not_of(" \t\r\n") == std::string::npos) {
        co_return found;
    }
    net::ApiContext& api = services.api;
    json args{{"search_term", term}};
    Result<json> answer = co_await net::call(api, kSearchChats, std::move(args), std::move(scope));
    if (!answer.has_value()) {
        co_return failure(answer);
    }
    // Invitations are removed here just as they are when the stored lists are loaded.
    const json list = set_aside_invitations(net::response_list(answer.value())).kept;
    dates::DateLabels labels = co_await dates::current_date_labels(api.store);
    const RowContext context = co_await row_context(api, labels);
    // Each row is placed in public_ or personal by is_public alone.
    for (const json& chat : list) {
        (is_public(chat) ? found.public_ : found.personal).push_back(chat_row(chat, context));
    }
    co_return found;
}

Task<Result<api::ChatScreen>> chat_screen(ChatsServices& services, std::string chat_id, bool fetch,
                                          CancellationScope scope) {
    net::ApiContext& api = services.api;
    // The chat record is loaded first; if it fails, participants are never requested.
    Result<json> chat = co_await load_chat(api, chat_id, fetch, scope);
    if (!chat.has_value()) {
        co_return failure(chat);
    }
    Result<json> participants = co_await load_participants(api, chat_id, fetch, scope);
    if (!participants.has_value()) {
        co_return failure(participants);
    }
    const std::string user = co_await username(api);
    // Call participants are cached under their own key. They are computed from the participants,
    // without the user, when missing or when `fetch` is set.
    const std::string call_key = chat_key(chat_id, ChatPart::CallParticipants);
    json calls;
    if (!fetch) {
        calls = co_await stored(api, call_key);
    }
    if (!calls.is_array()) {
        calls = call_participants(participants.value(), user);
        co_await api.store.set(Record::Chats, call_key, calls);
    }
    // The count is the size of the whole participants list. Both the call button check and the
    // screen menu use it.
    const std::size_t count = participants.value().size();
    api::ChatRow row = co_await row_of(api, chat.value());
    co_return api::ChatScreen{.chat = std::move(row),
                              .participants = participant_rows(participants.value()),
                              .call_participants = calls.get<std::vector<std::string>>(),
                              .show_call_button = shows_call_button(chat.value(), count),
                              .menu = screen_menu(chat.value(), user, count)};
}

Task<Result<api::ChatRow>> join_chat(ChatsServices& services, std::string chat_id,
                                     CancellationScope scope) {
    net::ApiContext& api = services.api;
    json args{{"chat_id", chat_id}};
    Result<json> joined = co_await net::call(api, kJoinChat, std::move(args), scope);
    if (!joined.has_value()) {
        co_return failure(joined);
    }
    // A non-object answer becomes an empty object, which has no chat_id and so triggers a fetch of
    // the record.
    json record = joined.value().is_object() ? std::move(joined).value() : json::object();
    if (!record.contains("chat_id")) {
        Result<json> fetched = co_await fetch_and_store_chat(api, chat_id, scope);
        if (!fetched.has_value()) {
            co_return failure(fetched);
        }
        record = std::move(fetched).value();
    }
    // Marks the chat as subscribed locally whatever the answer said. It then writes that to the
    // stored record and to every stored list.
    record["additional_data"]["is_subscribed"] = true;
    const std::string info_key = chat_key(chat_id, ChatPart::Info);
    co_await api.store.set(Record::Chats, info_key, record);
    co_await store_flag(api, chat_id, "is_subscribed", true);
    // The notice is sent only after the store is updated. The change is published before the row
    // is built.
    co_await send_notice(services, chat_id, "join_chat", scope);
    changed(api, chat_id);
    co_return co_await row_of(api, record);
}

Task<Result<api::ChatsLeave::Result>> leave_chat(ChatsServices& services, std::string chat_id,
                                                 CancellationScope scope) {
    net::ApiContext& api = services.api;
    // Loads the record before leaving, so there is one to fall back on. An unknown chat fails
    // before the leave request is sent.
    Result<json> before = co_await load_chat(api, chat_id, false, scope);
    if (!before.has_value()) {
        co_return failure(before);
    }
    json args{{"chat_id", chat_id}};
    Result<json> left = co_await net::call(api, kLeaveChat, std::move(args), scope);
    if (!left.has_value()) {
        co_return failure(left);
    }
    json record = left.value().is_object() && left.value().contains("chat_id")
                      ? std::move(left).value()
                      : std::move(before).value();
    record["additional_data"]["is_subscribed"] = false;
    const std::string info_key = chat_key(chat_id, ChatPart::Info);
    co_await api.store.set(Record::Chats, info_key, record);
    co_await store_flag(api, chat_id, "is_subscribed", false);
    // Only personal chats are dropped from the stored personal list and send the screen back to
    // the list. Saved chats count as not personal here.
    const bool personal = chat_kind(record) == ChatKind::Personal;
    if (personal) {
        json list = co_await stored(api, sk::kPersonal);
        if (list.is_array()) {
            remove_chat(list, chat_id);
            co_await api.store.set(Record::Chats, sk::kPersonal, std::move(list));
        }
    }
    // Only now that the service has accepted the leave.
    co_await send_notice(services, chat_id, "left_chat", scope);
    changed(api, chat_id);
    api::ChatRow row = co_await row_of(api, record);
    co_return api::ChatsLeave::Result{.chat = std::move(row), .back_to_list = personal};
}

Task<Result<api::ChatRow>> set_favorite(ChatsServices& services, std::string chat_id, bool favorite,
                                        CancellationScope scope) {
    net::ApiContext& api = services.api;
    // The record is loaded before the request, so an unknown chat fails without calling the
    // endpoint.
    Result<json> chat = co_await load_chat(api, chat_id, false, scope);
    if (!chat.has_value()) {
        co_return failure(chat);
    }
    json args{{"chat_id", chat_id}};
    Result<json> done = co_await net::call(api, favorite ? kAddToFavorites : kRemoveFromFavorites,
                                           std::move(args), scope);
    if (!done.has_value()) {
        co_return failure(done);
    }
    co_await store_flag(api, chat_id, "is_favorite", favorite);
    json record = std::move(chat).value();
    record["additional_data"]["is_favorite"] = favorite;
    // The record written into the favourites lists already carries the new is_favorite value, so
    // the stored rows match the flag set above.
    co_await store_favorite_lists(api, record, favorite);
    changed(api, chat_id);
    co_return co_await row_of(api, record);
}

Task<Result<api::ChatRow>> set_muted(ChatsServices& services, std::string chat_id, bool muted,
                                     CancellationScope scope) {
    net::ApiContext& api = services.api;
    Result<json> chat = co_await load_chat(api, chat_id, false, scope);
    if (!chat.has_value()) {
        co_return failure(chat);
    }
    json args{{"chat_id", chat_id}};
    Result<json> done =
        co_await net::call(api, muted ? kMuteChat : kUnmuteChat, std::move(args), scope);
    if (!done.has_value()) {
        co_return failure(done);
    }
    // Unlike set_favorite, no list gains or loses the chat; only the flag changes.
    co_await store_flag(api, chat_id, "is_muted", muted);
    json record = std::move(chat).value();
    record["additional_data"]["is_muted"] = muted;
    changed(api, chat_id);
    co_return co_await row_of(api, record);
}

Task<Result<Done>> mark_as_read(ChatsServices& services, std::string chat_id,
                                CancellationScope scope) {
    net::ApiContext& api = services.api;
    Result<json> chat = co_await load_chat(api, chat_id, false, scope);
    if (!chat.has_value()) {
        co_return failure(chat);
    }
    json args{{"chat_id", chat_id}};
    Result<json> done = co_await net::call(api, kMarkChatAsRead, std::move(args), scope);
    if (!done.has_value()) {
        co_return failure(done);
    }
    // Rather than editing counters, the stored lists holding the chat are dropped, so the next
    // list_chats fetches them fresh. The chat's stored record is kept.
    std::vector<std::string_view> dropped;
    // Example: a favourite public chat drops the public key, the whole favourites key and the
    // public favourites key. Saved chats share the personal list.
    switch (chat_kind(chat.value())) {
        case ChatKind::Public:
            dropped = {sk::kPublic};
            break;
        case ChatKind::Event:
            dropped = {sk::kEvents, sk::kEventsFuture, sk::kEventsPast, sk::kEventsRepeatable};
            break;
        case ChatKind::Personal:
        case ChatKind::Saved:
            dropped = {sk::kPersonal};
            break;
    }
    if (is_favorite(chat.value())) {
        dropped.push_back(sk::kFavorites);
        dropped.push_back(favorites_split_key(chat.value()));
    }
    for (const std::string_view key : dropped) {
        co_await api.store.remove(Record::Chats, key);
    }
    changed(api, chat_id);
    co_return Done{};
}

Task<Result<Done>> mark_all_as_read(ChatsServices& services, CancellationScope scope) {
    // No stored list is changed; only the change for every chat is published.
    Result<json> done = co_await net::call(services.api, kMarkAllChatsAsRead, nullptr, scope);
    if (!done.has_value()) {
        co_return failure(done);
    }
    changed(services.api, {});
    co_return Done{};
}

Task<Result<api::ChatsShare::Result>> share_chat(ChatsServices& services, std::string chat_id,
                                                 CancellationScope scope) {
    Result<json> chat = co_await load_chat(services.api, chat_id, false, std::move(scope));
    if (!chat.has_value()) {
        co_return failure(chat);
    }
    // Title and text come from the loaded record, and each is empty when its field is absent.
    co_return api::ChatsShare::Result{.title = chat.value().value("chat_name", std::string()),
                                      .text = chat.value().value("chat_description", std::string()),
                                      .link = share_link(services.share_site, chat_id)};
}

Task<Result<api::CallStart>> start_call(ChatsServices& services, std::string chat_id,
                                        CancellationScope scope) {
    net::ApiContext& api = services.api;
    // Goes through chat_screen with `fetch` false, so stored call participants are reused when
    // present.
    Result<api::ChatScreen> screen = co_await chat_screen(services, chat_id, false, scope);
    if (!screen.has_value()) {
        co_return failure(screen);
    }
    const std::string user = co_await username(api);
    // The chat id of the call is stored before the start notice is sent.
    co_await api.store.set(Record::SystemData, store::keys::system::kCallChatId, chat_id);
    co_await send_notice(services, chat_id, "start_call", scope);
    std::string to;
    // Joins the names with commas; for example, a and b give "a,b", and no participants give an
    // empty text.
    for (const std::string& name : screen.value().call_participants) {
        to.append(to.empty() ? "" : ",").append(name);
    }
    co_return api::CallStart{.to = std::move(to),
                             .crn = call_record_name(now_milliseconds(), user, random_call_tail())};
}

Task<Result<api::ChatsCreate::Result>> create_chat(ChatsServices& services,
                                                   api::ChatsCreate::Params params,
                                                   CancellationScope scope) {
    net::ApiContext& api = services.api;
    // A chat that is both secure and public is refused before any other check.
    if (params.is_secure && params.is_public) {
        // A secure chat is a personal chat: its members are the ones its key is wrapped for.
        co_return refusal("invalid params: isPublic");
    }
    const std::string description = params.description.value_or("");
    // A public chat needs a name and a description that are not blank. An absent description
    // counts as empty, and so as blank.
    if (params.is_public && (blank(params.name) || blank(description))) {
        co_return refusal("invalid params: a public chat needs a name and a description");
    }
    // Lengths are counted in UTF-16 code units, not in bytes.
    if (utf16_length(params.name) > kLongestChatName) {
        co_return refusal("name too long");
    }
    if (utf16_length(description) > kLongestChatDescription) {
        co_return refusal("description too long");
    }
    const std::string user = co_await username(api);
    // An empty result means only the user was picked. The answer then has an empty chat id, and no
    // request is sent.
    const auto participants = chat_participants(params.participants, user, params.is_secure);
    if (!participants) {
        co_return api::ChatsCreate::Result{.chat_id = {}};  // only the user picked: nothing to do
    }
    json body = {{"chat_name", params.name},
                 {"chat_description", description},
                 {"chat_avatar", params.avatar.value_or("")},
                 {"participants", *participants},
                 {"is_public", params.is_public}};
    // For a secure chat, it fetches the participants' public keys and wraps a new chat key for
    // each of them. Any failure stops before the chat is created.
    if (params.is_secure) {
        body["is_secure"] = true;
        Result<json> public_keys = co_await fetch_public_keys(api, *participants, scope);
        if (!public_keys.has_value()) {
            co_return failure(public_keys);
        }
        Result<json> participants_keys = co_await wrap_for_users(
            services.pool, new_chat_key(), std::move(public_keys).value(), *participants);
        if (!participants_keys.has_value()) {
            co_return failure(participants_keys);
        }
        body["participants_keys"] = std::move(participants_keys).value();
    }
    Result<json> created = co_await net::call(api, kCreateChat, std::move(body), scope);
    if (!created.has_value()) {
        co_return failure(created);
    }
    // The id is taken from the answer with id_text. When it is missing, the chat counts as not
    // created, and no notice or update follows.
    const std::string chat_id = id_text(created.value().value("chat_id", json()));
    if (chat_id.empty()) {
        co_return refusal("no chat id in the answer");
    }
    co_await send_notice(services, chat_id, "created_chat", scope);
    changed(api, chat_id);
    co_return api::ChatsCreate::Result{.chat_id = chat_id};
}

Task<Result<api::ChatsCreateDirect::Result>> create_direct_chat(ChatsServices& services,
                                                                std::string username_param,
                                                                CancellationScope scope) {
    // The parameter is named username_param so it does not hide the username helper above.
    if (username_param.empty()) {
        co_return Error{.status = 0, .message = "invalid params: username", .body = nullptr};
    }
    json args{{"participant", username_param}};
    Result<json> created =
        co_await net::call(services.api, kCreateDirectChat, std::move(args), scope);
    if (!created.has_value()) {
        co_return failure(created);
    }
    const std::string chat_id = id_text(created.value().value("chat_id", json()));
    if (chat_id.empty()) {
        co_return Error{.status = 0, .message = "no chat id in the answer", .body = nullptr};
    }
    // Unlike create_chat, no action message is sent here, and nothing is stored.
    changed(services.api, chat_id);
    co_return api::ChatsCreateDirect::Result{.chat_id = chat_id};
}

}  // namespace corvexa::chats
