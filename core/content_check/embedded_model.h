// The model files the client ships, embedded in the core at build time from nn/ (written by
// tools/content-check): `/nn/behavior.json` and `/nn/vocabulary.json`.
#pragma once

#include <optional>
#include <string_view>

namespace corvexa::content_check {

inline constexpr std::string_view kBehaviorPath = "/nn/behavior.json";
inline constexpr std::string_view kVocabularyPath = "/nn/vocabulary.json";

// The embedded file at `path`; nothing for any other path.
[[nodiscard]] std::optional<std::string_view> embedded_model_file(std::string_view path);

}  // namespace corvexa::content_check
