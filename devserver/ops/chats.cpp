// Service "chats": the chat lists, one chat, membership, favourites and mutes, read marks, search,
// participants, and creating chats (secure ones with each member's own key map). Personal chats
// are seen only by their members (404 for anyone else); public chats by everyone signed in.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "chats/chats_endpoints.h"
#include "devserver/ops/chat_access.h"
#include "devserver/ops/chat_events.h"
#include "devserver/ops/chat_records.h"
#include "devserver/ops/chat_store.h"
#include "devserver/ops/services.h"
#include "devserver/router.h"
#include "devserver/state.h"

namespace corvexa::devserver {
namespace {

// Builds a JSON array of chat records in the order given, each rendered for the signed-in caller,
// since chat_json receives the caller's id.
Json records_json(Call& call, const std::vector<Chat>& chats) {
    Json list = Json::array();
    for (const Chat& chat : chats) {
        list.push_back(chat_json(call.state.db, chat, call.signed_in().id));
    }
    return list;
}

// Every list holds the caller's saved-messages chat, made on the first look.
std::vector<Chat> list_of(Call& call, ChatList list) {
    // The returned id is dropped: the call runs only so that the chat exists, and it must come
    // before chats_of or a first listing would be read before the chat is made.
    saved_messages_chat(call.state.db, call.signed_in().id, unix_now());
    return chats_of(call.state.db, call.signed_in().id, list);
}

HttpResponse personal_chats(Call& call) {
    return ok(records_json(call, list_of(call, ChatList::personal)));
}

HttpResponse public_chats(Call& call) {
    return ok(records_json(call, list_of(call, ChatList::public_)));
}

HttpResponse event_chats(Call& call) {
    return ok(records_json(call, list_of(call, ChatList::events)));
}

HttpResponse favorite_chats(Call& call) {
    return ok(records_json(call, list_of(call, ChatList::favorites)));
}

// The "all available" route answers the postable list, not all_visible.
HttpResponse available_chats(Call& call) {
    return ok(records_json(call, list_of(call, ChatList::postable)));
}

// Copies the text and lowers it byte by byte, going through unsigned char so that bytes above 127
// never reach std::tolower as negative values; letters that take several UTF-8 bytes are therefore
// not case-folded.
std::string lowered(std::string text) {
    std::ranges::transform(text, text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The chats the caller may see whose shown name contains the term, ignoring case.
HttpResponse search_chats(Call& call) {
    // A missing search_term counts as empty and ends in the empty answer below.
    std::string term = lowered(call.query("search_term").value_or(""));
    // Line breaks are removed anywhere in the term, not only at its ends, so "ab\ncd" searches for
    // "abcd".
    std::erase_if(term, [](unsigned char c) { return c == '\n' || c == '\r'; });
    const auto first = term.find_first_not_of(' ');
    // Only spaces count as blank here. An empty or all-space term answers an empty list without
    // calling list_of, so the saved-messages chat is not made on this path.
    if (first == std::string::npos) {
        return ok({{"data", Json::array()}});
    }
    // Trims outer spaces but keeps inner ones: for "  dev " first is 2 and the last non-space is
    // 4, so substr(2, 3) gives "dev".
    term = term.substr(first, term.find_last_not_of(' ') - first + 1);
    std::vector<Chat> found;
    // The loop variable is non-const so matching chats can be moved out of the temporary list,
    // which lives until the loop ends. The match uses the caller-specific shown name rather than
    // the stored chat.name.
    for (Chat& chat : list_of(call, ChatList::all_visible)) {
        if (lowered(shown_name(call.state.db, chat, call.signed_in().id)).find(term) !=
            std::string::npos) {
            found.push_back(std::move(chat));
        }
    }
    // Unlike the plain lists, the search answer wraps the array in a "data" object.
    return ok({{"data", records_json(call, found)}});
}

HttpResponse get_chat(Call& call) {
    return ok(chat_json(call.state.db, visible_chat(call), call.signed_in().id));
}

// Reshapes two existing records instead of reading the tables itself: members come from
// participants_json and the chat fields from chat_json.
HttpResponse chat_info(Call& call) {
    auto& db = call.state.db;
    const Chat chat = visible_chat(call);
    const Json participants = participants_json(db, chat.id);
    Json members = Json::array();
    // Keeps only the user name, full name and avatar of each participant entry.
    for (const Json& participant : participants) {
        members.push_back({{"username", participant["user"]},
                           {"fullname", participant["user_data"]["fullname"]},
                           {"avatar", participant["user_data"]["avatar"]}});
    }
    const Json record = chat_json(db, chat, call.signed_in().id);
    // members.size() is read before members is moved, because the clauses of a braced list are
    // evaluated left to right.
    return ok({{"chat_id", record["chat_id"]},
               {"chat_name", record["chat_name"]},
               {"chat_avatar", record["chat_avatar"]},
               {"creator", record["creator"]},
               {"creation_datetime", record["creation_datetime"]},
               {"is_public", record["is_public"]},
               {"members_count", members.size()},
               {"members", std::move(members)}});
}

// The personal chats (not the saved-messages one) that the caller shares with the user.
HttpResponse shared_personal_chats(Call& call) {
    auto& db = call.state.db;
    // An unknown user name answers 404 here rather than 400.
    const auto other = find_account_by_username(db, call.param("username"));
    if (!other) {
        throw not_found();
    }
    std::vector<Chat> shared;
    for (Chat& chat : list_of(call, ChatList::personal)) {
        // Asking with one's own user name returns every personal chat except the saved-messages
        // one, since the caller is a member of all of them.
        if (!is_saved_messages(chat) && membership(db, chat.id, other->id)) {
            shared.push_back(std::move(chat));
        }
    }
    return ok(records_json(call, shared));
}

// refresh_chat_counters takes a list of chats, so the single id is wrapped in a one-element array;
// only the caller's counters are refreshed.
void counters_changed(Call& call, std::int64_t chat_id) {
    const std::int64_t chats[] = {chat_id};
    refresh_chat_counters(call.state, call.signed_in().id, chats);
}

HttpResponse join_chat(Call& call) {
    const Chat chat = visible_chat(call);
    // Joining twice changes nothing and refreshes nothing; either way the chat is answered as it
    // is now.
    if (!membership(call.state.db, chat.id, call.signed_in().id)) {
        add_member(call.state.db, chat.id, call.signed_in().id);
        counters_changed(call, chat.id);
    }
    return ok(chat_json(call.state.db, chat, call.signed_in().id));
}

// Answers the chat as the caller sees it afterwards, even a personal chat they can no longer
// open.
HttpResponse leave_chat(Call& call) {
    const Chat chat = visible_chat(call);
    // This check comes before the membership check, so the saved-messages chat is refused even
    // when the caller is not counted as a member.
    if (is_saved_messages(chat)) {
        throw bad_request("The saved-messages chat cannot be left.");
    }
    if (membership(call.state.db, chat.id, call.signed_in().id)) {
        remove_member(call.state.db, chat.id, call.signed_in().id);
        // Recorded after the removal, so the leaver can still post the one notice of leaving that
        // take_departure allows. A caller who is not a member gets the chat back with nothing
        // recorded.
        record_departure(call.state.db, chat.id, call.signed_in().id, unix_now());
        counters_changed(call, chat.id);
    }
    return ok(chat_json(call.state.db, chat, call.signed_in().id));
}

// Needs only visibility, not membership. Counters are refreshed even when the mark already had the
// asked value.
HttpResponse set_chat_mark(Call& call, Mark mark, bool on) {
    const Chat chat = visible_chat(call);
    set_mark(call.state.db, chat.id, call.signed_in().id, mark, on);
    counters_changed(call, chat.id);
    return ok(Json::object());
}

HttpResponse add_favorite(Call& call) {
    return set_chat_mark(call, Mark::favorite, true);
}
HttpResponse remove_favorite(Call& call) {
    return set_chat_mark(call, Mark::favorite, false);
}
HttpResponse mute(Call& call) {
    return set_chat_mark(call, Mark::muted, true);
}
HttpResponse unmute(Call& call) {
    return set_chat_mark(call, Mark::muted, false);
}

// A chat with no messages keeps its mark and sends no event. The mark from before the raise is
// passed on so the event can tell what changed.
void read_everything(State& state, std::int64_t chat_id, std::int64_t account_id) {
    if (const auto newest = newest_message_id(state.db, chat_id)) {
        const auto before = raise_read_mark(state.db, chat_id, account_id, *newest);
        read_mark_raised(state, chat_id, account_id, before);
    }
}

HttpResponse mark_chat_as_read(Call& call) {
    // Uses member_chat, unlike the visibility checks in most routes here.
    const Chat chat = member_chat(call);
    read_everything(call.state, chat.id, call.signed_in().id);
    return ok(Json::object());
}

HttpResponse mark_all_as_read(Call& call) {
    // Covers the postable list only; chats outside it keep their marks. This calls chats_of
    // directly, so no saved-messages chat is made here.
    for (const Chat& chat : chats_of(call.state.db, call.signed_in().id, ChatList::postable)) {
        read_everything(call.state, chat.id, call.signed_in().id);
    }
    return ok(Json::object());
}

HttpResponse participants(Call& call) {
    return ok(participants_json(call.state.db, visible_chat(call).id));
}

// Absent or null gives nullopt, so callers fall back to a default; any other non-boolean value,
// such as the string "true" or the number 1, is a 400.
std::optional<bool> optional_bool(const Call& call, std::string_view field) {
    const auto& body = body_object(call);
    const auto found = body.find(field);
    if (found == body.end() || found->is_null()) {
        return std::nullopt;
    }
    if (!found->is_boolean()) {
        throw bad_request(field, "Must be a valid boolean.");
    }
    return found->get<bool>();
}

// The accounts named in "participants", in order, each once.
std::vector<Account> named_participants(Call& call) {
    // An absent or null list gives no accounts, and any unknown name fails the whole request.
    // Duplicates are dropped by account id, so ["ann", "ann"] yields one account.
    const auto& body = body_object(call);
    const auto list = body.find("participants");
    std::vector<Account> accounts;
    if (list == body.end() || list->is_null()) {
        return accounts;
    }
    if (!list->is_array()) {
        throw bad_request("participants", "Expected a list of items.");
    }
    for (const Json& name : *list) {
        if (!name.is_string()) {
            throw bad_request("participants", "Not a valid string.");
        }
        auto account = find_account_by_username(call.state.db, name.get<std::string>());
        if (!account) {
            throw bad_request("participants",
                              "No account has the username " + name.get<std::string>() + ".");
        }
        if (std::ranges::none_of(accounts,
                                 [&](const Account& known) { return known.id == account->id; })) {
            accounts.push_back(std::move(*account));
        }
    }
    return accounts;
}

// member -> the key map given for that member's user name, kept as its JSON text. Every member
// needs one: a member without one could never read the chat.
std::map<std::int64_t, std::string> member_keys(Call& call, const std::vector<Account>& members) {
    // Looks the maps up by user name and stores each as its dumped text. Entries for names that
    // are not members are ignored, and a missing or non-object participants_keys fails at once.
    const auto& body = body_object(call);
    const auto keys = body.find("participants_keys");
    if (keys == body.end() || !keys->is_object()) {
        throw bad_request("participants_keys",
                          "A secure chat needs a key map for every participant.");
    }
    std::map<std::int64_t, std::string> result;
    for (const Account& member : members) {
        const auto map = keys->find(member.username);
        if (map == keys->end() || !(map->is_object() || map->is_string())) {
            throw bad_request("participants_keys",
                              "No key map for the participant " + member.username + ".");
        }
        result.emplace(member.id, map->dump());
    }
    return result;
}

HttpResponse create_chat_route(Call& call) {
    // The limits count bytes, because std::string::size is used, so names with multi-byte
    // characters reach them sooner. Checks run in order and the first failure is the one answered.
    constexpr std::size_t kLongestName = 50;
    constexpr std::size_t kLongestDescription = 300;
    const Account& caller = call.signed_in();
    const std::string name = optional_string(call, "chat_name").value_or("");
    const std::string description = optional_string(call, "chat_description").value_or("");
    const bool is_public = optional_bool(call, "is_public").value_or(false);
    const bool is_secure = optional_bool(call, "is_secure").value_or(false);
    if (name == kSavedMessagesName) {
        throw bad_request("chat_name", "This name is reserved.");
    }
    if (name.size() > kLongestName) {
        throw bad_request("chat_name", "Ensure this field has no more than 50 characters.");
    }
    if (description.size() > kLongestDescription) {
        throw bad_request("chat_description", "Ensure this field has no more than 300 characters.");
    }
    if (is_public && is_secure) {
        throw bad_request("is_secure", "Only a personal chat can be secure.");
    }
    if (is_public && name.empty()) {
        throw bad_request("chat_name", "A public chat needs a name.");
    }

    // The caller always comes first; naming oneself among the participants is skipped so the
    // caller is not added twice.
    std::vector<Account> members{caller};
    for (Account& participant : named_participants(call)) {
        if (participant.id != caller.id) {
            members.push_back(std::move(participant));
        }
    }
    // With no participants, or only the caller, members holds 1 entry and a personal chat is
    // refused; a public chat may hold only its creator.
    if (!is_public && members.size() < 2) {
        throw bad_request("participants", "A personal chat needs someone besides you.");
    }
    // The event fields keep their defaults, so this route never makes event chats. The avatar is
    // taken as given, with no length check.
    NewChat chat{.name = name,
                 .description = description,
                 .avatar = optional_string(call, "chat_avatar").value_or(""),
                 .creator_id = caller.id,
                 .is_public = is_public,
                 .is_secure = is_secure};
    for (const Account& member : members) {
        chat.members.push_back(member.id);
    }
    // members includes the caller, so a secure chat needs a key map for the caller as well.
    if (is_secure) {
        chat.member_keys = member_keys(call, members);
    }
    const auto chat_id = create_chat(call.state.db, chat, unix_now());
    return created({{"chat_id", std::to_string(chat_id)}});
}

// The direct chat of the caller and the participant: the one they have, or a new one.
HttpResponse create_direct_chat(Call& call) {
    auto& db = call.state.db;
    const Account& caller = call.signed_in();
    const auto username = required_string(call, "participant");
    const auto other = find_account_by_username(db, username);
    if (!other) {
        throw bad_request("participant", "No account has this username.");
    }
    if (other->id == caller.id) {
        throw bad_request("participant", "A direct chat needs another user.");
    }
    // An existing direct chat answers 200 with its id; a new one answers 201 below.
    if (const auto existing = find_direct_chat(db, caller.id, other->id)) {
        return ok({{"chat_id", std::to_string(*existing)}});
    }
    // The chat has no name, and its members are the caller and then the other user. The unique key
    // is built from the two ids by direct_chat_key.
    const auto chat_id = create_chat(db,
                                     NewChat{.creator_id = caller.id,
                                             .unique_key = direct_chat_key(caller.id, other->id),
                                             .members = {caller.id, other->id}},
                                     unix_now());
    return created({{"chat_id", std::to_string(chat_id)}});
}

}  // namespace

// Every route here requires a bearer token; the handlers then work with the account that
// call.signed_in() gives.
void add_chats_routes(Router& router) {
    using namespace chats;
    router.add({
        route_of(kPersonalChats, Access::bearer, personal_chats),
        route_of(kPublicChats, Access::bearer, public_chats),
        route_of(kEventChats, Access::bearer, event_chats),
        route_of(kFavoriteChats, Access::bearer, favorite_chats),
        route_of(kSearchChats, Access::bearer, search_chats),
        route_of(kChat, Access::bearer, get_chat),
        route_of(kChatInfo, Access::bearer, chat_info),
        route_of(kSharedPersonalChats, Access::bearer, shared_personal_chats),
        route_of(kJoinChat, Access::bearer, join_chat),
        route_of(kLeaveChat, Access::bearer, leave_chat),
        route_of(kAddToFavorites, Access::bearer, add_favorite),
        route_of(kRemoveFromFavorites, Access::bearer, remove_favorite),
        route_of(kMuteChat, Access::bearer, mute),
        route_of(kUnmuteChat, Access::bearer, unmute),
        route_of(kMarkChatAsRead, Access::bearer, mark_chat_as_read),
        route_of(kMarkAllChatsAsRead, Access::bearer, mark_all_as_read),
        route_of(kCreateChat, Access::bearer, create_chat_route),
        route_of(kCreateDirectChat, Access::bearer, create_direct_chat),
        route_of(kChatParticipants, Access::bearer, participants),
        route_of(kAllAvailableChats, Access::bearer, available_chats),
    });
}

}  // namespace corvexa::devserver
