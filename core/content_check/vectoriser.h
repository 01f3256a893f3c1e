// The content check's input vector: which entries of the vocabulary occur in a text as whole words
// or phrases. The text is lower-cased (Unicode's default case mapping); an entry occurs where its
// lower-case form appears with no word character directly before or after it. Word characters are
// letters, combining marks and digits of any script, the underscore and the typographic apostrophe
// (U+2019), so a Cyrillic or accented entry inside a longer word does not match, just like an
// English one. A plain scan: no regular expression is built from the entries.
//
// tools/content-check/vectorise.mjs makes the network's training inputs by the same rule.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvexa::content_check {

// The entries in the network's input order, each lower-cased, as UTF-16.
struct Vocabulary {
    std::vector<std::u16string> entries;
};

[[nodiscard]] bool is_word_character(char32_t code_point);

// The entries of `texts` (UTF-8) lower-cased, in order.
[[nodiscard]] Vocabulary make_vocabulary(std::span<const std::string> texts);

// One input per entry, 1 when it occurs in `text` (UTF-8), else 0.
[[nodiscard]] std::vector<std::uint8_t> vectorise(std::string_view text,
                                                  const Vocabulary& vocabulary);

}  // namespace corvexa::content_check
