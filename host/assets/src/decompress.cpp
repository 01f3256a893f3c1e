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

std::optional<std::string> decompress(const Asset& asset) {
    const Decoder decoder{BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)};
    if (!decoder) {
        return std::nullopt;
    }
    // One spare byte: a stream that decodes to more than original_size must not fit.
    std::string output(asset.original_size + 1, '\0');
    std::size_t available_in = asset.compressed.size();
    const std::uint8_t* next_in = asset.compressed.data();
    std::size_t available_out = output.size();
    auto* next_out = reinterpret_cast<std::uint8_t*>(output.data());
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0 || available_out != 1) {
        return std::nullopt;
    }
    output.resize(asset.original_size);
    return output;
}

}  // namespace corvexa::assets
