// Plain request and response values exchanged between the HTTP transport and the routes, so that
// only the transport sees Beast.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvexa::devserver {

enum class Method { get, post, put, patch, delete_, head, other };

[[nodiscard]] std::string_view method_name(Method method);
[[nodiscard]] Method parse_method(std::string_view text);

struct HttpRequest {
    Method method = Method::get;
    std::string method_text;  // as received, for the logs
    std::string path;         // the target up to '?', not decoded
    std::string query;        // after '?', not decoded
    std::string authorization;
    std::string content_type;
    std::string range;  // the Range header, as received
    std::string body;
    bool from_loopback = false;
    bool websocket_upgrade = false;
};

// A body the transport streams from a file instead of holding it in memory: `length` bytes from
// `offset`.
struct FileBody {
    std::filesystem::path path;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

struct HttpResponse {
    int status = 200;
    std::string body;
    std::string content_type = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<FileBody> file;  // sent instead of `body` when set
};

// The token of an "Authorization: Bearer <token>" header; nothing for any other header.
[[nodiscard]] std::optional<std::string_view> bearer_token(std::string_view authorization);

}  // namespace corvexa::devserver
