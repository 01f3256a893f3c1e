/*
 * Chooses the first-run interface language by scanning the fixed list below and returning the
 * first exact match in the caller's list.
 */
#include "store/language_default.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace corvexa::store {
namespace {

constexpr std::array<std::string_view, 6> kInterfaceLanguages = {"en", "ru", "es",
                                                                 "fr", "de", "pt"};

}  // namespace

std::string default_language(std::span<const std::string> preferred_languages) {
    // The fixed list's order wins over the caller's: ["de", "en"] gives "en".
    for (const std::string_view language : kInterfaceLanguages) {
        if (std::find(preferred_languages.begin(), preferred_languages.end(), language) !=
            preferred_languages.end()) {
            return std::string(language);
        }
    }
    return "auto";
}

}  // namespace corvexa::store
