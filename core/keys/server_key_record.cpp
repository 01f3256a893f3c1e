/*
 * Reads the first element of the server's key list into a ServerKeyRecord.
 */
#include "keys/server_key_record.h"

#include "keys/stored_key_pair.h"
#include "net/endpoint.h"

namespace corvexa::keys {

std::optional<ServerKeyRecord> parse_server_key_record(const nlohmann::json& answer) {
    const nlohmann::json list = net::response_list(answer);
    if (list.empty() || !list.front().is_object()) {
        return std::nullopt;
    }
    const nlohmann::json& first = list.front();
    ServerKeyRecord record;
    // A missing key_id becomes a JSON null rather than a failure.
    record.key_id = first.value("key_id", nlohmann::json());
    if (const auto updated = first.find("last_updated");
        updated != first.end() && updated->is_number()) {
        // Only a number is taken; any other last_updated leaves it empty.
        record.last_updated = updated->get<std::int64_t>();
    }
    if (const auto data = first.find("data"); data != first.end() && data->is_object()) {
        // Both halves go through jwk_text, so a missing, null or non-JWK value leaves that half
        // empty; when data is not an object, both stay empty.
        record.public_jwk = jwk_text(data->value("public_key", nlohmann::json()));
        record.private_jwk = jwk_text(data->value("private_key", nlohmann::json()));
    }
    return record;
}

}  // namespace corvexa::keys
