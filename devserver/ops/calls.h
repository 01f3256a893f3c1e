// What other services of the devserver do to calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvexa::devserver {

class Database;

// A new-call notification sent during a call rings for its users as well: the known accounts
// named are added as callees of the room's call, when `sender_id` takes part in it and it has not
// ended. Anything else changes nothing.
void add_callees(Database& db, std::int64_t sender_id, const std::string& room_name,
                 const std::vector<std::string>& usernames);

}  // namespace corvexa::devserver
