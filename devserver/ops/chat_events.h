// What follows a change in a chat: the `messages` frames to the members' open sockets and the
// members' unread counters (with their `counters` frames).
#pragma once

#include <cstdint>
#include <span>

#include "devserver/responses.h"

namespace corvexa::devserver {

class ChannelRegistry;
class Database;
struct State;

// A new message: its record goes to every member's `messages` sockets (the author's too), and
// every member's counters are brought up to date.
void message_created(State& state, std::int64_t chat_id, const Json& message);

// A message changed (edited, deleted, a reaction given or taken): its new record goes to every
// member's `messages` sockets, each with their own reactions and bookmark marked.
void message_changed(State& state, std::int64_t chat_id, std::int64_t message_id);

// A member's read mark rose from `before`: the reader's counters change, and the newest message
// of each other author that the mark now covers goes out again with its new readers, so that an
// open conversation shows who has read it.
void read_mark_raised(State& state, std::int64_t chat_id, std::int64_t reader_id,
                      std::int64_t before);

// Recomputes the user's chat counters (chats, chats_personal, chats_public, chats_events,
// chats_favorite) and the each_chat entries of `chat_ids` (removed where the user is no longer a
// member), and sends them on the user's `counters` sockets.
void refresh_chat_counters(State& state, std::int64_t account_id,
                           std::span<const std::int64_t> chat_ids);

// The counter changes refresh_chat_counters applies, for content seeded without a server.
[[nodiscard]] Json chat_counter_changes(Database& db, std::int64_t account_id,
                                        std::span<const std::int64_t> chat_ids);

// For when chats can be deleted: tells the members' `messages` sockets that the chat is gone.
void send_chat_deleted(State& state, std::int64_t chat_id,
                       std::span<const std::int64_t> member_ids);

// The `messages` channel: token handshake; the client only listens.
void add_messages_channels(ChannelRegistry& channels);

}  // namespace corvexa::devserver
