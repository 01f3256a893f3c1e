/*
 * Turns chat changes into pushes. New, changed and newly read messages go out on the messages
 * channel, and each member gets a copy carrying their own poll votes. Unread counters are
 * recomputed from the database and passed to change_counters. Nothing here keeps state: every
 * function queries the current rows, so it must run after the change has been written.
 */
#include "devserver/ops/chat_events.h"

#include <map>
#include <string>

#include "devserver/ops/chat_records.h"
#include "devserver/ops/chat_store.h"
#include "devserver/ops/counters.h"
#include "devserver/ops/poll_store.h"
#include "devserver/state.h"

namespace corvexa::devserver {
namespace {

// Registered by add_messages_channels and used for every push below.
constexpr std::string_view kMessagesChannel = "messages";

// The user's chat counters: chats with unread messages, in total and per list. Muted chats do
// not count, as their rows show no unread count either.
Json chat_numbers(Database& db, std::int64_t account_id) {
    // A chat is returned only if someone else wrote a message newer than the member's read mark,
    // so a user's own messages never make a chat unread. ?1 binds the same account id in both
    // places.
    auto statement = db.prepare(
        "SELECT c.is_public, c.is_event, COALESCE(k.is_favorite, 0) FROM chat_members m "
        "JOIN chats c ON c.id = m.chat_id "
        "LEFT JOIN chat_marks k ON k.chat_id = m.chat_id AND k.account_id = m.account_id "
        "WHERE m.account_id = ?1 AND COALESCE(k.is_muted, 0) = 0 AND EXISTS (SELECT 1 FROM "
        "messages n WHERE n.chat_id = m.chat_id AND n.id > m.last_read AND n.author_id != ?1)");
    statement.bind_all(account_id);
    int total = 0;
    int personal = 0;
    int public_chats = 0;
    int events = 0;
    int favorite = 0;
    while (statement.step()) {
        const bool is_public = statement.integer(0) != 0;
        const bool is_event = statement.integer(1) != 0;
        ++total;
        // Each chat falls into exactly one of events, public and personal, with event checked
        // first, so a public event chat counts as an event. Favorite is counted separately: total
        // equals events + public + personal.
        if (is_event) {
            ++events;
        } else if (is_public) {
            ++public_chats;
        } else {
            ++personal;
        }
        if (statement.integer(2) != 0) {
            ++favorite;
        }
    }
    return {{"chats", total},
            {"chats_personal", personal},
            {"chats_public", public_chats},
            {"chats_events", events},
            {"chats_favorite", favorite}};
}

// {messages, last_message: {content}} of a member; null for anyone else (removes the entry).
Json each_chat_entry(Database& db, std::int64_t chat_id, std::int64_t account_id) {
    // Returning null instead of leaving the key out lets the client drop its entry for a chat the
    // user left.
    const auto own = membership(db, chat_id, account_id);
    if (!own) {
        return nullptr;
    }
    Json entry = {{"messages", unread_count(db, chat_id, account_id, own->last_read)}};
    // A chat for which newest_content yields nothing gets no last_message key.
    if (auto content = newest_content(db, chat_id)) {
        entry["last_message"] = {{"content", std::move(*content)}};
    }
    return entry;
}

// Ordinary messages only: an action message sent again would make conversations reload their
// chat.
bool is_action(const Json& message) {
    const auto content = message.find("content");
    return content != message.end() && content->is_object() && content->contains("action");
}

// A poll message as the member sees it: with their own votes.
Json for_member(Database& db, const Json& message, std::int64_t member) {
    // Works on a copy so one member's votes do not carry into the next member's frame.
    Json copy = message;
    join_poll(db, copy, member);
    return copy;
}

}  // namespace

Json chat_counter_changes(Database& db, std::int64_t account_id,
                          std::span<const std::int64_t> chat_ids) {
    Json changes = chat_numbers(db, account_id);
    Json each_chat = Json::object();
    for (const std::int64_t chat_id : chat_ids) {
        each_chat[std::to_string(chat_id)] = each_chat_entry(db, chat_id, account_id);
    }
    changes["each_chat"] = std::move(each_chat);
    return changes;
}

void refresh_chat_counters(State& state, std::int64_t account_id,
                           std::span<const std::int64_t> chat_ids) {
    change_counters(state, account_id, chat_counter_changes(state.db, account_id, chat_ids));
}

void message_created(State& state, std::int64_t chat_id, const Json& message) {
    const std::int64_t chats[] = {chat_id};
    // The author also receives the message, and their counters are recomputed like everyone
    // else's.
    for (const std::int64_t member : member_ids(state.db, chat_id)) {
        state.channels.send_to_account(kMessagesChannel, member,
                                       for_member(state.db, message, member));
        refresh_chat_counters(state, member, chats);
    }
}

void message_changed(State& state, std::int64_t chat_id, std::int64_t message_id) {
    for (const std::int64_t member : member_ids(state.db, chat_id)) {
        // A member for whom message_json yields nothing gets no frame.
        if (auto record = message_json(state.db, chat_id, message_id, member)) {
            state.channels.send_to_account(kMessagesChannel, member,
                                           for_member(state.db, *record, member));
        }
    }
}

void read_mark_raised(State& state, std::int64_t chat_id, std::int64_t reader_id,
                      std::int64_t before) {
    const auto now = membership(state.db, chat_id, reader_id);
    // Nothing is sent unless the reader is still a member and the mark actually rose.
    if (!now || now->last_read <= before) {
        return;
    }
    const std::int64_t chats[] = {chat_id};
    refresh_chat_counters(state, reader_id, chats);

    // Picks one message per other author. Example: before is 10 and the new mark is 15. A wrote 11
    // and 13, B wrote 12 and 15, and the reader wrote 14. The resends are 13 and 15.
    auto newest_per_author = state.db.prepare(
        "SELECT MAX(id) FROM messages WHERE chat_id = ? AND id > ? AND id <= ? AND author_id != ? "
        "GROUP BY author_id");
    newest_per_author.bind_all(chat_id, before, now->last_read, reader_id);
    std::vector<std::int64_t> read;
    while (newest_per_author.step()) {
        read.push_back(newest_per_author.integer(0));
    }
    const auto members = member_ids(state.db, chat_id);
    for (const std::int64_t message_id : read) {
        for (const std::int64_t member : members) {
            // Each member's copy marks their own reactions, bookmark and votes.
            const auto message = message_json(state.db, chat_id, message_id, member);
            // An action message, or one for which message_json returns nothing, ends that
            // message's round, so later members get no copy of it.
            if (!message || is_action(*message)) {
                break;
            }
            state.channels.send_to_account(kMessagesChannel, member,
                                           for_member(state.db, *message, member));
        }
    }
}

void send_chat_deleted(State& state, std::int64_t chat_id,
                       std::span<const std::int64_t> member_ids) {
    // Every member receives the same frame, shaped like an action message and carrying only the
    // chat id.
    const Json frame = {{"chat", chat_id}, {"content", {{"action", "deleted chat"}}}};
    for (const std::int64_t member : member_ids) {
        state.channels.send_to_account(kMessagesChannel, member, frame);
    }
}

void add_messages_channels(ChannelRegistry& channels) {
    channels.add({.name = std::string(kMessagesChannel)});
}

}  // namespace corvexa::devserver
