/*
 * Decides whether one search result passes the chosen filter, judging only the record's content:
 * its media array, or an http/https address or "@" mention in its text. A record without an object
 * content passes only "all".
 */
#include "message_actions/search_filter.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace corvexa::message_actions {
namespace {

std::string lower_ascii(std::string text) {
    std::ranges::transform(text, text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// An "@" counts when the next byte is a letter, a digit, "_" or any byte at or above 0x80 (the
// start of a non-ASCII character). So "@ann" counts, while "@ 5" and a final "@" do not.
bool names_someone(std::string_view text) {
    for (auto at = text.find('@'); at != std::string_view::npos; at = text.find('@', at + 1)) {
        if (at + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[at + 1]);
            if (std::isalnum(next) != 0 || next == '_' || next >= 0x80) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

bool keeps(std::string_view filter, const nlohmann::json& record) {
    // A missing "content" becomes an empty object. A record that is not an object gives null,
    // which only "all" keeps.
    const nlohmann::json content =
        record.is_object() ? record.value("content", nlohmann::json::object()) : nlohmann::json();
    if (!content.is_object()) {
        return filter == "all";
    }
    // Text that is absent or not a string is read as empty.
    const std::string text = content.value("text", nlohmann::json("")).is_string()
                                 ? content.value("text", std::string())
                                 : std::string();
    if (filter == "files") {
        const auto media = content.find("media");
        return media != content.end() && media->is_array() && !media->empty();
    }
    if (filter == "links") {
        const std::string lower = lower_ascii(text);
        return lower.find("http://") != std::string::npos ||
               lower.find("https://") != std::string::npos;
    }
    if (filter == "users") {
        return names_someone(text);
    }
    return true;
}

}  // namespace corvexa::message_actions
