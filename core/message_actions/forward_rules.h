// Forwarding: how a message may reach its target chat, and the content that carries it. Secure
// content never leaves encryption unless the person agreed to an unencrypted copy.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace corvexa::message_actions {

enum class ForwardRoute {
    Encrypted,          // encrypted for the target with its key
    Plain,              // a plain chat receiving plain content
    NeedsPlainConsent,  // a secure chat's message would arrive unencrypted: refused until agreed
    NoKey,              // a secure target whose key this device cannot derive: refused
};

[[nodiscard]] ForwardRoute forward_route(bool source_secure, bool target_secure, bool target_key,
                                         bool plain_copy_agreed);

// {"forward": {"chat": record}}: the (decrypted) record with `chat_name` set to its chat's name
// and without what only its reader sees (bookmark, readers).
[[nodiscard]] nlohmann::json forward_content(nlohmann::json record, const std::string& chat_name);

}  // namespace corvexa::message_actions
