/*
 * Converts bytes to Base64 text and back, in the standard alphabet and the URL-safe one. Encoding
 * takes the input three bytes at a time and maps each 6-bit slice through the alphabet string.
 * Decoding maps each character through a 256-entry table built from the same alphabet at compile
 * time, then packs the 6-bit values back into bytes. One template decoder serves both alphabets:
 * its padding mode decides whether white space is skipped and '=' required, and its buffer type
 * lets secret results land in SecureBytes.
 */
#include "crypto/base64.h"

#include <array>
#include <cstdint>

namespace corvexa::crypto {
namespace {

constexpr std::string_view kStandardAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrlAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

constexpr std::int8_t kNotInAlphabet = -1;

// Each byte value maps to its index in the alphabet (0 to 63) or to kNotInAlphabet. '=' is in
// neither alphabet, so the decoder must handle it before any lookup.
constexpr std::array<std::int8_t, 256> decoding_table(std::string_view alphabet) {
    std::array<std::int8_t, 256> table{};
    table.fill(kNotInAlphabet);
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    }
    return table;
}

constexpr auto kStandardTable = decoding_table(kStandardAlphabet);
constexpr auto kUrlTable = decoding_table(kUrlAlphabet);

constexpr bool is_space(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

std::string encode(ByteView bytes, std::string_view alphabet, bool pad) {
    std::string text;
    // Reserves room for the padded length: 5 bytes reserve (7 / 3) · 4 = 8 characters.
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Each full 3-byte group becomes four 6-bit indices, high bits first: "Man" (0x4D 0x61 0x6E)
    // gives 19, 22, 5, 46, which is "TWFu".
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group =
            (std::uint32_t{bytes[i]} << 16U) | (std::uint32_t{bytes[i + 1]} << 8U) | bytes[i + 2];
        text.push_back(alphabet[(group >> 18U) & 0x3FU]);
        text.push_back(alphabet[(group >> 12U) & 0x3FU]);
        text.push_back(alphabet[(group >> 6U) & 0x3FU]);
        text.push_back(alphabet[group & 0x3FU]);
    }
    // One leftover byte yields two characters and "==", and two leftover bytes yield three and
    // "=". For example "M" gives 19, 16, so "TQ==" padded and "TQ" without.
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t group = std::uint32_t{bytes[i]} << 16U;
        if (rest == 2) {
            group |= std::uint32_t{bytes[i + 1]} << 8U;
        }
        text.push_back(alphabet[(group >> 18U) & 0x3FU]);
        text.push_back(alphabet[(group >> 12U) & 0x3FU]);
        if (rest == 2) {
            text.push_back(alphabet[(group >> 6U) & 0x3FU]);
        }
        if (pad) {
            text.append(rest == 1 ? "==" : "=");
        }
    }
    return text;
}

enum class Padding { Required, Optional };

// Decodes into `out` (any byte vector); false when the text is not valid in this alphabet.
template <class Buffer>
bool decode_into(std::string_view text, const std::array<std::int8_t, 256>& table, Padding padding,
                 Buffer& out) {
    out.reserve(text.size() / 4 * 3 + 3);
    std::uint32_t group = 0;
    std::size_t symbols = 0;    // alphabet characters so far
    std::size_t pad_count = 0;  // '=' characters so far (only at the end)
    for (const char c : text) {
        // Only the padded standard form skips white space; in the URL form a space reaches the
        // table lookup and fails.
        if (padding == Padding::Required && is_space(c)) {
            continue;
        }
        // A '=' is counted wherever it stands; any alphabet character after it fails below, so
        // "TQ=A" is refused.
        if (c == '=') {
            ++pad_count;
            continue;
        }
        const std::int8_t value = table[static_cast<unsigned char>(c)];
        if (value == kNotInAlphabet || pad_count > 0) {
            return false;
        }
        group = (group << 6U) | static_cast<std::uint32_t>(value);
        // Every fourth symbol completes 24 bits, which go out as three bytes before the group
        // restarts.
        if (++symbols % 4 == 0) {
            out.push_back(static_cast<std::uint8_t>(group >> 16U));
            out.push_back(static_cast<std::uint8_t>(group >> 8U));
            out.push_back(static_cast<std::uint8_t>(group));
            group = 0;
        }
    }
    const std::size_t tail = symbols % 4;
    // One leftover symbol carries only 6 bits, too few for a byte, and more than two '=' can never
    // be right.
    if (tail == 1 || pad_count > 2) {
        return false;
    }
    // In the padded form, symbols plus '=' must fill whole quartets. In the unpadded form '=' may
    // be absent, but if present it must complete the quartet: "TQ" and "TQ==" pass, "TQ=" fails.
    if (padding == Padding::Required ? (symbols + pad_count) % 4 != 0 || (tail == 0 && pad_count)
                                     : pad_count != 0 && (symbols + pad_count) % 4 != 0) {
        return false;
    }
    // Two leftover symbols hold 12 bits (one byte) and three hold 18 bits (two bytes). "TQ" gives
    // (19 << 6) | 16 = 0x4D0, shifted right by 4 to 0x4D; the low bits beyond whole bytes are
    // dropped.
    if (tail == 2) {
        out.push_back(static_cast<std::uint8_t>(group >> 4U));
    } else if (tail == 3) {
        out.push_back(static_cast<std::uint8_t>(group >> 10U));
        out.push_back(static_cast<std::uint8_t>(group >> 2U));
    }
    return true;
}

// On failure the partly filled buffer is discarded and the optional stays empty.
template <class Buffer>
std::optional<Buffer> decode(std::string_view text, const std::array<std::int8_t, 256>& table,
                             Padding padding) {
    Buffer out;
    if (!decode_into(text, table, padding, out)) {
        return std::nullopt;
    }
    return out;
}

}  // namespace

std::string base64_encode(ByteView bytes) {
    return encode(bytes, kStandardAlphabet, true);
}

std::optional<Bytes> base64_decode(std::string_view text) {
    return decode<Bytes>(text, kStandardTable, Padding::Required);
}

// The output has no '=', and base64url_decode accepts it as it is.
std::string base64url_encode(ByteView bytes) {
    return encode(bytes, kUrlAlphabet, false);
}

std::optional<Bytes> base64url_decode(std::string_view text) {
    return decode<Bytes>(text, kUrlTable, Padding::Optional);
}

std::optional<SecureBytes> base64url_decode_secret(std::string_view text) {
    return decode<SecureBytes>(text, kUrlTable, Padding::Optional);
}

}  // namespace corvexa::crypto
