/*
 * Makes, stores and uploads the user's RSA key pair. create_key_pair generates a pair on the pool
 * and exports both halves as JWK texts; create_store_and_save_key_pair stores them and then
 * save_key_pair reads them back from the store and sends them with save_key_pair_texts.
 * ensure_key_pair runs that chain only when no public key is stored, and adopt_server_key_record
 * stores whichever halves a server record carries.
 */
#include "keys/key_pair.h"

#include "crypto/jwk.h"
#include "keys/key_calls.h"

namespace corvexa::keys {

// The public half is derived from the private key, so both texts always describe the same pair.
KeyPairTexts key_pair_texts(const crypto::RsaPrivateKey& key) {
    return KeyPairTexts{.public_jwk = crypto::export_public_jwk(crypto::public_half(key)).dump(),
                        .private_jwk = crypto::export_private_jwk(key).dump()};
}

Task<KeyPairTexts> create_key_pair(ThreadPool& pool) {
    // Exporting reads the big numbers: done on the pool as well.
    return run_on_pool(pool, [] { return key_pair_texts(crypto::generate_rsa_key()); });
}

// Reads the halves back from the store instead of taking a pair, so what is sent is what is
// stored; a missing private half goes on as an empty optional.
Task<Result<Done>> save_key_pair(net::ApiContext& api, CancellationScope scope) {
    auto public_jwk = co_await load_public_key_text(api.store);
    if (!public_jwk) {
        co_return NoResult{};
    }
    auto private_jwk = co_await load_private_key_text(api.store);
    co_return co_await save_key_pair_texts(api, std::move(*public_jwk), std::move(private_jwk),
                                           std::move(scope));
}

Task<Result<Done>> create_store_and_save_key_pair(KeyServices& services, CancellationScope scope) {
    KeyPairTexts pair = co_await create_key_pair(services.pool);
    // Checked after the pool work: a cancelled request drops the new pair and stores nothing.
    if (scope.cancelled()) {
        co_return NoResult{};
    }
    // Stored before saving: when the save fails, the pair stays stored, and a later
    // ensure_key_pair then finds the public key and makes no new pair.
    co_await store_key_pair(services.api.store, std::move(pair));
    co_return co_await save_key_pair(services.api, std::move(scope));
}

Task<Result<Done>> ensure_key_pair(KeyServices& services, CancellationScope scope) {
    // g++ 12 miscompiles a co_await in an if condition.
    const auto stored = co_await load_public_key_text(services.api.store);
    if (stored) {
        co_return Done{};
    }
    co_return co_await create_store_and_save_key_pair(services, std::move(scope));
}

// A half the record lacks leaves the stored half as it was; nothing checks that the two halves
// match.
Task<> adopt_server_key_record(store::Store& store, ServerKeyRecord record) {
    if (record.public_jwk) {
        co_await store_public_key_text(store, std::move(*record.public_jwk));
    }
    if (record.private_jwk) {
        co_await store_private_key_text(store, std::move(*record.private_jwk));
    }
}

}  // namespace corvexa::keys
