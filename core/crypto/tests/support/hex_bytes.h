// Known-answer vectors are written in hex; a malformed one fails the test that reads it.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "crypto/hex.h"

namespace corvexa::testing {

inline crypto::Bytes hex_bytes(std::string_view text) {
    auto bytes = crypto::from_hex(text);
    EXPECT_TRUE(bytes.has_value()) << text;
    return bytes.value_or(crypto::Bytes{});
}

}  // namespace corvexa::testing
