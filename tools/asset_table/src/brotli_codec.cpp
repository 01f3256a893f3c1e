/*
 * Wraps one-shot Brotli encoding with the table's fixed quality and window, and checks that a
 * stream decodes to exactly a given text. The check runs one streaming decode into a buffer one
 * byte longer than the expected output, so a stream that is short, long, truncated or followed by
 * extra bytes is rejected.
 */
#include "brotli_codec.hpp"

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace corvexa::asset_table {
namespace {

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const noexcept {
        BrotliDecoderDestroyInstance(state);
    }
};

const std::uint8_t* bytes_of(std::string_view text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

}  // namespace

std::string brotli_compress(std::string_view original) {
    constexpr std::size_t smallest_buffer = 64;
    std::string compressed(
        std::max(BrotliEncoderMaxCompressedSize(original.size()), smallest_buffer), '\0');
    // In and out size: it holds the buffer capacity going in and the stream length on success,
    // which the resize below trims to.
    std::size_t compressed_size = compressed.size();
    const BROTLI_BOOL done = BrotliEncoderCompress(
        brotli_quality, brotli_window_bits, BROTLI_MODE_GENERIC, original.size(),
        bytes_of(original), &compressed_size, reinterpret_cast<std::uint8_t*>(compressed.data()));
    if (done != BROTLI_TRUE) {
        throw std::runtime_error("Brotli encoder failed");
    }
    compressed.resize(compressed_size);
    return compressed;
}

bool brotli_decodes_to(std::string_view compressed, std::string_view original) {
    // The deleter frees the decoder state on every return path, including the early false returns.
    const std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder{
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)};
    if (!decoder) {
        return false;
    }
    // The spare byte reveals overlong output: decoding 5 expected bytes into 6 leaves
    // available_out at 1, while a longer stream fills the buffer and does not end in success.
    std::string output(original.size() + 1, '\0');
    std::size_t available_in = compressed.size();
    const std::uint8_t* next_in = bytes_of(compressed);
    std::size_t available_out = output.size();
    auto* next_out = reinterpret_cast<std::uint8_t*>(output.data());
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    return result == BROTLI_DECODER_RESULT_SUCCESS && available_in == 0 && available_out == 1 &&
           std::string_view(output).substr(0, original.size()) == original;
}

}  // namespace corvexa::asset_table
