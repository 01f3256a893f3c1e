// The server's key record (GET /key/v1/get/): a list whose first element has "key_id",
// "last_updated" (Unix seconds) and "data" with "public_key" and, when a backup is kept on the
// server, "private_key" (JWK texts).
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace corvexa::keys {

struct ServerKeyRecord {
    nlohmann::json key_id;  // as the server gives it (a number or a text)
    std::optional<std::int64_t> last_updated;
    std::optional<std::string> public_jwk;
    std::optional<std::string> private_jwk;
};

// Nothing when the answer holds no record (an empty list: the user has no keys on the server).
[[nodiscard]] std::optional<ServerKeyRecord> parse_server_key_record(const nlohmann::json& answer);

}  // namespace corvexa::keys
