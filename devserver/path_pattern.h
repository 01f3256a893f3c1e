// Route paths such as "/api-general/chats/v1/{chat_id}/messages/": literal segments match
// themselves, "{name}" matches any one non-empty segment and captures it (percent-decoded).
// A trailing "/" is significant.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvexa::devserver {

using PathParams = std::vector<std::pair<std::string, std::string>>;

class PathPattern {
  public:
    // Throws std::invalid_argument for a pattern that does not begin with "/", has an empty or
    // unclosed "{}" or names a parameter twice.
    explicit PathPattern(std::string_view pattern);

    [[nodiscard]] std::optional<PathParams> match(std::string_view path) const;

    // Ranks two patterns that can match the same path: a literal segment beats a parameter at
    // the first place they differ ("/users/v1/me/" wins over "/users/v1/{name}/").
    [[nodiscard]] bool more_specific_than(const PathPattern& other) const;
    // Whether both match exactly the same paths (parameter names aside).
    [[nodiscard]] bool same_shape(const PathPattern& other) const;

    [[nodiscard]] const std::string& text() const { return text_; }

  private:
    struct Segment {
        std::string text;  // the literal, or the parameter's name
        bool parameter = false;
        bool operator==(const Segment&) const = default;
    };

    std::string text_;
    std::vector<Segment> segments_;
};

// Decodes %XX escapes; nothing when an escape is malformed.
[[nodiscard]] std::optional<std::string> percent_decode(std::string_view text);

}  // namespace corvexa::devserver
