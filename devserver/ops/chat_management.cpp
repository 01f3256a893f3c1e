// Service "chats" (management) and "invites": editing and deleting a chat (its creator), showing it
// in safe mode (each user's own choice), removing a participant (the creator, never themself),
// the statistics, the gallery of the media posted in it, and chat invitations. A secure chat's
// update may carry a new key map for every remaining member (the chat key replaced after a
// removal); an invitation to a secure chat carries the invitee's key map, which becomes their
// membership's key map when they accept.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "chat_management/chat_management_endpoints.h"
#include "devserver/accounts.h"
#include "devserver/call.h"
#include "devserver/db.h"
#include "devserver/ops/chat_access.h"
#include "devserver/ops/chat_events.h"
#include "devserver/ops/chat_records.h"
#include "devserver/ops/chat_store.h"
#include "devserver/ops/services.h"
#include "devserver/router.h"
#include "devserver/state.h"

namespace corvexa::devserver {
namespace {

constexpr std::size_t kLongestName = 50;
constexpr std::size_t kLongestDescription = 300;

// The 403 for creator-only actions; cancel_invitation also uses it when the caller is neither the
// inviter nor the creator.
ApiError not_creator() {
    return ApiError(403, detail_error("Only the chat's creator may do this.", "permission_denied"));
}

// The caller's chat that they created; 404 when they may not see it, 403 when not theirs.
Chat created_chat(Call& call) {
    // Visibility is checked before ownership, so a caller outside the chat gets member_chat's
    // error and never a 403.
    Chat chat = member_chat(call);
    // creator_id is optional, so a chat stored without a creator compares unequal to every caller,
    // and no one passes.
    if (chat.creator_id != call.signed_in().id) {
        throw not_creator();
    }
    return chat;
}

// username -> that user's key map as JSON text, for each of `members`; every one needs one.
std::map<std::int64_t, std::string> key_maps(const Json& keys,
                                             const std::vector<Account>& members) {
    // Keyed by account id rather than username, so callers can write each map straight into that
    // member's row.
    std::map<std::int64_t, std::string> result;
    for (const Account& member : members) {
        const auto map = keys.find(member.username);
        // One member without a non-empty object rejects the whole request before anything is
        // written. Entries for usernames outside `members` are ignored. Example: members ann and
        // bob with keys {"ann": {...}} fail, naming bob.
        if (map == keys.end() || !map->is_object() || map->empty()) {
            throw bad_request("participants_keys",
                              "No key map for the participant " + member.username + ".");
        }
        // dump() keeps the map as compact JSON text; chat_json parses it back into an object.
        result.emplace(member.id, map->dump());
    }
    return result;
}

// Member ids whose account can no longer be found are dropped, so update_chat asks no key map for
// them.
std::vector<Account> member_accounts(Database& db, std::int64_t chat_id) {
    std::vector<Account> accounts;
    for (const auto id : member_ids(db, chat_id)) {
        if (auto account = find_account(db, id)) {
            accounts.push_back(std::move(*account));
        }
    }
    return accounts;
}

HttpResponse update_chat(Call& call) {
    auto& db = call.state.db;
    Chat chat = created_chat(call);
    // Each field is optional; an absent one keeps the stored value through the value_or calls
    // below.
    const auto name = optional_string(call, "chat_name");
    const auto description = optional_string(call, "chat_description");
    const auto avatar = optional_string(call, "chat_avatar");
    // The name is compared exactly, so only the reserved saved-messages name itself is refused.
    if (name && *name == kSavedMessagesName) {
        throw bad_request("chat_name", "This name is reserved.");
    }
    if (name && name->size() > kLongestName) {
        throw bad_request("chat_name", "Ensure this field has no more than 50 characters.");
    }
    if (description && description->size() > kLongestDescription) {
        throw bad_request("chat_description", "Ensure this field has no more than 300 characters.");
    }
    // Only a public chat refuses an empty name. A private chat may clear it, and shown_name then
    // builds a name from the other members.
    if (chat.is_public && name && name->empty()) {
        throw bad_request("chat_name", "A public chat needs a name.");
    }
    const auto& body = body_object(call);
    const auto keys = body.find("participants_keys");
    std::map<std::int64_t, std::string> new_keys;
    // An explicit null counts as absent and leaves every key map unchanged.
    if (keys != body.end() && !keys->is_null()) {
        if (!chat.is_secure) {
            throw bad_request("participants_keys", "Only a secure chat has keys.");
        }
        if (!keys->is_object()) {
            throw bad_request("participants_keys", "Expected an object.");
        }
        // Every current member needs a map, the creator included, so each remaining member's copy
        // is replaced in the same request.
        new_keys = key_maps(*keys, member_accounts(db, chat.id));
    }
    // The chat row and all key maps are written under one transaction, committed only after every
    // statement has run.
    Transaction transaction(db);
    db.execute("UPDATE chats SET name = ?, description = ?, avatar = ? WHERE id = ?",
               name.value_or(chat.name), description.value_or(chat.description),
               avatar.value_or(chat.avatar), chat.id);
    for (const auto& [member, map] : new_keys) {
        db.execute("UPDATE chat_members SET specific_key = ? WHERE chat_id = ? AND account_id = ?",
                   map, chat.id, member);
    }
    transaction.commit();
    // Reread after commit so the answer shows what is stored. The row was found by created_chat at
    // the start of this call.
    chat = *find_chat(db, chat.id);
    // Built for the caller, so it carries their own flags and key map.
    return ok(chat_json(db, chat, call.signed_in().id));
}

HttpResponse delete_chat(Call& call) {
    const Chat chat = created_chat(call);
    // Checked after the creator test, so not even its owner can delete the saved-messages chat.
    if (is_saved_messages(chat)) {
        throw bad_request("The saved-messages chat cannot be deleted.");
    }
    call.state.db.execute("DELETE FROM chats WHERE id = ?", chat.id);
    return ok(Json::object());
}

HttpResponse approve(Call& call) {
    const Chat chat = visible_chat(call);
    // OR IGNORE turns a conflicting row into a no-op rather than an error, so repeating the
    // request still answers 200.
    call.state.db.execute(
        "INSERT OR IGNORE INTO chat_approvals (chat_id, account_id) VALUES (?, ?)", chat.id,
        call.signed_in().id);
    return ok(Json::object());
}

HttpResponse remove_approval(Call& call) {
    const Chat chat = visible_chat(call);
    // Removing a mark that was never set deletes nothing and still answers 200.
    call.state.db.execute("DELETE FROM chat_approvals WHERE chat_id = ? AND account_id = ?",
                          chat.id, call.signed_in().id);
    return ok(Json::object());
}

HttpResponse delete_participant(Call& call) {
    auto& db = call.state.db;
    const Chat chat = created_chat(call);
    const auto account = find_account_by_username(db, call.param("username"));
    // An unknown username and a non-member both give 404, so the two cases look alike.
    if (!account || !membership(db, chat.id, account->id)) {
        throw not_found();
    }
    // created_chat has already proved that the caller is the creator, so comparing with the caller
    // identifies the creator.
    if (account->id == call.signed_in().id) {
        throw bad_request("The creator cannot be removed.");
    }
    // Only the membership row is deleted. The removed account's marks, approvals and invitations
    // stay as they were.
    remove_member(db, chat.id, account->id);
    // A one-element array hands refresh_chat_counters the single affected chat for the removed
    // account.
    const std::int64_t chats[] = {chat.id};
    refresh_chat_counters(call.state, account->id, chats);
    return ok(Json::object());
}

std::int64_t count_of(Database& db, std::string_view sql, std::int64_t chat_id) {
    auto statement = db.prepare(sql);
    statement.bind_all(chat_id);
    // COUNT(*) always yields one row, so the 0 is reached only if the statement returns none.
    return statement.step() ? statement.integer(0) : 0;
}

HttpResponse statistics(Call& call) {
    auto& db = call.state.db;
    const Chat chat = visible_chat(call);
    return ok(
        {{"chat_avatar", chat.avatar},
         {"chat_messages",
          count_of(db, "SELECT COUNT(*) FROM messages WHERE chat_id = ?", chat.id)},
         {"chat_polls", count_of(db, "SELECT COUNT(*) FROM polls WHERE chat_id = ?", chat.id)},
         {"participants",
          count_of(db, "SELECT COUNT(*) FROM chat_members WHERE chat_id = ?", chat.id)},
         {"is_public", chat.is_public},
         {"creation_datetime", chat.created_at}});
}

// The media of the chat's messages of one type ("image", "video", "audio" or "file"), oldest
// first, each item named by its message and position.
HttpResponse gallery(Call& call) {
    auto& db = call.state.db;
    const Chat chat = member_chat(call);
    const std::string& type = call.param("type");
    // An unknown type answers 404 before any message is read.
    if (type != "image" && type != "video" && type != "audio" && type != "file") {
        throw not_found();
    }
    auto statement =
        db.prepare("SELECT id, content, created_at FROM messages WHERE chat_id = ? ORDER BY id");
    statement.bind_all(chat.id);
    Json items = Json::array();
    while (statement.step()) {
        // Parsing without exceptions gives a discarded value for malformed text. That value fails
        // is_object and is skipped, so one bad row cannot fail the listing.
        const Json content = Json::parse(statement.text(1), nullptr, false);
        if (!content.is_object() || !content.contains("media") || !content["media"].is_array()) {
            continue;
        }
        // Every media entry advances the count, skipped or not, so an item's id does not change
        // when other entries are filtered out. Example: message 7 whose second entry is the image
        // gives id 702.
        std::int64_t position = 0;
        for (const Json& media : content["media"]) {
            ++position;
            if (!media.is_object() || media.value("type", "") != type ||
                media.value("url", "").empty()) {
                continue;
            }
            items.push_back({{"id", statement.integer(0) * 100 + position},
                             {"file", media.value("url", "")},
                             {"poster", media.value("poster", "")},
                             {"creation_datetime", statement.integer(2)}});
        }
    }
    // What the authors listed when their uploads finished, which an encrypted content hides.
    auto listed = db.prepare(
        "SELECT g.id, g.file, g.added_at FROM chat_gallery g JOIN messages m ON m.id = "
        "g.message_id WHERE g.chat_id = ? AND g.type = ? AND m.is_deleted = 0 ORDER BY g.id");
    // The second pass is bound to the same chat and type. Rows of deleted messages drop out
    // through the join's is_deleted filter.
    listed.bind_all(chat.id, type);
    while (listed.step()) {
        const std::string file = listed.text(1);
        // Compared by file URL against items from both passes, so a file already found in a
        // content, or listed twice, appears once.
        const bool shown = std::any_of(items.begin(), items.end(),
                                       [&](const Json& item) { return item["file"] == file; });
        if (!shown) {
            // Apart from the ids of the items read from contents (message id * 100 + position).
            constexpr std::int64_t kListedIds = std::int64_t{1} << 40;
            items.push_back({{"id", kListedIds + listed.integer(0)},
                             {"file", file},
                             {"poster", ""},
                             {"creation_datetime", listed.integer(2)}});
        }
    }
    // Content items come first in message order, then listed items in row order; the two groups
    // are not merged by date.
    return ok(items);
}

// The names of "participants", each an account, each once, none already a member.
std::vector<Account> invitees(Call& call, const Chat& chat) {
    auto& db = call.state.db;
    const auto& body = body_object(call);
    const auto list = body.find("participants");
    // An absent list, a non-array and an empty array all give the same error.
    if (list == body.end() || !list->is_array() || list->empty()) {
        throw bad_request("participants", "This list may not be empty.");
    }
    std::vector<Account> accounts;
    for (const Json& name : *list) {
        if (!name.is_string()) {
            throw bad_request("participants", "Not a valid string.");
        }
        // The first unknown username rejects the whole list, and no invitation is written.
        auto account = find_account_by_username(db, name.get<std::string>());
        if (!account) {
            throw bad_request("participants",
                              "No account has the username " + name.get<std::string>() + ".");
        }
        // Current members and repeats are dropped silently, keeping first-seen order. Example:
        // ["ann","ann","bob"] with bob a member yields [ann]. If every name is dropped, the result
        // is empty.
        if (!membership(db, chat.id, account->id) &&
            std::ranges::none_of(accounts, [&](const Account& a) { return a.id == account->id; })) {
            accounts.push_back(std::move(*account));
        }
    }
    return accounts;
}

HttpResponse send_invitations(Call& call) {
    auto& db = call.state.db;
    // Any member may invite, not only the creator.
    const Chat chat = member_chat(call);
    const auto accounts = invitees(call, chat);
    std::map<std::int64_t, std::string> keys;
    if (chat.is_secure) {
        const auto& body = body_object(call);
        const auto given = body.find("participants_keys");
        // A secure chat needs the object even when every name was dropped as a member.
        if (given == body.end() || !given->is_object()) {
            throw bad_request("participants_keys",
                              "A secure chat needs a key map for every invitee.");
        }
        // Maps are required only for the invitees left after filtering, so a name dropped as a
        // member needs none.
        keys = key_maps(*given, accounts);
    }
    Transaction transaction(db);
    for (const Account& account : accounts) {
        // For a chat that is not secure, `keys` is empty, so each row stores NULL and accepting
        // sets no key.
        const auto key = keys.find(account.id);
        // Re-inviting a user updates their existing row: the newest inviter and key map win, while
        // the row's id and created_at stay.
        db.execute(
            "INSERT INTO chat_invitations (chat_id, inviter_id, invitee_id, key_map, created_at) "
            "VALUES (?, ?, ?, ?, ?) ON CONFLICT (chat_id, invitee_id) DO UPDATE SET "
            "inviter_id = excluded.inviter_id, key_map = excluded.key_map",
            chat.id, call.signed_in().id, account.id,
            key == keys.end() ? std::optional<std::string>() : std::optional(key->second),
            unix_now());
    }
    transaction.commit();
    // Answers 201 even when the filtered list was empty and nothing was written.
    return created({{"status", "ok"}});
}

HttpResponse sent_invitations(Call& call) {
    auto& db = call.state.db;
    // Any member sees all of the chat's pending invitations, whoever sent them.
    const Chat chat = member_chat(call);
    // TRIM removes the space left over when the first or last name is empty. Rows come in
    // invitation-id order.
    auto statement = db.prepare(
        "SELECT i.id, a.username, TRIM(a.first_name || ' ' || a.last_name), "
        "COALESCE(p.avatar, '') FROM chat_invitations i JOIN accounts a ON a.id = i.invitee_id "
        "LEFT JOIN account_profiles p ON p.account_id = a.id WHERE i.chat_id = ? ORDER BY i.id");
    statement.bind_all(chat.id);
    Json list = Json::array();
    while (statement.step()) {
        list.push_back(
            {{"invite_id", statement.integer(0)},
             {"user", statement.text(1)},
             {"user_data", {{"fullname", statement.text(2)}, {"avatar", statement.text(3)}}}});
    }
    return ok(list);
}

// One chat_invitations row. key_map is empty when the invitation was sent for a chat that is not
// secure.
struct Invitation {
    std::int64_t id = 0;
    std::int64_t chat_id = 0;
    std::int64_t inviter_id = 0;
    std::int64_t invitee_id = 0;
    std::optional<std::string> key_map;
};

std::optional<Invitation> find_invitation(Database& db, std::int64_t invite_id) {
    auto statement = db.prepare(
        "SELECT id, chat_id, inviter_id, invitee_id, key_map FROM chat_invitations WHERE id = ?");
    statement.bind_all(invite_id);
    // An unknown id gives nullopt, which the callers turn into 404.
    if (!statement.step()) {
        return std::nullopt;
    }
    return Invitation{
        .id = statement.integer(0),
        .chat_id = statement.integer(1),
        .inviter_id = statement.integer(2),
        .invitee_id = statement.integer(3),
        .key_map = statement.is_null(4) ? std::nullopt : std::optional(statement.text(4))};
}

// The inviter or the chat's creator cancels.
HttpResponse cancel_invitation(Call& call) {
    auto& db = call.state.db;
    const Chat chat = member_chat(call);
    const auto invitation = find_invitation(db, call.id_param("invite_id"));
    // An invitation that belongs to another chat reads as absent, so it cannot be cancelled
    // through this chat's path.
    if (!invitation || invitation->chat_id != chat.id) {
        throw not_found();
    }
    // Either role is enough; any other member gets not_creator's 403.
    if (invitation->inviter_id != call.signed_in().id && chat.creator_id != call.signed_in().id) {
        throw not_creator();
    }
    db.execute("DELETE FROM chat_invitations WHERE id = ?", invitation->id);
    return ok(Json::object());
}

// The invitee's own invitation; 404 for anyone else.
Invitation own_invitation(Call& call) {
    const auto invitation = find_invitation(call.state.db, call.id_param("invite_id"));
    // Anyone but the invitee, the inviter included, gets 404. The chat id comes from the
    // invitation, not from the request.
    if (!invitation || invitation->invitee_id != call.signed_in().id) {
        throw not_found();
    }
    return *invitation;
}

HttpResponse accept_invitation(Call& call) {
    auto& db = call.state.db;
    const Invitation invitation = own_invitation(call);
    Transaction transaction(db);
    // add_member starts the read mark at the chat's newest message, so earlier history is not
    // counted unread. The key update must come after it because it changes that new row.
    add_member(db, invitation.chat_id, invitation.invitee_id);
    if (invitation.key_map) {
        db.execute("UPDATE chat_members SET specific_key = ? WHERE chat_id = ? AND account_id = ?",
                   *invitation.key_map, invitation.chat_id, invitation.invitee_id);
    }
    // Deleted in the same transaction as the join, so an invitation is used at most once.
    db.execute("DELETE FROM chat_invitations WHERE id = ?", invitation.id);
    transaction.commit();
    const std::int64_t chats[] = {invitation.chat_id};
    // Counters are refreshed after the commit, for the invitee and this one chat.
    refresh_chat_counters(call.state, invitation.invitee_id, chats);
    // chat_id is sent as a string, like the chat_id in chat_json.
    return ok({{"chat_id", std::to_string(invitation.chat_id)}});
}

HttpResponse reject_invitation(Call& call) {
    const Invitation invitation = own_invitation(call);
    // Same 404 rules as accepting, and membership is left untouched.
    call.state.db.execute("DELETE FROM chat_invitations WHERE id = ?", invitation.id);
    return ok(Json::object());
}

}  // namespace

void add_chat_management_routes(Router& router) {
    using namespace chat_management;
    // Every route needs a bearer token; each handler checks its own creator, member or invitee
    // rule.
    router.add({
        route_of(kUpdateChat, Access::bearer, update_chat),
        route_of(kDeleteChat, Access::bearer, delete_chat),
        route_of(kApproveChat, Access::bearer, approve),
        route_of(kRemoveChatApproval, Access::bearer, remove_approval),
        route_of(kDeleteParticipant, Access::bearer, delete_participant),
        route_of(kChatStatistics, Access::bearer, statistics),
        route_of(kChatGallery, Access::bearer, gallery),
        route_of(kSendInvitations, Access::bearer, send_invitations),
        route_of(kSentInvitations, Access::bearer, sent_invitations),
        route_of(kCancelInvitation, Access::bearer, cancel_invitation),
        route_of(kAcceptInvitation, Access::bearer, accept_invitation),
        route_of(kRejectInvitation, Access::bearer, reject_invitation),
    });
}

}  // namespace corvexa::devserver
