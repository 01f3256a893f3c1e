/*
 * Serves the chat management screens: details, editing, deletion, safe mode, participants,
 * invitations, statistics, gallery, backgrounds and contact picking. Every public function takes
 * the shared ManagementServices, which holds the API context with its store, a chat-key cache
 * (`keys`), a worker `pool`, the `seen_fingerprints` map and two optional callbacks. Reads check
 * the local store first unless the caller asked to `fetch`, then call the service through
 * net::call and write the answer back under the chat's key. In secure chats, a chat key is wrapped
 * for members' public keys before the service sees membership changes. Several mutations publish a
 * ChatsChangedUpdate through `changed`.
 */
#include "chat_management/chat_management_service.h"

#include <array>
#include <charconv>

#include "account/account_endpoints.h"
#include "base/failure.h"
#include "base/log.h"
#include "chat_management/chat_management_endpoints.h"
#include "chat_management/management_rules.h"
#include "chats/chat_record.h"
#include "chats/chat_rows.h"
#include "chats/chats_service.h"
#include "chats/member_keys.h"
#include "contract/chats.h"
#include "crypto/key_fingerprint.h"
#include "dates/current_labels.h"
#include "net/endpoint.h"
#include "store/keys/account.h"
#include "store/keys/chats.h"
#include "store/keys/collections.h"

