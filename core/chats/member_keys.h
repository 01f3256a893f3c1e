// The key maps of a secure chat's members: one chat key wrapped for every public key (device) of
// every member, by the key's fingerprint. Creation, invitations and the key replaced after a
// removal build them the same way.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/cancellation.h"
#include "base/result.h"
#include "base/task.h"
#include "base/thread_pool.h"
#include "crypto/secure_bytes.h"
#include "net/api_context.h"

namespace corvexa::chats {

// A fresh random chat key.
[[nodiscard]] crypto::SecureBytes new_chat_key();

// The public keys the service has for the users: user name -> list of JWKs (objects or texts).
Task<Result<nlohmann::json>> fetch_public_keys(net::ApiContext& api, std::vector<std::string> users,
                                               CancellationScope scope);

// participants_keys: user name -> {fingerprint: the chat key wrapped for that key}, for every
// user (the wrapping on the pool). The error "a participant has no public key" (body: the user
// name) when a user has no usable key: then nothing may be sent.
Task<Result<nlohmann::json>> wrap_for_users(ThreadPool& pool, crypto::SecureBytes chat_key,
                                            nlohmann::json public_keys,
                                            std::vector<std::string> users);

}  // namespace corvexa::chats
