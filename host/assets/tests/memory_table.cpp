/*
 * Builds an in-memory Table laid out like a generated one. Each file's content is
 * Brotli-compressed, or replaced by the given stream. The paths are given a perfect hash, and the
 * assets are stored in slot order so that find() can locate them. The MemoryTable keeps the paths,
 * streams, displacements and assets that the Table and its Assets refer to.
 */
#include "memory_table.hpp"

#include <brotli/encode.h>

#include <stdexcept>
#include <string_view>

#include "corvexa/asset_table/perfect_hash.hpp"
#include "corvexa/assets/content_type.hpp"

namespace corvexa::assets::test {

std::string brotli_stream(const std::string& content) {
    std::string stream(BrotliEncoderMaxCompressedSize(content.size()) + 64, '\0');
    // size is in and out: the buffer's capacity going in, the length of the written stream coming
    // back.
    std::size_t size = stream.size();
    if (BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC,
                              content.size(), reinterpret_cast<const std::uint8_t*>(content.data()),
                              &size,
                              reinterpret_cast<std::uint8_t*>(stream.data())) != BROTLI_TRUE) {
        throw std::runtime_error("Brotli encoder failed");
    }
    stream.resize(size);
    return stream;
}

MemoryTable::MemoryTable(std::vector<MemoryFile> files) : files_(std::move(files)) {
    std::vector<std::string_view> keys;
    for (const MemoryFile& file : files_) {
        keys.emplace_back(file.path);
        // streams_ is filled completely before any pointer into it is taken below, since push_back
        // may reallocate and move the strings.
        streams_.push_back(file.stream ? *file.stream : brotli_stream(file.content));
    }
    const auto hash = asset_table::build_perfect_hash(keys);
    // build_perfect_hash returns nothing when two keys are equal, as perfect_hash_test checks.
    if (!hash) {
        throw std::invalid_argument("paths of a memory table must be distinct");
    }
    displacements_ = hash->displacements;
    // key_of_slot[slot] is the index of the file that hashes to that slot, so assets_[slot] ends
    // up in its own slot.
    for (const std::size_t key : hash->key_of_slot) {
        const std::string& stream = streams_[key];
        assets_.push_back(Asset{
            .path = files_[key].path,
            .compressed = {reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size()},
            .original_size = files_[key].content.size(),
            .content_type = content_type_for(files_[key].path)});
    }
    table_ = Table{.seed = hash->seed, .displacements = displacements_, .assets = assets_};
}

}  // namespace corvexa::assets::test
