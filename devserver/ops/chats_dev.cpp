// Development control of chats: what the service stored (for tests that check what reached it),
// chats of any kind made in one request, and long chats for benchmarks.
#include <algorithm>
#include <string>
#include <vector>

#include "devserver/db.h"
#include "devserver/ops/chat_events.h"
#include "devserver/ops/chat_store.h"
#include "devserver/ops/services.h"
#include "devserver/router.h"
#include "devserver/state.h"

namespace corvexa::devserver {
namespace {

Account named_account(const Call& call, std::string_view field) {
    const auto username = required_string(call, field);
    auto account = find_account_by_username(call.state.db, username);
    if (!account) {
        throw bad_request(field, "No account has this username.");
    }
    return std::move(*account);
}

std::int64_t known_chat(const Call& call) {
    const auto chat_id = call.id_param("chat_id");
    if (!find_chat(call.state.db, chat_id)) {
        throw not_found();
    }
    return chat_id;
}

// The chat's message rows as stored: the content is the stored text itself.
HttpResponse stored_messages(Call& call) {
    const auto chat_id = known_chat(call);
    auto statement = call.state.db.prepare(
        "SELECT m.id, a.username, m.content, m.created_at FROM messages m "
        "JOIN accounts a ON a.id = m.author_id WHERE m.chat_id = ? ORDER BY m.id");
    statement.bind_all(chat_id);
    Json rows = Json::array();
    while (statement.step()) {
        rows.push_back({{"message_id", statement.integer(0)},
                        {"author", statement.text(1)},
                        {"content", statement.text(2)},
                        {"creation_datetime", statement.integer(3)}});
    }
    return ok(rows);
}

// A message's edit history as stored: the previous contents' stored texts.
HttpResponse stored_history(Call& call) {
    const auto chat_id = known_chat(call);
    auto statement = call.state.db.prepare(
        "SELECT h.changed_at, h.previous_content FROM message_history h "
        "JOIN messages m ON m.id = h.message_id WHERE m.chat_id = ? AND m.id = ? ORDER BY h.id");
    statement.bind_all(chat_id, call.id_param("message_id"));
    Json rows = Json::array();
    while (statement.step()) {
        rows.push_back(
            {{"change_datetime", statement.integer(0)}, {"previous_content", statement.text(1)}});
    }
    return ok(rows);
}

// The chat's members as stored: read marks and key maps (the map's stored text, or null).
HttpResponse stored_members(Call& call) {
    const auto chat_id = known_chat(call);
    auto statement = call.state.db.prepare(
        "SELECT a.username, m.last_read, m.specific_key FROM chat_members m "
        "JOIN accounts a ON a.id = m.account_id WHERE m.chat_id = ? ORDER BY m.id");
    statement.bind_all(chat_id);
    Json rows = Json::array();
    while (statement.step()) {
        rows.push_back({{"username", statement.text(0)},
                        {"last_read", statement.integer(1)},
                        {"specific_key", statement.is_null(2) ? Json() : Json(statement.text(2))}});
    }
    return ok(rows);
}

std::vector<Account> accounts_of(const Call& call, std::string_view field) {
    const auto& body = body_object(call);
    const auto names = body.find(field);
    std::vector<Account> accounts;
    if (names == body.end() || names->is_null()) {
        return accounts;
    }
    if (!names->is_array()) {
        throw bad_request(field, "Expected a list of items.");
    }
    for (const Json& name : *names) {
        auto account = name.is_string()
                           ? find_account_by_username(call.state.db, name.get<std::string>())
                           : std::nullopt;
        if (!account) {
            throw bad_request(field, "Give user names of existing accounts.");
        }
        accounts.push_back(std::move(*account));
    }
    return accounts;
}

// {creator, members?, name?, description?, is_public?, event?: {event_id, event_type}}
// -> 201 {chat_id}: a chat of any kind (event chats come from the events service later).
HttpResponse make_chat(Call& call) {
    const Account creator = named_account(call, "creator");
    const auto& body = body_object(call);
    NewChat chat{.name = optional_string(call, "name").value_or(""),
                 .description = optional_string(call, "description").value_or(""),
                 .creator_id = creator.id,
                 .is_public = body.value("is_public", false),
                 .members = {creator.id}};
    if (const auto event = body.find("event"); event != body.end() && event->is_object()) {
        const std::string type = event->value("event_type", "future");
        if (type != "future" && type != "past" && type != "repeatable") {
            throw bad_request("event", "event_type is future, past or repeatable.");
        }
        chat.is_event = true;
        chat.event_id = event->value("event_id", "");
        chat.event_type = type;
    }
    for (const Account& member : accounts_of(call, "members")) {
        chat.members.push_back(member.id);
    }
    return created({{"chat_id", std::to_string(create_chat(call.state.db, chat, unix_now()))}});
}

// {owner, peer, count, secure?, contents?, participants_keys?, read?} -> 201 {chat_id}: a
// personal chat of the two with `count` messages, written by each in turn, one a minute up to
// now. The contents are "Message n" texts, or the given content objects in turn; a secure chat
// needs both (already encrypted contents and each member's key map). With read (the default)
// both have read everything.
HttpResponse make_bulk_chat(Call& call) {
    constexpr std::int64_t kMostMessages = 200'000;
    constexpr std::int64_t kSecondsApart = 60;
    auto& db = call.state.db;
    const Account owner = named_account(call, "owner");
    const Account peer = named_account(call, "peer");
    const auto count = optional_integer(call, "count").value_or(0);
    if (count < 1 || count > kMostMessages) {
        throw bad_request("count", "Give from 1 to 200000 messages.");
    }
    const auto& body = body_object(call);
    const bool secure = body.value("secure", false);
    const auto contents = body.find("contents");
    const bool given = contents != body.end() && contents->is_array() && !contents->empty();
    if (given &&
        std::ranges::any_of(*contents, [](const Json& item) { return !item.is_object(); })) {
        throw bad_request("contents", "Give content objects.");
    }
    NewChat chat{.name = "Bulk chat of " + std::to_string(count),
                 .creator_id = owner.id,
                 .is_secure = secure,
                 .members = {owner.id, peer.id}};
    if (secure) {
        const auto keys = body.find("participants_keys");
        if (!given || keys == body.end() || !keys->is_object() || !keys->contains(owner.username) ||
            !keys->contains(peer.username)) {
            throw bad_request(
                "A secure bulk chat needs encrypted contents and both members' key maps.");
        }
        chat.member_keys = {{owner.id, keys->at(owner.username).dump()},
                            {peer.id, keys->at(peer.username).dump()}};
    }
    const auto now = unix_now();
    const auto chat_id = create_chat(db, chat, now);
    {
        Transaction transaction(db);
        for (std::int64_t i = 0; i < count; ++i) {
            const Json content = given ? (*contents)[static_cast<std::size_t>(i) % contents->size()]
                                       : Json{{"text", "Message " + std::to_string(i + 1)}};
            add_message(db, chat_id, i % 2 == 0 ? owner.id : peer.id, content,
                        now - (count - 1 - i) * kSecondsApart);
        }
        transaction.commit();
    }
    if (body.value("read", true)) {
        const auto newest = *newest_message_id(db, chat_id);
        raise_read_mark(db, chat_id, owner.id, newest);
        raise_read_mark(db, chat_id, peer.id, newest);
    }
    const std::int64_t chats[] = {chat_id};
    refresh_chat_counters(call.state, owner.id, chats);
    refresh_chat_counters(call.state, peer.id, chats);
    return created({{"chat_id", std::to_string(chat_id)}});
}

}  // namespace

void add_chats_dev_routes(Router& router) {
    router.add({
        {Method::post, "/dev/chats", Access::local, make_chat},
        {Method::post, "/dev/chats/bulk", Access::local, make_bulk_chat},
        {Method::get, "/dev/chats/{chat_id}/messages", Access::local, stored_messages},
        {Method::get, "/dev/chats/{chat_id}/members", Access::local, stored_members},
        {Method::get, "/dev/chats/{chat_id}/messages/{message_id}/history", Access::local,
         stored_history},
    });
}

}  // namespace corvexa::devserver
