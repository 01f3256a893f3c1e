/*
 * Works out which bytes of a file to serve for a Range header. A single range of the form
 * "bytes=a-b", "bytes=a-" or "bytes=-n" becomes an inclusive ByteRange clamped to the file, and a
 * range that starts past the end is unsatisfiable. Anything else, including several ranges or
 * malformed numbers, falls back to the whole file.
 */
#include "devserver/byte_range.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

namespace corvexa::devserver {
namespace {

std::optional<std::uint64_t> number(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops early on signs, spaces or trailing characters and reports overflow as an
    // error, so all of these give nothing.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

RangeAnswer resolve_range(std::string_view header, std::uint64_t size) {
    constexpr std::string_view kUnit = "bytes=";
    if (!header.starts_with(kUnit) || header.find(',') != std::string_view::npos) {
        return WholeFile{};
    }
    const auto spec = header.substr(kUnit.size());
    const auto dash = spec.find('-');
    if (dash == std::string_view::npos) {
        return WholeFile{};
    }
    const auto first_text = spec.substr(0, dash);
    const auto last_text = spec.substr(dash + 1);
    if (first_text.empty()) {  // the last n bytes
        const auto suffix = number(last_text);
        if (!suffix) {
            return WholeFile{};
        }
        if (*suffix == 0 || size == 0) {
            return Unsatisfiable{};
        }
        // With size 1000, "bytes=-200" gives 800..999 and "bytes=-5000" gives the whole file as
        // 0..999.
        return ByteRange{.first = size - std::min(*suffix, size), .last = size - 1};
    }
    const auto first = number(first_text);
    const auto last =
        last_text.empty() ? std::optional<std::uint64_t>(UINT64_MAX) : number(last_text);
    if (!first || !last || *last < *first) {
        return WholeFile{};
    }
    if (*first >= size) {
        return Unsatisfiable{};
    }
    return ByteRange{.first = *first, .last = std::min(*last, size - 1)};
}

}  // namespace corvexa::devserver
