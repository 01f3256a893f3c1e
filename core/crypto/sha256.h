// SHA-256 digests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "crypto/bytes.h"

namespace corvexa::crypto {

// 32 bytes is the fixed length of a SHA-256 digest; Sha256Digest holds exactly that many.
inline constexpr std::size_t kSha256Size = 32;
using Sha256Digest = std::array<std::uint8_t, kSha256Size>;

[[nodiscard]] Sha256Digest sha256(ByteView data);

}  // namespace corvexa::crypto
