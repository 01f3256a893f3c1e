#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvexa::asset_table {

// The 16 lower-case hex digits of a 64-bit value.
inline std::string hex_digits(std::uint64_t value) {
    constexpr std::string_view digits = "0123456789abcdef";
    constexpr std::size_t digit_count = 16;
    std::string text(digit_count, '0');
    for (std::size_t i = digit_count; i-- > 0;) {
        text[i] = digits[value & 0xfU];
        value >>= 4U;
    }
    return text;
}

}  // namespace corvexa::asset_table
