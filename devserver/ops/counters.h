// A user's unread counters on the devserver: read by the counters service, changed by the
// services whose changes move a counter (and by the development control until they exist).
#pragma once

#include <cstdint>

#include "devserver/responses.h"

namespace corvexa::devserver {

class ChannelRegistry;
class Database;
class Router;
struct State;

// The counters record: every counter at 0 and an empty each_chat until something changes them.
[[nodiscard]] Json counters_of(Database& db, std::int64_t account_id);

// Applies `changes` to the user's record: members are replaced, except each_chat, whose entries
// replace those of the same chat id (a null entry removes one). Stores the result and sends it as
// a frame on the user's `counters` channels. Returns the new record.
Json change_counters(State& state, std::int64_t account_id, const Json& changes);
// The same without a frame (for content seeded before anyone is connected).
Json change_stored_counters(Database& db, std::int64_t account_id, const Json& changes);

// The `counters` channel: token handshake; the client only listens.
void add_counters_channels(ChannelRegistry& channels);
// POST /dev/counters {"username", "counters": {...}}: change_counters for tests.
void add_counters_dev_routes(Router& router);

}  // namespace corvexa::devserver
