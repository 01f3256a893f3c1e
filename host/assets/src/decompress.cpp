#include "corvexa/assets/decompress.hpp"

#include <brotli/decode.h>

#include <memory>

namespace corvexa::assets {
namespace {

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const noexcept {
        BrotliDecoderDestroyInstance(state);
    }
};

using Decoder = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

}  // namespace

bool decompress_into(const Asset& asset, std::span<char> output) {
    if (output.size() != asset.original_size) {
        return false;
    }
    const Decoder decoder{BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)};
    if (!decoder) {
        return false;
    }
    std::size_t available_in = asset.compressed.size();
    const std::uint8_t* next_in = asset.compressed.data();
    std::size_t available_out = output.size();
    auto* next_out = reinterpret_cast<std::uint8_t*>(output.data());
    // A stream that decodes to more than the buffer holds ends with "needs more output", one that
    // decodes to less leaves output unused: both fail.
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    return result == BROTLI_DECODER_RESULT_SUCCESS && available_in == 0 && available_out == 0;
}

std::optional<std::string> decompress(const Asset& asset) {
    std::string output(asset.original_size, '\0');
    if (!decompress_into(asset, output)) {
        return std::nullopt;
    }
    return output;
}

}  // namespace corvexa::assets
