// Text rules of the sign-in fields, with Unicode case mapping and white space (as a web view's
// toLowerCase, toUpperCase, trim and \s treat them). Texts are UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvexa::account {

[[nodiscard]] std::string lower_case(std::string_view text);
[[nodiscard]] std::string upper_case(std::string_view text);
// Without white space at either end.
[[nodiscard]] std::string trimmed(std::string_view text);
// Every white-space character replaced by `replacement`.
[[nodiscard]] std::string replace_white_space(std::string_view text, char replacement);
// The length a web view reports: UTF-16 code units.
[[nodiscard]] std::size_t utf16_length(std::string_view text);

}  // namespace corvexa::account
