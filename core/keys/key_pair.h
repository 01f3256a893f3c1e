// The user's key pair: making one, saving it to the server, and the two start-of-session rules
// (sign-in and registration call these):
//  - Ensure key pair: when no public key is stored, make a pair, store both halves and save them.
//  - Adopt the server's record: store its public key and, when present, its private key.
#pragma once

#include "base/cancellation.h"
#include "base/result.h"
#include "base/task.h"
#include "keys/key_services.h"
#include "keys/server_key_record.h"
#include "keys/stored_key_pair.h"

namespace corvexa::keys {

[[nodiscard]] KeyPairTexts key_pair_texts(const crypto::RsaPrivateKey& key);

// A new 4096-bit pair made on the pool, as JWK texts; nothing is stored.
Task<KeyPairTexts> create_key_pair(ThreadPool& pool);

// kSaveKeyPair with the stored halves (the private one when stored). NoResult when no
// public key is stored or the call gave nothing; an Error propagates.
Task<Result<Done>> save_key_pair(net::ApiContext& api, CancellationScope scope);

// Makes a pair, stores both halves (replacing what was stored) and saves them.
Task<Result<Done>> create_store_and_save_key_pair(KeyServices& services, CancellationScope scope);

// Does nothing when a public key is stored; otherwise create_store_and_save_key_pair.
Task<Result<Done>> ensure_key_pair(KeyServices& services, CancellationScope scope);

Task<> adopt_server_key_record(store::Store& store, ServerKeyRecord record);

}  // namespace corvexa::keys
