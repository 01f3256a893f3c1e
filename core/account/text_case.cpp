/*
 * Converts UTF-8 text to ICU UTF-16 strings, applies root-locale case mapping, trimming or
 * white-space replacement one code point at a time, and converts the result back to UTF-8. trimmed
 * and replace_white_space share the one white-space rule below.
 */
#include "account/text_case.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace corvexa::account {
namespace {

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// White space as a web view's \s and trim() see it: Unicode White_Space and the byte-order mark.
bool is_white_space(UChar32 c) {
    constexpr UChar32 kByteOrderMark = 0xFEFF;
    return u_isUWhiteSpace(c) != 0 || c == kByteOrderMark;
}

}  // namespace

std::string lower_case(std::string_view text) {
    // The root locale applies no language-specific case rules, so "I" always lowers to a plain
    // "i".
    return utf8(unicode(text).toLower(icu::Locale::getRoot()));
}

std::string upper_case(std::string_view text) {
    return utf8(unicode(text).toUpper(icu::Locale::getRoot()));
}

std::string trimmed(std::string_view text) {
    const icu::UnicodeString value = unicode(text);
    int32_t start = 0;
    int32_t end = value.length();
    // Stepping by code point never splits a surrogate pair. Text made only of white space leaves
    // start equal to end and yields an empty string.
    while (start < end && is_white_space(value.char32At(start))) {
        start = value.moveIndex32(start, 1);
    }
    while (end > start) {
        // Each step goes back exactly one code point from end.
        const int32_t previous = value.moveIndex32(end, -1);
        if (!is_white_space(value.char32At(previous))) {
            break;
        }
        end = previous;
    }
    return utf8(value.tempSubStringBetween(start, end));
}

std::string replace_white_space(std::string_view text, char replacement) {
    const icu::UnicodeString value = unicode(text);
    icu::UnicodeString out;
    for (int32_t i = 0; i < value.length(); i = value.moveIndex32(i, 1)) {
        const UChar32 c = value.char32At(i);
        out.append(is_white_space(c) ? static_cast<UChar32>(replacement) : c);
    }
    return utf8(out);
}

std::size_t utf16_length(std::string_view text) {
    // Counts UTF-16 units: "é" counts as 1, while a character outside the Basic Multilingual Plane
    // counts as 2.
    return static_cast<std::size_t>(unicode(text).length());
}

}  // namespace corvexa::account
