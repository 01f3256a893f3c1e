#include "store/value_codec.h"

#include "base/bounded_json.h"

#include <algorithm>

namespace corvexa::store {

crypto::Bytes value_associated_data(std::string_view record, std::string_view key) {
    crypto::Bytes data(record.size() + 1 + key.size());
    auto out = std::copy(record.begin(), record.end(), data.begin());
    *out++ = 0;
    std::copy(key.begin(), key.end(), out);
    return data;
}

crypto::Bytes seal_value(crypto::Aes256Key key, std::string_view record, std::string_view entry_key,
                         const nlohmann::json& value) {
    const std::string text = value.dump();
    return crypto::aes256_gcm_seal(key, crypto::as_bytes(text),
                                   value_associated_data(record, entry_key));
}

OpenedValue open_value(crypto::Aes256Key key, std::string_view record, std::string_view entry_key,
                       crypto::ByteView sealed) {
    const auto text =
        crypto::aes256_gcm_open(key, sealed, value_associated_data(record, entry_key));
    if (!text) {
        return UndecryptableValue{sealed.size() < crypto::kGcmSealOverhead
                                      ? "stored value too short"
                                      : "authentication failed (other key, altered or moved)"};
    }
    // JSON text never holds a raw NUL byte, and the parser would take one for the end of input.
    if (const auto nul = std::find(text->begin(), text->end(), 0); nul != text->end()) {
        return UnparsableValue{"not UTF-8 JSON (NUL at byte " +
                               std::to_string(nul - text->begin()) + ")"};
    }
    // A stored value is read back whole; one nested far past what the core ever writes (values
    // come from the UI and from servers, both read with a depth limit of 256) is refused before
    // the parser or a later walk over it recurses.
    constexpr std::size_t kMaxStoredDepth = 512;
    const std::string_view text_view(reinterpret_cast<const char*>(text->data()), text->size());
    if (nests_deeper_than(text_view, kMaxStoredDepth)) {
        return UnparsableValue{"nested too deep"};
    }
    // The parser rejects ill-formed UTF-8 as well as malformed JSON. Its own messages quote the
    // text near the fault, so only the position is reported.
    try {
        return nlohmann::json::parse(text->begin(), text->end());
    } catch (const nlohmann::json::parse_error& error) {
        return UnparsableValue{"not UTF-8 JSON (at byte " + std::to_string(error.byte) + ")"};
    }
}

}  // namespace corvexa::store
