/*
 * Builds the arguments for each key-service endpoint, sends them through net::call and shapes the
 * answers. Calls whose body is not needed collapse to Done, the record fetch goes through
 * parse_server_key_record, and the symmetric-key fetch is narrowed to its "keys" array. NoResult
 * and client errors pass through unchanged.
 */
#include "keys/key_calls.h"

#include "keys/key_endpoints.h"
#include "net/endpoint.h"

namespace corvexa::keys {
namespace {

using nlohmann::json;

// Keeps the three-way outcome but drops the body: any value, even null, counts as success.
Result<Done> done_or(Result<json> answer) {
    if (answer.has_value()) {
        return Done{};
    }
    if (answer.is_no_result()) {
        return NoResult{};
    }
    return answer.error();
}

// Status 0 with no body; the call itself succeeded, and only the body's shape was wrong.
Error unexpected_answer(std::string_view what) {
    return Error{
        .status = 0, .message = "unexpected answer: " + std::string(what), .body = nullptr};
}

}  // namespace

Task<Result<Done>> save_key_pair_texts(net::ApiContext& api, std::string public_jwk,
                                       std::optional<std::string> private_jwk,
                                       CancellationScope scope) {
    json data = {{"public_key", std::move(public_jwk)}};
    // Without a private key the data holds only public_key, and no private_key member is sent at
    // all.
    if (private_jwk) {
        data["private_key"] = std::move(*private_jwk);
    }
    json args = {{"data", std::move(data)}};
    Result<json> answer = co_await net::call(api, kSaveKeyPair, std::move(args), std::move(scope));
    co_return done_or(std::move(answer));
}

Task<Result<std::optional<ServerKeyRecord>>> fetch_server_key_record(net::ApiContext& api,
                                                                     CancellationScope scope) {
    // The arguments sent are an empty object, not null.
    json no_args = json::object();
    Result<json> answer =
        co_await net::call(api, kGetKeyRecord, std::move(no_args), std::move(scope));
    if (answer.is_no_result()) {
        co_return NoResult{};
    }
    if (answer.is_error()) {
        co_return answer.error();
    }
    // parse_server_key_record decides between a record and none.
    co_return parse_server_key_record(answer.value());
}

Task<Result<json>> fetch_public_keys_of_users(net::ApiContext& api,
                                              std::vector<std::string> usernames,
                                              CancellationScope scope) {
    json args = {{"users_list", std::move(usernames)}};
    co_return co_await net::call(api, kPublicKeysOfUsers, std::move(args), std::move(scope));
}

Task<Result<Done>> delete_server_private_key(net::ApiContext& api, json key_id,
                                             CancellationScope scope) {
    json args = {{"key_id", std::move(key_id)}};
    Result<json> answer =
        co_await net::call(api, kDeletePrivateKey, std::move(args), std::move(scope));
    co_return done_or(std::move(answer));
}

Task<Result<json>> fetch_symmetric_keys(net::ApiContext& api, json key_id,
                                        CancellationScope scope) {
    json args = {{"key_id", std::move(key_id)}};
    Result<json> answer =
        co_await net::call(api, kGetSymmetricKeys, std::move(args), std::move(scope));
    // NoResult and errors are returned as they came.
    if (!answer.has_value()) {
        co_return answer;
    }
    const json& body = answer.value();
    // A body that is not an object with an array under "keys" is an error even though the call
    // succeeded. An empty array passes.
    if (!body.is_object() || !body.contains("keys") || !body["keys"].is_array()) {
        co_return unexpected_answer("no keys list");
    }
    co_return body["keys"];
}

Task<Result<Done>> update_symmetric_keys(net::ApiContext& api, json key_id, json keys,
                                         KeyPairTexts new_pair, CancellationScope scope) {
    // The new halves travel with the re-wrapped keys in one request.
    json args = {{"key_id", std::move(key_id)},
                 {"keys", std::move(keys)},
                 {"new_public_key", std::move(new_pair.public_jwk)},
                 {"new_private_key", std::move(new_pair.private_jwk)}};
    Result<json> answer =
        co_await net::call(api, kUpdateSymmetricKeys, std::move(args), std::move(scope));
    co_return done_or(std::move(answer));
}

}  // namespace corvexa::keys
