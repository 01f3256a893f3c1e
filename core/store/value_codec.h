// How one stored value looks on the disk: AES-256-GCM (nonce || ciphertext || tag) of the value's
// JSON text, with record + '\0' + key as associated data, so a value altered or moved to
// another row fails to open.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

#include "crypto/aes_gcm.h"
#include "crypto/bytes.h"

namespace corvexa::store {

[[nodiscard]] crypto::Bytes value_associated_data(std::string_view record, std::string_view key);

[[nodiscard]] crypto::Bytes seal_value(crypto::Aes256Key key, std::string_view record,
                                       std::string_view entry_key, const nlohmann::json& value);

// The value did not authenticate: another key, altered bytes, or another row's value.
struct UndecryptableValue {
    std::string reason;
};

// The value authenticated, but its text is not UTF-8 JSON (written by something else).
struct UnparsableValue {
    std::string reason;
};

using OpenedValue = std::variant<nlohmann::json, UndecryptableValue, UnparsableValue>;

// Reasons never quote the value: it may hold tokens.
[[nodiscard]] OpenedValue open_value(crypto::Aes256Key key, std::string_view record,
                                     std::string_view entry_key, crypto::ByteView sealed);

}  // namespace corvexa::store
