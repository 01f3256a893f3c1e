/*
 * Maps an interface language code to its three date words through a fixed table. The first row,
 * English, stands in for any code the table lacks.
 */
#include "dates/catalogue_words.h"

#include <algorithm>
#include <array>

namespace corvexa::dates {
namespace {

struct LanguageWords {
    std::string_view language;
    DateWords words;
};

// Keep in step with components.date_formatter in the UI's catalogues.
constexpr std::array kWords{
    LanguageWords{"en", {"Today", "Yesterday", "at"}},
    LanguageWords{"ru", {"Сегодня", "Вчера", "в"}},
    LanguageWords{"es", {"Hoy", "Ayer", "a las"}},
    LanguageWords{"fr", {"Aujourd'hui", "Hier", "à"}},
    LanguageWords{"pt", {"Hoje", "Ontem", "às"}},
    LanguageWords{"de", {"Heute", "Gestern", "um"}},
};

}  // namespace

const DateWords& date_words(std::string_view language) {
    const auto* found = std::ranges::find(kWords, language, &LanguageWords::language);
    // An unknown or empty code returns the English row, so callers always get a reference into the
    // static table.
    return found == kWords.end() ? kWords.front().words : found->words;
}

}  // namespace corvexa::dates
