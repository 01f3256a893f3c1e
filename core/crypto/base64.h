// Base64 text of bytes, and back: the standard alphabet with padding (RFC 4648 section 4), as the
// service's formats use it, and the URL-safe alphabet without padding (section 5), as JSON Web
// Keys use it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "crypto/bytes.h"
#include "crypto/secure_bytes.h"

namespace corvexa::crypto {

[[nodiscard]] std::string base64_encode(ByteView bytes);

// Skips ASCII white space (line breaks of wrapped text); otherwise strict: only the standard
// alphabet, and '=' padding to a multiple of four characters. Nothing for anything else.
[[nodiscard]] std::optional<Bytes> base64_decode(std::string_view text);

[[nodiscard]] std::string base64url_encode(ByteView bytes);

// The URL-safe alphabet; padding is accepted but not needed. Nothing for anything else.
[[nodiscard]] std::optional<Bytes> base64url_decode(std::string_view text);
// The same into a buffer that is wiped when released, for private key members.
[[nodiscard]] std::optional<SecureBytes> base64url_decode_secret(std::string_view text);

}  // namespace corvexa::crypto