namespace corvexa::chat_management {
namespace {

using nlohmann::json;
namespace sk = store::keys::chats;
using store::Record;
using store::keys::chat_key;
using store::keys::ChatPart;

// A locally decided refusal: status 0 and a null body, built without any request to the service.
Error refusal(std::string message) {
    return Error{.status = 0, .message = std::move(message), .body = nullptr};
}

// Yields an empty string when `object` is not an object, lacks the member or holds a non-string
// there, so {"user": 5} and {} both read as "". Callers therefore cannot tell an absent text from
// an empty one.
std::string text_of(const json& object, std::string_view name) {
    if (!object.is_object()) {
        return {};
    }
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Returns a shared static null when the member is absent, so lookups can be chained, as in
// member_of(member_of(p, "user_data"), "x"), without checks. A found result is a reference into
// `object` and lives only as long as it does.
const json& member_of(const json& object, std::string_view name) {
    static const json none;
    if (!object.is_object()) {
        return none;
    }
    const auto found = object.find(name);
    return found == object.end() ? none : *found;
}

// Empty when the account username is missing or not a string; creator_is then never matches.
Task<std::string> stored_username(store::Store& store) {
    const json name = co_await store.get(Record::Account, store::keys::account::kUsername);
    co_return name.is_string() ? name.get<std::string>() : std::string();
}

// An empty username never counts, so a chat with no "creator" field is not taken as created by a
// user with no stored name.
bool creator_is(const json& chat, std::string_view username) {
    return !username.empty() && text_of(chat, "creator") == username;
}

// Tells listeners that this chat changed, so chat lists and screens showing it can refresh.
void changed(net::ApiContext& api, const std::string& chat_id) {
    api.publish_update(contract::chats::ChatsChangedUpdate{.chat_id = chat_id});
}

// The stored copy of one key unless `fetch` (or there is none); "Data is already cached" or
// "Data is not cached" in the debug log.
Task<json> cached(net::ApiContext& api, Record record, std::string_view key, bool fetch) {
    // A null result reads as "not cached" to every caller, because each one tests for an array or
    // object, so `fetch` sends them straight to the service.
    if (fetch) {
        co_return json();
    }
    json value = co_await api.store.get(record, key);
    debug_log(nullptr, value.is_null() ? "Data is not cached" : "Data is already cached");
    co_return value;
}

// Keeps only participants with a non-empty "user" text, in list order. These names are the ones
// sent to key fetches and wrapping.
std::vector<std::string> member_names(const json& participants) {
    std::vector<std::string> names;
    if (participants.is_array()) {
        for (const json& participant : participants) {
            std::string name = text_of(participant, "user");
            if (!name.empty()) {
                names.push_back(std::move(name));
            }
        }
    }
    return names;
}

// Unlike member_names, every participant gets an entry, including one with an empty name; such an
// entry is never marked as self. Removability comes from the shared rule in management_rules.
std::vector<api::Member> members_of(const json& participants, const json& chat,
                                    std::string_view username) {
    std::vector<api::Member> members;
    if (!participants.is_array()) {
        return members;
    }
    for (const json& participant : participants) {
        const std::string name = text_of(participant, "user");
        const json& data = member_of(participant, "user_data");
        members.push_back({.username = name,
                           .fullname = text_of(data, "fullname"),
                           .avatar = text_of(data, "avatar"),
                           .is_self = !name.empty() && name == username,
                           .removable = removable(name, chat, username)});
    }
    return members;
}

// invite_id is kept as the raw JSON value, number or string; cancel_invitation normalises it with
// chats::id_text before comparing.
std::vector<api::Invitation> invitations_of(const json& list) {
    std::vector<api::Invitation> invited;
    if (!list.is_array()) {
        return invited;
    }
    for (const json& invitation : list) {
        const json& data = member_of(invitation, "user_data");
        invited.push_back({.invite_id = member_of(invitation, "invite_id"),
                           .username = text_of(invitation, "user"),
                           .fullname = text_of(data, "fullname"),
                           .avatar = text_of(data, "avatar")});
    }
    return invited;
}

// In a safe sign-in a record from the service keeps the `is_safe_mode` of the previous stored
// copy (false when there is none). Whether it did.
Task<bool> keep_safe_mode(net::ApiContext& api, json& record, const json& previous) {
    // Only a stored kIsSafeLogin that is exactly boolean true counts. A previous copy without a
    // true is_safe_mode sets it to false.
    const json safe_login =
        co_await api.store.get(Record::Account, store::keys::account::kIsSafeLogin);
    if (safe_login != json(true)) {
        co_return false;
    }
    record["is_safe_mode"] = member_of(previous, "is_safe_mode") == json(true);
    co_return true;
}

// The chat record. A fetched record keeps the `is_safe_mode` of the previous stored copy (false
// when there is none) while the account is in a safe sign-in.
Task<Result<json>> load_record(net::ApiContext& api, const std::string& chat_id, bool fetch,
                               CancellationScope scope) {
    // The cached path requires the stored copy to be an object; a null or malformed entry is
    // refetched even when `fetch` is false.
    const std::string info_key = chat_key(chat_id, ChatPart::Info);
    const json previous = co_await api.store.get(Record::Chats, info_key);
    if (!fetch && previous.is_object()) {
        debug_log(nullptr, "Data is already cached");
        co_return previous;
    }
    // The `true` argument makes load_chat ask the service rather than reuse its own stored copy.
    Result<json> chat = co_await chats::load_chat(api, chat_id, true, std::move(scope));
    if (!chat.has_value()) {
        co_return failure(chat);
    }
    json record = std::move(chat).value();
    // The store is rewritten only when safe mode changed the record; otherwise the record is
    // returned exactly as load_chat gave it.
    if (co_await keep_safe_mode(api, record, previous)) {
        co_await api.store.set(Record::Chats, info_key, record);
    }
    co_return record;
}

// The sent invitations of a chat, stored.
Task<Result<json>> load_invited(net::ApiContext& api, const std::string& chat_id, bool fetch,
                                CancellationScope scope) {
    // Any stored array is returned as it is, an empty one included, so a chat with no invitations
    // does not query the service on every non-fetch read.
    const std::string key = chat_key(chat_id, ChatPart::ParticipantsInvited);
    json list = co_await cached(api, Record::Chats, key, fetch);
    if (list.is_array()) {
        co_return list;
    }
    json args{{"chat_id", chat_id}};
    Result<json> answer = co_await net::call(api, kSentInvitations, std::move(args), scope);
    if (!answer.has_value()) {
        co_return failure(answer);
    }
    // The answer is normalised by response_list before storing, so later cached reads get the same
    // array shape.
    list = net::response_list(answer.value());
    co_await api.store.set(Record::Chats, key, list);
    co_return list;
}

// The public-key fingerprints the service gives for each member of a secure chat. Keys seen
// after a member's first ones on this device are marked new. A failed fetch shows none.
Task<std::vector<api::MemberKey>> member_keys(ManagementServices& services,
                                              const std::string& chat_id,
                                              std::vector<std::string> names,
                                              CancellationScope scope) {
    std::vector<api::MemberKey> shown;
    // No names means no key request at all.
    if (names.empty()) {
        co_return shown;
    }
    Result<json> keys = co_await chats::fetch_public_keys(services.api, names, std::move(scope));
    if (!keys.has_value()) {
        if (keys.is_error()) {
            log_failure(keys.error(), "The members' public keys were not loaded:");
        }
        co_return shown;
    }
    // operator[] creates the chat's map on first use, so seen fingerprints persist in the services
    // object across calls.
    auto& seen_in_chat = services.seen_fingerprints[chat_id];
    for (const std::string& name : names) {
        const json& jwks = member_of(keys.value(), name);
        // first_sight is read before operator[] inserts the name. Trace: the first call with
        // Alice's keys A and B stores both as not new; a later call with A, B and C keeps A and B
        // at their stored false and adds C as true. C stays true on later calls, since
        // entry->second is the stored flag.
        const bool first_sight = !seen_in_chat.contains(name);
        auto& seen = seen_in_chat[name];
        // A member whose keys are not an array is still recorded as seen, with no fingerprints, so
        // any key shown later for them is marked new.
        if (!jwks.is_array()) {
            continue;
        }
        for (const json& jwk : jwks) {
            const auto fingerprint = crypto::key_fingerprint(jwk);
            // A key that yields no fingerprint is neither shown nor remembered.
            if (!fingerprint) {
                continue;
            }
            const auto [entry, added] = seen.try_emplace(*fingerprint, !first_sight);
            shown.push_back({.username = name, .fingerprint = *fingerprint, .new_ = entry->second});
        }
    }
    co_return shown;
}

// Invitations of a secure chat still open carry the replaced key: they are sent again with the
// new one (the service keeps one invitation per invitee and takes the new key map). A failure
// is logged: the invitee then cannot read what follows until invited again.
Task<> rewrap_invitations(ManagementServices& services, const std::string& chat_id,
                          crypto::SecureBytes chat_key_bytes, CancellationScope scope) {
    // fetch is true so the open invitations come from the service, not from a stored list that may
    // be stale.
    Result<json> invited = co_await load_invited(services.api, chat_id, true, scope);
    if (!invited.has_value()) {
        if (invited.is_error()) {
            log_failure(invited.error(), "The open invitations were not loaded:");
        }
        co_return;
    }
    std::vector<std::string> names;
    for (const json& invitation : invited.value()) {
        std::string name = text_of(invitation, "user");
        if (!name.empty()) {
            names.push_back(std::move(name));
        }
    }
    // With no named invitees there is nothing to re-send.
    if (names.empty()) {
        co_return;
    }
    Result<json> public_keys = co_await chats::fetch_public_keys(services.api, names, scope);
    // A public-key failure ends the re-send without a log entry.
    if (!public_keys.has_value()) {
        co_return;
    }
    // Each open invitee gets the fresh chat key wrapped for their public keys, in the same shape
    // invite sends.
    Result<json> wrapped = co_await chats::wrap_for_users(services.pool, std::move(chat_key_bytes),
                                                          std::move(public_keys).value(), names);
    if (!wrapped.has_value()) {
        log_failure(wrapped.error(), "The open invitations keep the replaced key:");
        co_return;
    }
    json args{{"chat_id", chat_id},
              {"participants", std::move(names)},
              {"participants_keys", std::move(wrapped).value()}};
    Result<json> sent = co_await net::call(services.api, kSendInvitations, std::move(args), scope);
    // Only an error is logged; a successful answer is otherwise unused.
    if (sent.is_error()) {
        log_failure(sent.error(), "The open invitations keep the replaced key:");
    }
}

// A record's moment: Unix seconds, or an ISO 8601 text.
std::optional<dates::Moment> moment_of(const json& value, const dates::DateLabels& labels) {
    // A string is tried as ISO 8601 first; one that fails to parse falls through to seconds_of
    // along with non-string values.
    if (value.is_string()) {
        if (const auto parsed = labels.parse_iso(value.get<std::string>())) {
            return parsed;
        }
    }
    if (const auto seconds = chats::seconds_of(value)) {
        return dates::moment_of_seconds(static_cast<double>(*seconds));
    }
    return std::nullopt;
}

// 0 when the value is missing or not readable as a whole number.
std::int64_t number_of(const json& value) {
    return chats::seconds_of(value).value_or(0);
}

// "45/1/0" -> 45, 1, 0.
std::array<std::int64_t, 3> age_parts(std::string_view triple) {
    // Parts start at 0 and from_chars leaves a part untouched when its piece is not numeric, so
    // "45" gives 45, 0, 0 and "x/2/3" gives 0, 2, 3. For "45/1/0" the loop reads "45", then "1",
    // then "0" and the view becomes empty.
    std::array<std::int64_t, 3> parts{};
    for (std::int64_t& part : parts) {
        const auto slash = triple.find('/');
        const std::string_view piece = triple.substr(0, slash);
        std::from_chars(piece.data(), piece.data() + piece.size(), part);
        triple = slash == std::string_view::npos ? std::string_view() : triple.substr(slash + 1);
    }
    return parts;
}

// Any type other than video, audio or file, including "image" and unknown values, maps to the
// image gallery.
ChatPart gallery_part(std::string_view type) {
    if (type == "video") {
        return ChatPart::GalleryVideos;
    }
    if (type == "audio") {
        return ChatPart::GalleryAudios;
    }
    return type == "file" ? ChatPart::GalleryFiles : ChatPart::GalleryImages;
}

// Stored galleries are objects from day key to items; the items of every day, for grouping again.
json gallery_items(const json& stored) {
    // Flattens all days into one list in the JSON object's key order, dropping the day keys so the
    // items can be regrouped with current date labels.
    json items = json::array();
    if (stored.is_object()) {
        for (const auto& [day, list] : stored.items()) {
            if (list.is_array()) {
                items.insert(items.end(), list.begin(), list.end());
            }
        }
    }
    return items;
}

// Rebuilds the stored shape, day key to items, from the grouped days. For each shown item it takes
// the first raw item with the same id and file, so the stored copy keeps every raw field. A shown
// item with no match is left out.
json stored_gallery(const json& items, const std::vector<api::GalleryDay>& days) {
    json grouped = json::object();
    for (const auto& day : days) {
        json& list = grouped[day.day];
        list = json::array();
        for (const auto& shown : day.items) {
            for (const json& item : items) {
                if (member_of(item, "id") == shown.id && text_of(item, "file") == shown.file) {
                    list.push_back(item);
                    break;
                }
            }
        }
    }
    return grouped;
}

// A background product's image: its own image, else its file, else its cover.
std::string product_image(const json& product) {
    // Tries "image", then "files.file", then "media_content.image"; empty means the product has no
    // usable picture.
    std::string image = text_of(product, "image");
    if (image.empty()) {
        image = text_of(member_of(product, "files"), "file");
    }
    if (image.empty()) {
        image = text_of(member_of(product, "media_content"), "image");
    }
    return image;
}

Task<> forget_chat(net::ApiContext& api, const std::string& chat_id) {
    // The chat is removed from each stored chat list in kEveryList that exists as an array.
    for (const std::string_view key : sk::kEveryList) {
        json list = co_await api.store.get(Record::Chats, key);
        if (list.is_array()) {
            chats::remove_chat(list, chat_id);
            co_await api.store.set(Record::Chats, key, std::move(list));
        }
    }
    // The chat's info, participants, messages, sent invitations and statistics are removed from
    // the store.
    for (const ChatPart part : {ChatPart::Info, ChatPart::Participants, ChatPart::Messages,
                                ChatPart::ParticipantsInvited, ChatPart::Statistics}) {
        co_await api.store.remove(Record::Chats, chat_key(chat_id, part));
    }
}

}  // namespace

Task<Result<api::ChatDetails>> details(ManagementServices& services, std::string chat_id,
                                       bool fetch, CancellationScope scope) {
    net::ApiContext& api = services.api;
    // An empty chat id is refused before any store or service access.
    if (chat_id.empty()) {
        co_return refusal("invalid params: chatId");
    }
    Result<json> loaded = co_await load_record(api, chat_id, fetch, scope);
    if (!loaded.has_value()) {
        co_return failure(loaded);
    }
    const json chat = std::move(loaded).value();
    Result<json> listed = co_await chats::load_participants(api, chat_id, fetch, scope);
    if (!listed.has_value()) {
        co_return failure(listed);
    }
    const json& people = listed.value();
    const std::string username = co_await stored_username(api.store);
    const std::string call_key = chat_key(chat_id, ChatPart::CallParticipants);
    // Call participants come from the store, or are derived locally from the participant list and
    // stored; no service call is made for them.
    json calls = co_await cached(api, Record::Chats, call_key, fetch);
    if (!calls.is_array()) {
        calls = chats::call_participants(people, username);
        co_await api.store.set(Record::Chats, call_key, calls);
    }
    // Zero when the participant list is not an array.
    const std::size_t count = people.is_array() ? people.size() : 0;
    const bool creator = creator_is(chat, username);
    const json& additional = member_of(chat, "additional_data");
    // seconds_of is reused here only to read an integer; a missing subscribers_count falls back to
    // the participant count.
    const std::int64_t subscribers = chats::seconds_of(member_of(additional, "subscribers_count"))
                                         .value_or(static_cast<std::int64_t>(count));
    const dates::DateLabels labels = co_await dates::current_date_labels(api.store);
    const auto created = moment_of(member_of(chat, "creation_datetime"), labels);
    // Poll management is offered only to the creator of a chat with more than two subscribers: a
    // count of 2 gives false, 3 gives true, and with no count three participants also give true.
    api::ChatDetails shown{
        .chat_id = chat_id,
        .name = text_of(chat, "chat_name"),
        .description = text_of(chat, "chat_description"),
        .avatar = text_of(chat, "chat_avatar"),
        .saved = chats::chat_kind(chat) == chats::ChatKind::Saved,
        .is_public = chats::is_public(chat),
        .is_secure = chats::is_secure(chat),
        .is_event = chats::is_event(chat),
        .is_creator = creator,
        .is_member = chats::is_member(chat),
        .creator = text_of(chat, "creator"),
        .created_label = created ? labels.full_date_time(*created) : std::string(),
        .participants_count = static_cast<std::int64_t>(count),
        .is_favorite = chats::is_favorite(chat),
        .is_muted = chats::is_muted(chat),
        .is_safe_mode = member_of(chat, "is_safe_mode") == json(true),
        .show_polls_management = creator && subscribers > 2,
        .participants = members_of(people, chat, username),
        .call_participants = calls.get<std::vector<std::string>>(),
        .member_keys = {},
        .menu = details_menu(chat, username, count),
    };
    // Key fingerprints are fetched only for secure chats, after the rest of the details are built.
    if (shown.is_secure) {
        shown.member_keys =
            co_await member_keys(services, chat_id, member_names(people), std::move(scope));
    }
    co_return shown;
}

Task<Result<api::ChatDetails>> edit(ManagementServices& services,
                                    api::ChatManagementEdit::Params params,
                                    CancellationScope scope) {
    net::ApiContext& api = services.api;
    // Lengths are measured in UTF-16 code units against kLongestName and kLongestDescription.
    if (chats::utf16_length(params.name) > kLongestName) {
        co_return refusal("name too long");
    }
    if (chats::utf16_length(params.description) > kLongestDescription) {
        co_return refusal("description too long");
    }
    // A stored record is acceptable here; it only needs to show who the creator is.
    Result<json> chat = co_await chats::load_chat(api, params.chat_id, false, scope);
    if (!chat.has_value()) {
        co_return failure(chat);
    }
    if (!creator_is(chat.value(), co_await stored_username(api.store))) {
        co_return refusal("not the creator");
    }
    // Avatar, name and description are always sent together, so unchanged fields must be passed
    // back as they were.
    json args{{"chat_id", params.chat_id},
              {"chat_avatar", params.avatar},
              {"chat_name", params.name},
              {"chat_description", params.description}};
    Result<json> updated = co_await net::call(api, kUpdateChat, std::move(args), scope);
    if (!updated.has_value()) {
        co_return failure(updated);
    }
    // An answer shaped like a chat record is stored directly, with safe mode carried over from the
    // record loaded before the edit. Any other answer triggers a fresh load of the chat instead.
    if (updated.value().is_object() && updated.value().contains("chat_id")) {
        json record = std::move(updated).value();
        co_await keep_safe_mode(api, record, chat.value());
        co_await api.store.set(Record::Chats, chat_key(params.chat_id, ChatPart::Info),
                               std::move(record));
    } else {
        Result<json> fetched = co_await chats::load_chat(api, params.chat_id, true, scope);
        if (!fetched.has_value()) {
            co_return failure(fetched);
        }
    }
    changed(api, params.chat_id);
    // The details are rebuilt from the store just updated, without another fetch.
    co_return co_await details(services, params.chat_id, false, std::move(scope));
}

Task<Result<Done>> delete_chat(ManagementServices& services, std::string chat_id,
                               CancellationScope scope) {
    net::ApiContext& api = services.api;
    json args{{"chat_id", chat_id}};
    // Local data is touched only after the service confirms the deletion.
    Result<json> deleted = co_await net::call(api, kDeleteChat, std::move(args), std::move(scope));
    if (!deleted.has_value()) {
        co_return failure(deleted);
    }
    co_await forget_chat(api, chat_id);
    // The cached chat key is dropped together with the stored chat data.
    services.keys->forget(chat_id);
    changed(api, chat_id);
    co_return Done{};
}

Task<Result<api::ChatManagementSetSafeMode::Result>> set_safe_mode(ManagementServices& services,
                                                                   std::string chat_id, bool shown,
                                                                   CancellationScope scope) {
    net::ApiContext& api = services.api;
    Result<json> chat = co_await chats::load_chat(api, chat_id, false, scope);
    if (!chat.has_value()) {
        co_return failure(chat);
    }
    json record = std::move(chat).value();
    const bool before = member_of(record, "is_safe_mode") == json(true);
    json args{{"chat_id", chat_id}};
    // Turning safe mode on approves the chat; turning it off removes the approval.
    Result<json> done =
        co_await net::call(api, shown ? kApproveChat : kRemoveChatApproval, std::move(args), scope);
    // A failed request does not fail the call: it returns the previous state, so the screen can
    // show the switch as it was.
    if (!done.has_value()) {
        if (done.is_error()) {
            log_error(shown ? "ChatDetails - setChatSafeMode() - error:"
                            : "ChatDetails - unsetChatSafeMode() - error:",
                      done.error().message);
        }
        co_return api::ChatManagementSetSafeMode::Result{.is_safe_mode = before};
    }
    // Only after success is the new flag written into the stored info record.
    record["is_safe_mode"] = shown;
    co_await api.store.set(Record::Chats, chat_key(chat_id, ChatPart::Info), std::move(record));
    co_return api::ChatManagementSetSafeMode::Result{.is_safe_mode = shown};
}

Task<Result<api::ChatManagementParticipants::Result>> participants(ManagementServices& services,
                                                                   std::string chat_id, bool fetch,
                                                                   CancellationScope scope) {
    net::ApiContext& api = services.api;
    Result<json> chat = co_await chats::load_chat(api, chat_id, false, scope);
    if (!chat.has_value()) {
        co_return failure(chat);
    }
    Result<json> people = co_await chats::load_participants(api, chat_id, fetch, scope);
    if (!people.has_value()) {
        co_return failure(people);
    }
    const std::string username = co_await stored_username(api.store);
    api::ChatManagementParticipants::Result shown{
        .is_creator = creator_is(chat.value(), username),
        .users = members_of(people.value(), chat.value(), username),
        .invited = {}};
    // Sent invitations are shown only to the creator, and a failure to load them fails the whole
    // call.
    if (shown.is_creator) {
        Result<json> invited = co_await load_invited(api, chat_id, fetch, std::move(scope));
        if (!invited.has_value()) {
            co_return failure(invited);
        }
        shown.invited = invitations_of(invited.value());
    }
    co_return shown;
}

Task<Result<api::ChatManagementRemoveParticipant::Result>> remove_participant(
    ManagementServices& services, std::string chat_id, std::string username_param,
    CancellationScope scope) {
    net::ApiContext& api = services.api;
    // A stored copy of the chat is enough for the creator and removability checks.
    Result<json> loaded = co_await chats::load_chat(api, chat_id, false, scope);
    if (!loaded.has_value()) {
        co_return failure(loaded);
    }
    const json chat = std::move(loaded).value();
    const std::string username = co_await stored_username(api.store);
    if (!creator_is(chat, username)) {
        co_return refusal("not the creator");
    }
    if (!removable(username_param, chat, username)) {
        co_return refusal("invalid params: username");
    }
    // The members as they are now: a secure chat's new key must reach every one who stays.
    Result<json> people = co_await chats::load_participants(api, chat_id, true, scope);
    if (!people.has_value()) {
        co_return failure(people);
    }
    // If the name appears more than once, the last match supplies the notice data; null afterwards
    // means the user is not a participant.
    json removed_member;
    for (const json& participant : people.value()) {
        if (text_of(participant, "user") == username_param) {
            const json& data = member_of(participant, "user_data");
            removed_member = {{"username", username_param},
                              {"fullname", text_of(data, "fullname")},
                              {"avatar", text_of(data, "avatar")}};
        }
    }
    if (removed_member.is_null()) {
        co_return refusal("not a participant");
    }
    // The new chat key is wrapped before anything changes: a member without a usable key stops
    // the removal instead of leaving the chat without a key for them.
    json participants_keys;
    crypto::SecureBytes fresh_key;
    // Only secure chats are re-keyed; otherwise participants_keys stays null and the re-key step
    // below is skipped.
    if (chats::is_secure(chat)) {
        fresh_key = chats::new_chat_key();
        // remaining_members gives the members who keep access; each must have public keys or the
        // removal stops here.
        const std::vector<std::string> staying =
            remaining_members(member_names(people.value()), username_param);
        Result<json> public_keys = co_await chats::fetch_public_keys(api, staying, scope);
        if (!public_keys.has_value()) {
            co_return failure(public_keys);
        }
        Result<json> wrapped = co_await chats::wrap_for_users(
            services.pool, fresh_key, std::move(public_keys).value(), staying);
        if (!wrapped.has_value()) {
            co_return failure(wrapped);
        }
        participants_keys = std::move(wrapped).value();
    }
    json args{{"chat_id", chat_id}, {"username", username_param}};
    // The removal is sent before the new keys, so a re-key failure below leaves the member removed
    // but the key unchanged.
    Result<json> removed = co_await net::call(api, kDeleteParticipant, std::move(args), scope);
    if (!removed.has_value()) {
        co_return failure(removed);
    }
    std::optional<Error> rekeying;
    if (!participants_keys.is_null()) {
        json update{{"chat_id", chat_id}, {"participants_keys", std::move(participants_keys)}};
        Result<json> updated = co_await net::call(api, kUpdateChat, std::move(update), scope);
        // Success needs an object answer, which is stored as the new info record.
        if (updated.has_value() && updated.value().is_object()) {
            json record = std::move(updated).value();
            co_await keep_safe_mode(api, record, chat);
            // keep_replaced_key gets both the pre-removal record and the new one before the new
            // record is stored.
            co_await chats::keep_replaced_key(api.store, chat, record);
            co_await api.store.set(Record::Chats, chat_key(chat_id, ChatPart::Info),
                                   std::move(record));
            // Dropping the cached key makes the next key_for read the new key from the stored
            // record.
            services.keys->forget(chat_id);
            if (services.key_replaced) {
                services.key_replaced(chat_id);
            }
            // Open invitations are re-sent with the fresh key only after the new record is in the
            // store.
            co_await rewrap_invitations(services, chat_id, std::move(fresh_key), scope);
        } else {
            // A re-key failure is kept so it can be reported after the list is refreshed below.
            rekeying =
                updated.is_error() ? updated.error() : refusal("the chat key was not replaced");
            log_failure(*rekeying, "The chat key was not replaced:");
        }
    }
    // Only now that the service has removed the member.
    if (services.send_removed_notice) {
        const Result<Done> sent =
            co_await services.send_removed_notice(chat_id, std::move(removed_member), scope);
        if (sent.is_error()) {
            log_failure(sent.error(), "An action message was not sent:");
        }
    }
    // The participant list is refreshed and stored call participants are dropped even when
    // re-keying failed, so details derives them again from current members.
    Result<json> now = co_await chats::load_participants(api, chat_id, true, scope);
    co_await api.store.remove(Record::Chats, chat_key(chat_id, ChatPart::CallParticipants));
    changed(api, chat_id);
    // A re-key failure takes precedence over the refreshed list in the result.
    if (rekeying) {
        co_return refusal("the chat key was not replaced");
    }
    if (!now.has_value()) {
        co_return failure(now);
    }
    co_return api::ChatManagementRemoveParticipant::Result{
        .users = members_of(now.value(), chat, username)};
}

Task<Result<api::ChatManagementInvite::Result>> invite(ManagementServices& services,
                                                       std::string chat_id,
                                                       std::vector<std::string> usernames,
                                                       CancellationScope scope) {
    net::ApiContext& api = services.api;
    // An empty invitee list is refused before any request.
    if (usernames.empty()) {
        co_return refusal("invalid params: usernames");
    }
    Result<json> chat = co_await chats::load_chat(api, chat_id, false, scope);
    if (!chat.has_value()) {
        co_return failure(chat);
    }
    json args{{"chat_id", chat_id}, {"participants", usernames}};
    if (chats::is_secure(chat.value())) {
        // Invitees must receive the chat key this member already holds.
        auto own_key = co_await services.keys->key_for(chat.value());
        if (!own_key) {
            // The stored record may predate a replaced key: the service's copy decides.
            Result<json> fetched = co_await chats::load_chat(api, chat_id, true, scope);
            if (fetched.has_value()) {
                own_key = co_await services.keys->key_for(fetched.value());
            }
        }
        // Without the chat key a secure invitation cannot be sent.
        if (!own_key) {
            co_return refusal("no chat key");
        }
        // Any invitee without usable public keys stops the whole invitation before anything is
        // sent.
        Result<json> public_keys = co_await chats::fetch_public_keys(api, usernames, scope);
        if (!public_keys.has_value()) {
            co_return failure(public_keys);
        }
        Result<json> wrapped = co_await chats::wrap_for_users(
            services.pool, std::move(*own_key), std::move(public_keys).value(), usernames);
        if (!wrapped.has_value()) {
            co_return failure(wrapped);
        }
        args["participants_keys"] = std::move(wrapped).value();
    }
    Result<json> sent = co_await net::call(api, kSendInvitations, std::move(args), scope);
    if (!sent.has_value()) {
        co_return failure(sent);
    }
    // The invitation list is fetched afresh so the result includes the service's new entries and
    // ids.
    Result<json> invited = co_await load_invited(api, chat_id, true, std::move(scope));
    if (!invited.has_value()) {
        co_return failure(invited);
    }
    co_return api::ChatManagementInvite::Result{.invited = invitations_of(invited.value())};
}

Task<Result<api::ChatManagementCancelInvitation::Result>> cancel_invitation(
    ManagementServices& services, std::string chat_id, json invite_id, CancellationScope scope) {
    net::ApiContext& api = services.api;
    // id_text turns a number or string id into text; an empty result is refused.
    const std::string id = chats::id_text(invite_id);
    if (id.empty() || chat_id.empty()) {
        co_return refusal("invalid params: inviteId");
    }
    json args{{"chat_id", chat_id}, {"invite_id", id}};
    Result<json> cancelled = co_await net::call(api, kCancelInvitation, std::move(args), scope);
    if (!cancelled.has_value()) {
        co_return failure(cancelled);
    }
    // The stored list is filtered locally instead of being refetched; a missing list is stored as
    // an empty array.
    const std::string key = chat_key(chat_id, ChatPart::ParticipantsInvited);
    json list = co_await api.store.get(Record::Chats, key);
    if (!list.is_array()) {
        list = json::array();
    }
    json kept = json::array();
    for (json& invitation : list) {
        // Both sides go through id_text, so a stored numeric id and a text parameter are compared
        // in the same form.
        if (chats::id_text(member_of(invitation, "invite_id")) != id) {
            kept.push_back(std::move(invitation));
        }
    }
    list = std::move(kept);
    co_await api.store.set(Record::Chats, key, list);
    co_return api::ChatManagementCancelInvitation::Result{.invited = invitations_of(list)};
}

Task<Result<api::ChatManagementAcceptInvitation::Result>> accept_invitation(
    ManagementServices& services, json invite_id, CancellationScope scope) {
    // The invitation id alone identifies the invitation; no chat id is needed.
    const std::string id = chats::id_text(invite_id);
    if (id.empty()) {
        co_return refusal("invalid params: inviteId");
    }
    json args{{"invite_id", id}};
    Result<json> accepted =
        co_await net::call(services.api, kAcceptInvitation, std::move(args), std::move(scope));
    if (!accepted.has_value()) {
        co_return failure(accepted);
    }
    // The chat id comes from the service's answer and is empty when the answer lacks one.
    const std::string chat_id = chats::id_text(member_of(accepted.value(), "chat_id"));
    // The personal list gains the chat: fetched whole next time.
    co_await services.api.store.remove(Record::Chats, sk::kPersonal);
    changed(services.api, chat_id);
    co_return api::ChatManagementAcceptInvitation::Result{.chat_id = chat_id};
}

// Rejecting changes nothing in the store and publishes no update.
Task<Result<Done>> reject_invitation(ManagementServices& services, json invite_id,
                                     CancellationScope scope) {
    const std::string id = chats::id_text(invite_id);
    if (id.empty()) {
        co_return refusal("invalid params: inviteId");
    }
    json args{{"invite_id", id}};
    Result<json> rejected =
        co_await net::call(services.api, kRejectInvitation, std::move(args), std::move(scope));
    if (!rejected.has_value()) {
        co_return failure(rejected);
    }
    co_return Done{};
}

Task<Result<api::Statistics>> statistics(ManagementServices& services, std::string chat_id,
                                         bool fetch, CancellationScope scope) {
    net::ApiContext& api = services.api;
    if (chat_id.empty()) {
        co_return refusal("invalid params: chatId");
    }
    const std::string key = chat_key(chat_id, ChatPart::Statistics);
    // Stored statistics are reused unless `fetch` is set.
    json record = co_await cached(api, Record::Chats, key, fetch);
    if (!record.is_object()) {
        json args{{"chat_id", chat_id}};
        Result<json> answer =
            co_await net::call(api, kChatStatistics, std::move(args), std::move(scope));
        if (!answer.has_value()) {
            co_return failure(answer);
        }
        // A non-object answer is stored as {}, so later reads use it and show zero counts.
        record = answer.value().is_object() ? std::move(answer).value() : json::object();
        co_await api.store.set(Record::Chats, key, record);
    }
    const dates::DateLabels labels = co_await dates::current_date_labels(api.store);
    const auto created = moment_of(member_of(record, "creation_datetime"), labels);
    // Without a readable creation time the age is 0 days, 0 months and 0 years.
    const auto age =
        created ? age_parts(labels.age_triple(*created)) : std::array<std::int64_t, 3>{0, 0, 0};
    // The age triple is read in order as days, months and years.
    co_return api::Statistics{.messages = number_of(member_of(record, "chat_messages")),
                              .polls = number_of(member_of(record, "chat_polls")),
                              .participants = number_of(member_of(record, "participants")),
                              .is_public = member_of(record, "is_public") == json(true),
                              .days = age[0],
                              .months = age[1],
                              .years = age[2]};
}

Task<Result<api::ChatManagementGallery::Result>> gallery(ManagementServices& services,
                                                         std::string chat_id, std::string type,
                                                         bool fetch, CancellationScope scope) {
    net::ApiContext& api = services.api;
    if (chat_id.empty()) {
        co_return refusal("invalid params: chatId");
    }
    // The store key depends on the media type, so each gallery tab is cached separately.
    const std::string key = chat_key(chat_id, gallery_part(type));
    // Labels are loaded first because both the cached and the fetched path group items by day.
    const dates::DateLabels labels = co_await dates::current_date_labels(api.store);
    const json stored = co_await cached(api, Record::Chats, key, fetch);
    // A stored gallery is flattened and regrouped with today's labels on every read.
    if (stored.is_object()) {
        co_return api::ChatManagementGallery::Result{
            .days = gallery_days(gallery_items(stored), labels)};
    }
    json args{{"chat_id", chat_id}, {"type", type}};
    Result<json> answer = co_await net::call(api, kChatGallery, std::move(args), std::move(scope));
    if (!answer.has_value()) {
        co_return failure(answer);
    }
    const json items = net::response_list(answer.value());
    std::vector<api::GalleryDay> days = gallery_days(items, labels);
    // The store keeps the raw items grouped by the day keys just computed, not the shown entries.
    co_await api.store.set(Record::Chats, key, stored_gallery(items, days));
    co_return api::ChatManagementGallery::Result{.days = std::move(days)};
}

Task<Result<api::ChatManagementCustomization::Result>> customization(ManagementServices& services,
                                                                     std::string chat_id,
                                                                     CancellationScope scope) {
    net::ApiContext& api = services.api;
    if (chat_id.empty()) {
        co_return refusal("invalid params: chatId");
    }
    // The current background is read only from the store; a non-string value shows as empty.
    const json current =
        co_await api.store.get(Record::Chats, chat_key(chat_id, ChatPart::Background));
    namespace market = store::keys::market;
    // Owned backgrounds are always read from the market store first; the service is asked only
    // when no array is stored.
    json owned = co_await cached(api, Record::Market, market::kDigitalOwnedBackgrounds, false);
    if (!owned.is_array()) {
        // Zero filter, type and count are the arguments sent for the full purchased list.
        json args = {{"filter_by", 0}, {"type", 0}, {"count", 0}};
        Result<json> answer =
            co_await net::call(api, account::kPurchasedBackgrounds, std::move(args), scope);
        if (!answer.has_value()) {
            co_return failure(answer);
        }
        owned = net::response_list(answer.value());
        co_await api.store.set(Record::Market, market::kDigitalOwnedBackgrounds, owned);
    }
    api::ChatManagementCustomization::Result shown{
        .current = current.is_string() ? current.get<std::string>() : std::string(),
        .backgrounds = {}};
    // Products without any image are left out of the offered backgrounds.
    for (const json& product : owned) {
        std::string image = product_image(product);
        if (!image.empty()) {
            shown.backgrounds.push_back(
                {.product_id = member_of(product, "id"), .image = std::move(image)});
        }
    }
    co_return shown;
}

// The background is kept only in the local store; no request is sent and no update is published.
Task<Result<Done>> set_background(ManagementServices& services, std::string chat_id,
                                  std::string value) {
    if (chat_id.empty()) {
        co_return refusal("invalid params: chatId");
    }
    co_await services.api.store.set(Record::Chats, chat_key(chat_id, ChatPart::Background),
                                    std::move(value));
    co_return Done{};
}

Task<Result<api::ChatManagementPickContacts::Result>> pick_contacts(
    ManagementServices& services, std::string term, std::vector<std::string> excluded) {
    net::ApiContext& api = services.api;
    // The contact list is read only from the store.
    const json contacts = co_await api.store.get(Record::Contacts, store::keys::contacts::kCorvexa);
    const std::string username = co_await stored_username(api.store);
    // has_contacts is true for any non-empty stored list, even when the term or exclusions filter
    // every contact out. The qualified call resolves to the four-argument rule helper by its
    // arguments.
    co_return api::ChatManagementPickContacts::Result{
        .has_contacts = contacts.is_array() && !contacts.empty(),
        .contacts = chat_management::pick_contacts(contacts, term, excluded, username)};
}

}  // namespace corvexa::chat_management
