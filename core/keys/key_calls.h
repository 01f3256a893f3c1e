// One function per endpoint of the key service. Each gives the server's answer (or NoResult /
// the Error of the API client) and catches nothing; callers decide what to show.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/cancellation.h"
#include "base/result.h"
#include "base/task.h"
#include "keys/server_key_record.h"
#include "keys/stored_key_pair.h"
#include "net/api_context.h"

namespace corvexa::keys {

// kSaveKeyPair with data {public_key, private_key}; the private key only when given.
Task<Result<Done>> save_key_pair_texts(net::ApiContext& api, std::string public_jwk,
                                       std::optional<std::string> private_jwk,
                                       CancellationScope scope);

// kGetKeyRecord; a value without a record when the user has none.
Task<Result<std::optional<ServerKeyRecord>>> fetch_server_key_record(net::ApiContext& api,
                                                                     CancellationScope scope);

// kPublicKeysOfUsers: {user name: [public JWK texts]}.
Task<Result<nlohmann::json>> fetch_public_keys_of_users(net::ApiContext& api,
                                                        std::vector<std::string> usernames,
                                                        CancellationScope scope);

// kDeletePrivateKey.
Task<Result<Done>> delete_server_private_key(net::ApiContext& api, nlohmann::json key_id,
                                             CancellationScope scope);

// kGetSymmetricKeys: the answer's "keys" list.
Task<Result<nlohmann::json>> fetch_symmetric_keys(net::ApiContext& api, nlohmann::json key_id,
                                                  CancellationScope scope);

// kUpdateSymmetricKeys with the re-wrapped entries and the new halves.
Task<Result<Done>> update_symmetric_keys(net::ApiContext& api, nlohmann::json key_id,
                                         nlohmann::json keys, KeyPairTexts new_pair,
                                         CancellationScope scope);

}  // namespace corvexa::keys
