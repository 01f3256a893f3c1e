/*
 * Converts between UTF-8 and ICU strings and expands the p/P shorthand of formatted() into
 * concrete ICU patterns. expand_localized_formats walks the pattern once. It copies quoted text
 * and other characters as they are and replaces each p or P run with the pattern of the matching
 * ICU style for the locale.
 */
#include "dates/icu_text.h"

#include <unicode/datefmt.h>
#include <unicode/smpdtfmt.h>

#include <cstddef>
#include <memory>

namespace corvexa::dates::detail {
namespace {

constexpr char16_t kNarrowNoBreakSpace = u'\u202F';

// Run length picks the style: p short, pp medium, ppp long, and four or more full.
icu::DateFormat::EStyle style_of_length(std::size_t length) {
    switch (length) {
        case 1:
            return icu::DateFormat::kShort;
        case 2:
            return icu::DateFormat::kMedium;
        case 3:
            return icu::DateFormat::kLong;
        default:
            return icu::DateFormat::kFull;
    }
}

// Only a SimpleDateFormat can give back its pattern; any other kind, or null, gives none.
std::optional<icu::UnicodeString> pattern_of(std::unique_ptr<icu::DateFormat> format) {
    const auto* simple = dynamic_cast<const icu::SimpleDateFormat*>(format.get());
    if (simple == nullptr) {
        return std::nullopt;
    }
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    return pattern;
}

std::size_t run_length(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && text[end] == text[at]) {
        ++end;
    }
    return end - at;
}

}  // namespace

icu::UnicodeString to_unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

std::string to_utf8(const icu::UnicodeString& text) {
    icu::UnicodeString plain(text);
    // ICU can write a narrow no-break space inside times, such as before AM; it becomes a plain
    // space.
    plain.findAndReplace(icu::UnicodeString(kNarrowNoBreakSpace), icu::UnicodeString(u' '));
    std::string out;
    plain.toUTF8String(out);
    return out;
}

std::optional<icu::UnicodeString> expand_localized_formats(std::string_view pattern,
                                                           const icu::Locale& locale) {
    icu::UnicodeString out;
    std::size_t at = 0;
    bool quoted = false;
    while (at < pattern.size()) {
        const char c = pattern[at];
        // Each apostrophe toggles quoting and is kept. A doubled one, ICU's literal apostrophe,
        // toggles twice and leaves quoting as it was.
        if (c == '\'') {
            quoted = !quoted;
            out.append(u'\'');
            ++at;
            continue;
        }
        if (quoted || (c != 'p' && c != 'P')) {
            // Copy the rest of this UTF-8 character as it is.
            std::size_t end = at + 1;
            // Continuation bytes match 10xxxxxx, so a multi-byte character is copied whole.
            while (end < pattern.size() &&
                   (static_cast<unsigned char>(pattern[end]) & 0xC0) == 0x80) {
                ++end;
            }
            out.append(to_unicode(pattern.substr(at, end - at)));
            at = end;
            continue;
        }
        const std::size_t length = run_length(pattern, at);
        std::unique_ptr<icu::DateFormat> format;
        // A P run followed directly by a p run is one date-time: "PPpp" gives a medium date with a
        // medium time.
        if (c == 'P' && at + length < pattern.size() && pattern[at + length] == 'p') {
            const std::size_t time_length = run_length(pattern, at + length);
            format.reset(icu::DateFormat::createDateTimeInstance(
                style_of_length(length), style_of_length(time_length), locale));
            at += length + time_length;
        } else if (c == 'P') {
            format.reset(icu::DateFormat::createDateInstance(style_of_length(length), locale));
            at += length;
        } else {
            format.reset(icu::DateFormat::createTimeInstance(style_of_length(length), locale));
            at += length;
        }
        // A style ICU cannot give as a pattern makes the whole expansion fail.
        const auto expanded = pattern_of(std::move(format));
        if (!expanded) {
            return std::nullopt;
        }
        out.append(*expanded);
    }
    return out;
}

}  // namespace corvexa::dates::detail
