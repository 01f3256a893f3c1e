// Chat keys and key maps. A key map (a record's `specific_key`) maps key fingerprints to the chat
// key wrapped under that fingerprint's public key; one entry per public key (device) of the user.
// It arrives as an object or as a text holding one; a text in single-quoted form (wrapped in
// single quotes around braces, or with a single-quoted name before a colon after "{" or ",") is
// read after replacing every single quote by a double quote. Anything else counts as no map.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/task.h"
#include "base/thread_pool.h"
#include "crypto/bytes.h"
#include "crypto/secure_bytes.h"
#include "store/store.h"

namespace corvexa::keys {

// The map as an object; nothing when `specific_key` is not one of the accepted forms.
[[nodiscard]] std::optional<nlohmann::json> parse_key_map(const nlohmann::json& specific_key);

// The entry for `fingerprint`; nothing when there is no map or no such entry (or it is not text).
[[nodiscard]] std::optional<std::string> own_wrapped_key(const nlohmann::json& specific_key,
                                                         std::string_view fingerprint);

// Derives the chat key of a record's `specific_key`: the entry of the stored public key's
// fingerprint, unwrapped (on the pool) with the stored private key. Nothing when any piece is
// missing or the entry does not unwrap.
Task<std::optional<crypto::SecureBytes>> obtain_chat_key(store::Store& store, ThreadPool& pool,
                                                         nlohmann::json specific_key);

// The chat key wrapped for one public JWK (object or text); nothing when it is not a usable
// RSA-OAEP public key.
[[nodiscard]] std::optional<std::string> wrap_chat_key_for(crypto::ByteView chat_key,
                                                           const nlohmann::json& public_jwk);

// A key map for one user: the chat key wrapped for each of their public JWKs, by fingerprint.
// Keys that cannot be used are left out.
[[nodiscard]] nlohmann::json key_map_for(crypto::ByteView chat_key,
                                         const nlohmann::json& public_jwks);

}  // namespace corvexa::keys
