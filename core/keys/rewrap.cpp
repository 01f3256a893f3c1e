/*
 * Re-wraps a JSON list of chat-key entries from the current key pair to a new public key, all or
 * nothing.
 */
#include "keys/rewrap.h"

#include <string>

#include "crypto/key_wrap.h"

namespace corvexa::keys {
namespace {

// Names the entry by index, for example "symmetric key 2 has no symmetric_key".
Error entry_failure(std::size_t index, std::string_view reason) {
    return Error{.status = 0,
                 .message = "symmetric key " + std::to_string(index) + " " + std::string(reason),
                 .body = nullptr};
}

}  // namespace

Result<nlohmann::json> rewrap_symmetric_keys(const nlohmann::json& keys,
                                             const crypto::RsaPrivateKey& current,
                                             const crypto::RsaPublicKey& next) {
    if (!keys.is_array()) {
        return Error{.status = 0, .message = "symmetric keys are not a list", .body = nullptr};
    }
    nlohmann::json rewrapped = nlohmann::json::array();
    // The first bad entry ends the loop with its failure, so a partly re-wrapped list is never
    // returned.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const nlohmann::json& entry = keys[i];
        // find is only called on an object; any other entry gets end(), which the check below
        // rejects.
        const auto wrapped = entry.is_object() ? entry.find("symmetric_key") : entry.end();
        if (!entry.is_object() || wrapped == entry.end() || !wrapped->is_string()) {
            return entry_failure(i, "has no symmetric_key");
        }
        const auto chat_key =
            crypto::unwrap_chat_key(wrapped->get_ref<const std::string&>(), current);
        if (!chat_key) {
            return entry_failure(i, "does not unwrap with the current private key");
        }
        // A copy of the whole entry, so every field other than symmetric_key is kept.
        nlohmann::json updated = entry;
        updated["symmetric_key"] = crypto::wrap_chat_key(*chat_key, next);
        rewrapped.push_back(std::move(updated));
    }
    return rewrapped;
}

}  // namespace corvexa::keys
