// The content check's model: the vocabulary (`/nn/vocabulary.json`, a JSON array of the entries in
// the network's input order) and the network (`/nn/behavior.json`), and the verdict on a text.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "content_check/network.h"
#include "content_check/vectoriser.h"

namespace corvexa::content_check {

struct Model {
    Vocabulary vocabulary;
    Network network;
};

// The most entries a vocabulary may have, and the longest entry in bytes.
inline constexpr std::size_t kMaxVocabularyEntries = 4096;
inline constexpr std::size_t kMaxEntryBytes = 256;

// The model of the two files' texts; otherwise why not.
[[nodiscard]] std::variant<Model, std::string> read_model(std::string_view behavior,
                                                          std::string_view vocabulary);

[[nodiscard]] Verdict check_text(const Model& model, std::string_view text);

}  // namespace corvexa::content_check
