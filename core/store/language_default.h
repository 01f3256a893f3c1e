// The first-run interface language: the first of "en", "ru", "es", "fr", "de", "pt" (in that
// order) that is an exact entry of the preferred languages (the web view's navigator.languages);
// "auto" when none is. So ["en-US", "de"] gives "de".
#pragma once

#include <span>
#include <string>

namespace corvexa::store {

[[nodiscard]] std::string default_language(std::span<const std::string> preferred_languages);

}  // namespace corvexa::store
