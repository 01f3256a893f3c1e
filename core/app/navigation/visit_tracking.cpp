/*
 * Turns a navigated full path into the visit that navigation_after reports. visit_for tests
 * substrings in a fixed order and takes the id with path_segment, leading_integer or query_value.
 * tracking_body then writes only the fields that visit carries.
 */
#include "app/navigation/visit_tracking.h"

#include <charconv>

#include "net/percent_encoding.h"

namespace corvexa::app {
namespace {

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// The integer the leading digits of `text` spell (after the segment is cut at "#"); 0 when there
// are none, as a browser's parseInt would give NaN, which the service reads as no chat.
nlohmann::json leading_integer(std::string_view text) {
    // Example: "12#top" gives 12, and "15?y" gives 15 because parsing stops at the first
    // non-digit. "abc" or "" gives null, which tracking_body leaves out.
    text = text.substr(0, text.find('#'));
    std::int64_t value = 0;
    // A number too large for int64 reports an error and also gives null.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end == text.data()) {
        return nullptr;
    }
    return value;
}

// The path proper: what comes before the query.
std::string_view path_part(std::string_view full_path) {
    return full_path.substr(0, full_path.find('?'));
}

}  // namespace

std::string_view path_segment(std::string_view full_path, std::size_t index) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i) {
        // Example: for "/chat/a/42" and index 3, the loop steps past the slashes at 0, 5 and 7,
        // and the segment is "42". A path with fewer slashes than index gives empty text.
        const std::size_t slash = full_path.find('/', start);
        if (slash == std::string_view::npos) {
            return {};
        }
        start = slash + 1;
    }
    const std::size_t end = full_path.find('/', start);
    return full_path.substr(start,
                            end == std::string_view::npos ? std::string_view::npos : end - start);
}

std::optional<std::string> query_value(std::string_view full_path, std::string_view key) {
    const std::size_t question = full_path.find('?');
    if (question == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view query = full_path.substr(question + 1);
    // The fragment is cut off first. Names are percent-decoded before comparison, and the first
    // matching pair wins. A pair without "=" yields empty text rather than none.
    query = query.substr(0, query.find('#'));
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const std::size_t equals = pair.find('=');
        const std::string_view name = pair.substr(0, equals);
        if (net::percent_decode(name, net::PlusAs::Space) == key) {
            return net::percent_decode(
                equals == std::string_view::npos ? std::string_view{} : pair.substr(equals + 1),
                net::PlusAs::Space);
        }
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    }
    return std::nullopt;
}

Visit visit_for(std::string_view full_path) {
    // Order matters: a path holding both "/chat/" and "/post/" counts as a chat. The chat id is
    // taken from the raw path, query included, and leading_integer stops at the first non-digit.
    if (contains(full_path, "/chat/") && !contains(full_path, "/chat/create")) {
        return {.type = "chat",
                .type_id = leading_integer(path_segment(full_path, 3)),
                .call_user = {}};
    }
    if (contains(full_path, "/blog/") && !contains(full_path, "/post/") &&
        !contains(full_path, "/blog/create")) {
        return {.type = "blog",
                .type_id = std::string(path_segment(path_part(full_path), 3)),
                .call_user = {}};
    }
    if (contains(full_path, "/post/") && !contains(full_path, "/post/create")) {
        // Example: "/a/blog/b/post/9" has the segments "", a, blog, b, post and 9, so type_id is
        // "9".
        return {.type = "post",
                .type_id = std::string(path_segment(path_part(full_path), 5)),
                .call_user = {}};
    }
    if (contains(full_path, "/calls/call")) {
        // Example: crn "room_abc_bob_x" skips two underscores to "bob_x", and the next "_" cuts it
        // to "bob". A missing crn, or one with fewer than two underscores, gives an empty
        // call_user, not an absent one.
        const std::string room = query_value(full_path, "crn").value_or("");
        std::string_view rest = room;
        for (int skipped = 0; skipped < 2; ++skipped) {
            const std::size_t underscore = rest.find('_');
            rest = underscore == std::string_view::npos ? std::string_view{}
                                                        : rest.substr(underscore + 1);
        }
        return {.type = "call",
                .type_id = nullptr,
                .call_user = std::string(rest.substr(0, rest.find('_')))};
    }
    // Any path that no earlier rule matched.
    return {.type = "all", .type_id = nullptr, .call_user = {}};
}

nlohmann::json tracking_body(const Visit& visit) {
    nlohmann::json body{{"type", visit.type}};
    // A null type_id and an absent call_user are left out of the body; an empty call_user text is
    // still sent.
    if (!visit.type_id.is_null()) {
        body["type_id"] = visit.type_id;
    }
    if (visit.call_user) {
        body["call_user"] = *visit.call_user;
    }
    return body;
}

}  // namespace corvexa::app
