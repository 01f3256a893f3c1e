/*
 * Gives the two model files as views over bytes that were linked into the binary. Each file is
 * bounded by a start symbol and an end symbol. No bytes are copied, and the views stay valid for
 * the program's lifetime. Any other path gets nothing.
 */
#include "content_check/embedded_model.h"

// Defined by embedded_model.S (the files' bytes, each followed by its end symbol).
extern "C" {
extern const char corvexa_nn_behavior_json[];
extern const char corvexa_nn_behavior_json_end[];
extern const char corvexa_nn_vocabulary_json[];
extern const char corvexa_nn_vocabulary_json_end[];
}

namespace corvexa::content_check {
namespace {

// The length is the distance from a file's start symbol to its end symbol. This relies on each end
// symbol following its own start.
std::string_view between(const char* begin, const char* end) {
    return {begin, static_cast<std::size_t>(end - begin)};
}

}  // namespace

std::optional<std::string_view> embedded_model_file(std::string_view path) {
    if (path == kBehaviorPath) {
        return between(corvexa_nn_behavior_json, corvexa_nn_behavior_json_end);
    }
    if (path == kVocabularyPath) {
        return between(corvexa_nn_vocabulary_json, corvexa_nn_vocabulary_json_end);
    }
    return std::nullopt;
}

}  // namespace corvexa::content_check
