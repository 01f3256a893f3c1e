/*
 * Turns a text into one 0/1 input per vocabulary entry, in entry order, which is the network's
 * input order. The text and every entry are lowered with the root locale into UTF-16. An entry
 * counts as present when it occurs with no word character directly before or after it. Word
 * characters are letters, combining marks, numbers, the underscore and U+2019. As a result, a
 * match inside a longer word never counts. Entries are lowered once in `make_vocabulary`; each
 * text is lowered on every `vectorise`.
 */
#include "content_check/vectoriser.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

namespace corvexa::content_check {
namespace {

// ICU replaces ill-formed UTF-8 with U+FFFD, which is not a word character. Broken bytes therefore
// separate words instead of joining them, so "idi\xffot" does not contain "idiot".
std::u16string lower_case(std::string_view utf8) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
    // The root locale keeps the lowering the same whatever the user's locale is.
    text.toLower(icu::Locale::getRoot());
    return {text.getBuffer(), static_cast<std::size_t>(text.length())};
}

// The code point that ends just before `index`, or none at the start.
bool word_character_before(std::u16string_view text, std::size_t index) {
    if (index == 0) {
        return false;
    }
    char32_t unit = text[index - 1];
    // A surrogate pair is joined into one code point so that supplementary-plane letters count. A
    // lone surrogate is judged as it stands.
    if (U16_IS_TRAIL(unit) && index >= 2 && U16_IS_LEAD(text[index - 2])) {
        unit = U16_GET_SUPPLEMENTARY(text[index - 2], unit);
    }
    return is_word_character(unit);
}

// The code point that starts at `index`, or none at the end.
bool word_character_at(std::u16string_view text, std::size_t index) {
    if (index >= text.size()) {
        return false;
    }
    char32_t unit = text[index];
    if (U16_IS_LEAD(unit) && index + 1 < text.size() && U16_IS_TRAIL(text[index + 1])) {
        unit = U16_GET_SUPPLEMENTARY(unit, text[index + 1]);
    }
    return is_word_character(unit);
}

bool occurs_as_words(std::u16string_view text, std::u16string_view entry) {
    if (entry.empty()) {
        return false;
    }
    // The search advances by one unit, so a later occurrence is still tried when an earlier one
    // fails its boundary check. For example, "idiot" in "idiots idiot" fails at 0 because 's'
    // follows, then matches at 7.
    for (auto at = text.find(entry); at != std::u16string_view::npos;
         at = text.find(entry, at + 1)) {
        if (!word_character_before(text, at) && !word_character_at(text, at + entry.size())) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool is_word_character(char32_t code_point) {
    constexpr char32_t kTypographicApostrophe = U'\u2019';
    if (code_point == U'_' || code_point == kTypographicApostrophe) {
        return true;
    }
    const auto category = U_GET_GC_MASK(static_cast<UChar32>(code_point));
    // Letters (L*), marks (M*) and numbers (N*) of every script join a word; punctuation, symbols
    // and spaces separate.
    return (category & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

Vocabulary make_vocabulary(std::span<const std::string> texts) {
    Vocabulary vocabulary;
    vocabulary.entries.reserve(texts.size());
    for (const std::string& text : texts) {
        vocabulary.entries.push_back(lower_case(text));
    }
    return vocabulary;
}

std::vector<std::uint8_t> vectorise(std::string_view text, const Vocabulary& vocabulary) {
    const std::u16string lowered = lower_case(text);
    std::vector<std::uint8_t> inputs;
    inputs.reserve(vocabulary.entries.size());
    for (const std::u16string& entry : vocabulary.entries) {
        inputs.push_back(occurs_as_words(lowered, entry) ? 1 : 0);
    }
    return inputs;
}

}  // namespace corvexa::content_check
