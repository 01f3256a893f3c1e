/*
 * Moves outbox entries between their stored JSON array and OutboxEntry values, picks the local ids
 * of a delivery round and builds an unnumbered conversation record for an entry. Reading what was
 * written gives back the well-formed entries; the round and the record only read the entries they
 * are given.
 */
#include "messages/outbox.h"

namespace corvexa::messages {
namespace {

using nlohmann::json;

// Missing or non-string members read as empty, so the checks below treat them alike.
std::string text(const json& object, std::string_view name) {
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

std::vector<OutboxEntry> read_outbox(const json& stored) {
    std::vector<OutboxEntry> entries;
    if (!stored.is_array()) {
        return entries;
    }
    for (const json& item : stored) {
        // Items without a local id or chat id are skipped rather than failing the whole read.
        if (!item.is_object() || text(item, "local_id").empty() || text(item, "chat_id").empty()) {
            continue;
        }
        // Any stored state other than "failed", a missing one included, comes back as "sending".
        entries.push_back(OutboxEntry{
            .local_id = text(item, "local_id"),
            .chat_id = text(item, "chat_id"),
            .content = item.value("content", json::object()),
            .state = text(item, "state") == "failed" ? "failed" : "sending",
            .attempted = item.value("attempted", false),
            .refused = item.value("refused", false),
            .created = item.value("created", std::int64_t{0}),
        });
    }
    return entries;
}

json write_outbox(const std::vector<OutboxEntry>& entries) {
    json stored = json::array();
    for (const OutboxEntry& entry : entries) {
        stored.push_back({{"local_id", entry.local_id},
                          {"chat_id", entry.chat_id},
                          {"content", entry.content},
                          {"state", entry.state},
                          {"attempted", entry.attempted},
                          {"refused", entry.refused},
                          {"created", entry.created}});
    }
    return stored;
}

std::vector<std::string> delivery_round(const std::vector<OutboxEntry>& entries,
                                        std::optional<std::string_view> chat_id) {
    std::vector<std::string> round;
    for (const OutboxEntry& entry : entries) {
        // With no chat given every chat counts; e.g. a (chat 1), b (chat 2, refused), c (chat 1)
        // give [a, c].
        if (!entry.refused && (!chat_id || entry.chat_id == *chat_id)) {
            round.push_back(entry.local_id);
        }
    }
    return round;
}

json outbox_record(const OutboxEntry& entry, std::string_view username) {
    // Message id 0 marks a message the service has not numbered yet.
    return json{
        {"message_id", 0},     {"chat", entry.chat_id},    {"author", std::string(username)},
        {"author_avatar", ""}, {"content", entry.content}, {"creation_datetime", entry.created}};
}

}  // namespace corvexa::messages
