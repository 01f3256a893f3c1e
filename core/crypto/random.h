// Random bytes from OpenSSL's cryptographically secure generator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "crypto/bytes.h"

namespace corvexa::crypto {

// Fills `out`; throws CryptoError when the generator cannot deliver.
void fill_random(std::span<std::uint8_t> out);

[[nodiscard]] Bytes random_bytes(std::size_t count);

}  // namespace corvexa::crypto
