/*
 * Chooses how a forwarded message may travel from four flags, checked in a fixed priority order,
 * and builds the payload that carries the forwarded record.
 */
#include "message_actions/forward_rules.h"

namespace corvexa::message_actions {

// Order matters: a target key gives Encrypted even when consent is missing. Example: a secure
// source, a plain target and no consent gives NeedsPlainConsent, and the same with consent gives
// Plain.
ForwardRoute forward_route(bool source_secure, bool target_secure, bool target_key,
                           bool plain_copy_agreed) {
    if (target_key) {
        return ForwardRoute::Encrypted;
    }
    if (target_secure) {
        return ForwardRoute::NoKey;
    }
    if (source_secure && !plain_copy_agreed) {
        return ForwardRoute::NeedsPlainConsent;
    }
    return ForwardRoute::Plain;
}

// The reader-only fields are removed before the chat's name is set, and then the record is wrapped
// under forward.chat.
nlohmann::json forward_content(nlohmann::json record, const std::string& chat_name) {
    record.erase("is_bookmarked");
    record.erase("readed_by");
    record["chat_name"] = chat_name;
    return {{"forward", {{"chat", std::move(record)}}}};
}

}  // namespace corvexa::message_actions
