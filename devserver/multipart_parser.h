// Reads multipart/form-data request bodies (RFC 7578): the parts' names, file names, types and
// bytes. Bounded: a body with too many parts or an oversized part header is refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvexa::devserver {

struct FormPart {
    std::string name;
    std::optional<std::string> file_name;  // present for file parts
    std::string content_type;              // the part's Content-Type, empty when absent
    std::string_view bytes;                // a view into the body
};

// The boundary of a "multipart/form-data; boundary=..." content type; nothing for any other.
[[nodiscard]] std::optional<std::string> multipart_boundary(std::string_view content_type);

// The parts of a body; nothing when it is not a well-formed multipart body with that boundary.
[[nodiscard]] std::optional<std::vector<FormPart>> parse_multipart(std::string_view body,
                                                                   std::string_view boundary);

}  // namespace corvexa::devserver
