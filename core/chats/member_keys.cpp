/*
 * Builds a secure chat's per-member key maps from a random AES-256 key and the members' public
 * keys fetched from the service. WrapForUsers then runs on the thread pool and turns that key into
 * one map per user. wrap_for_users turns the first user without a usable key into an error, so a
 * caller gets maps for every user or nothing.
 */
#include "chats/member_keys.h"

#include "base/failure.h"
#include "crypto/aes_gcm.h"
#include "crypto/random.h"
#include "keys/key_endpoints.h"
#include "keys/specific_key.h"
#include "net/endpoint.h"

namespace corvexa::chats {
namespace {

using nlohmann::json;

struct Wrapped {
    json participants_keys = json::object();
    std::optional<std::string> keyless;  // the first user without a usable key
};

// The wrapping half, on the pool: one RSA-OAEP operation per public key.
struct WrapForUsers {
    crypto::SecureBytes chat_key;
    json public_keys;
    std::vector<std::string> users;

    Wrapped operator()() const {
        Wrapped wrapped;
        for (const std::string& name : users) {
            // A missing user, or a public_keys value that is not an object, yields an empty JWK
            // list rather than an exception.
            const json jwks = public_keys.is_object() ? public_keys.value(name, json()) : json();
            json map = keys::key_map_for(chat_key, jwks.is_array() ? jwks : json::array());
            if (!map.is_object() || map.empty()) {
                // Stops at the first such user, so later users are not wrapped; wrap_for_users
                // then drops the maps built so far.
                wrapped.keyless = name;
                return wrapped;
            }
            // A repeated user name is wrapped again and overwrites its earlier map.
            wrapped.participants_keys[name] = std::move(map);
        }
        return wrapped;
    }
};

}  // namespace

crypto::SecureBytes new_chat_key() {
    crypto::SecureBytes key(crypto::kAes256KeySize);
    crypto::fill_random(key);
    return key;
}

Task<Result<json>> fetch_public_keys(net::ApiContext& api, std::vector<std::string> users,
                                     CancellationScope scope) {
    json args{{"users_list", std::move(users)}};
    Result<json> answer =
        co_await net::call(api, keys::kPublicKeysOfUsers, std::move(args), std::move(scope));
    if (!answer.has_value()) {
        co_return failure(answer);
    }
    // A non-object answer becomes an empty object, so every user then finds no JWK list.
    co_return answer.value().is_object() ? std::move(answer).value() : json::object();
}

Task<Result<json>> wrap_for_users(ThreadPool& pool, crypto::SecureBytes chat_key, json public_keys,
                                  std::vector<std::string> users) {
    // Named, not a temporary inside the co_await (g++ 12 destroys such a temporary twice).
    WrapForUsers work{.chat_key = std::move(chat_key),
                      .public_keys = std::move(public_keys),
                      .users = std::move(users)};
    Wrapped wrapped = co_await run_on_pool(pool, std::move(work));
    if (wrapped.keyless) {
        co_return Error{.status = 0,
                        .message = "a participant has no public key",
                        .body = {{"username", *wrapped.keyless}}};
    }
    co_return std::move(wrapped.participants_keys);
}

}  // namespace corvexa::chats
