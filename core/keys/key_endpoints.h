// The endpoints of the key service (all through generalAPI).
#pragma once

#include <array>

#include "net/endpoint_row.h"

namespace corvexa::keys {

using net::ClientKind;
using net::Endpoint;
using net::HttpMethod;

// data: {public_key, private_key} (JWK texts; private_key only when there is one).
inline constexpr Endpoint kSaveKeyPair{
    HttpMethod::Post, "/key/v1/save/", ClientKind::General, {"data"}};
// [{key_id, last_updated, data: {public_key, private_key?}}], empty when the user has no record.
inline constexpr Endpoint kGetKeyRecord{HttpMethod::Get, "/key/v1/get/", ClientKind::General};
// users_list: user names -> {user name: [public JWK texts]}.
inline constexpr Endpoint kPublicKeysOfUsers{
    HttpMethod::Post, "/key/v1/public/list/users/", ClientKind::General, {"users_list"}};
inline constexpr Endpoint kDeletePrivateKey{HttpMethod::Get, "/key/v1/delete-private-key/{key_id}/",
                                            ClientKind::General};
// -> {keys: [{symmetric_key, ...}]}: the chat keys wrapped under the record's public key.
inline constexpr Endpoint kGetSymmetricKeys{HttpMethod::Get, "/key/v1/get-symmetric-keys/{key_id}/",
                                            ClientKind::General};
inline constexpr Endpoint kUpdateSymmetricKeys{HttpMethod::Patch,
                                               "/key/v1/update-symmetric-keys/{key_id}/",
                                               ClientKind::General,
                                               {"keys", "new_public_key", "new_private_key"}};

// Every row above, for the check that the devserver routes each one.
inline constexpr std::array kEndpoints{
    kSaveKeyPair,      kGetKeyRecord,     kPublicKeysOfUsers,
    kDeletePrivateKey, kGetSymmetricKeys, kUpdateSymmetricKeys,
};

}  // namespace corvexa::keys
