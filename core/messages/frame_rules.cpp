/*
 * Classifies one text frame for the open chat in a fixed order: control frames, unparsable or
 * non-object text, other chats' records, encrypted contents, actions, then messages. Each step
 * that fails stops with its effect, so a later check never sees a record an earlier one set aside.
 */
#include "messages/frame_rules.h"

#include "base/bounded_json.h"
#include "base/log.h"
#include "chats/chat_record.h"
#include "messages/message_view.h"
#include "messages/secure_content.h"
#include "net/channel_catalogue.h"

namespace corvexa::messages {
namespace {

using nlohmann::json;

// Any of the four parts counts when present and not null, even an empty text.
bool is_message_content(const json& content) {
    for (const char* name : {"text", "media", "quote", "forward"}) {
        if (content.contains(name) && !content.at(name).is_null()) {
            return true;
        }
    }
    return false;
}

}  // namespace

FrameOutcome read_frame(std::string_view text, std::string_view chat_id,
                        std::optional<crypto::ByteView> key) {
    if (net::is_control_frame(text)) {
        return {};
    }
    auto parsed = parse_untrusted_json(text);
    if (!parsed || !parsed->is_object()) {
        return {.effect = FrameEffect::Drop, .record = nullptr};
    }
    json record = std::move(*parsed);
    // The chat id is compared as text, so a record of another chat is ignored before its content
    // is looked at.
    if (chats::id_text(record.value("chat", json())) != chat_id) {
        return {};
    }
    json content = record.value("content", json());
    if (is_encrypted(content)) {
        auto decrypted = key ? decrypt_content(content, *key) : std::nullopt;
        if (!decrypted) {
            // An error is logged only when there is no key; a key that fails to decrypt yields
            // Undecryptable without a log line.
            if (!key) {
                log_error("Error decrypting value");
            }
            return {.effect = FrameEffect::Undecryptable, .record = std::move(record)};
        }
        content = std::move(*decrypted);
        record["content"] = content;
    }
    if (!content.is_object()) {
        return {};
    }
    const auto action = content.find("action");
    if (action != content.end() && action->is_string() && !action->empty()) {
        if (*action == "deleted chat") {
            return {.effect = FrameEffect::ChatDeleted, .record = nullptr};
        }
        return {.effect = FrameEffect::ChatChanged, .record = std::move(record)};
    }
    // A deleted message arrives with an empty content: it replaces the listed one all the same.
    const bool deleted = record.value("is_deleted", json()) == true;
    // A message needs a message id; without one even a deleted record is ignored.
    if ((!is_message_content(content) && !deleted) || !message_id_of(record)) {
        return {};
    }
    return {.effect = FrameEffect::Message, .record = std::move(record)};
}

}  // namespace corvexa::messages
