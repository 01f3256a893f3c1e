// The outbox: messages the user wrote that the service has not taken yet, kept in the store
// (stored_chats_outbox) so that they survive a restart, in the order they were written. Each
// carries its content in the clear (the store is encrypted at rest) with a client id, a member
// the service stores opaquely, so that a retry after a send without an answer can look for the
// message in the history before sending it again.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvexa::messages {

struct OutboxEntry {
    std::string local_id;  // also the content's client_id
    std::string chat_id;
    nlohmann::json content;
    std::string state = "sending";  // or "failed"
    // A request for it was made: the service may have taken it without answering.
    bool attempted = false;
    // The service refused it, or it cannot be sent from this device (a secure chat without its
    // key): not retried on its own, and it holds no later message back.
    bool refused = false;
    std::int64_t created = 0;  // Unix seconds
};

inline constexpr std::string_view kClientIdField = "client_id";

[[nodiscard]] std::vector<OutboxEntry> read_outbox(const nlohmann::json& stored);
[[nodiscard]] nlohmann::json write_outbox(const std::vector<OutboxEntry>& entries);

// The local ids to deliver in a round, in order: the entries not refused (of one chat, when
// given). A delivery that fails holds back the later entries of its chat for that round.
[[nodiscard]] std::vector<std::string> delivery_round(const std::vector<OutboxEntry>& entries,
                                                      std::optional<std::string_view> chat_id);

// A record for the conversation: the entry as a message of the user that the service has not
// numbered yet.
[[nodiscard]] nlohmann::json outbox_record(const OutboxEntry& entry, std::string_view username);

}  // namespace corvexa::messages
