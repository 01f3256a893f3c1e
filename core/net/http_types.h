// Plain values of one HTTP exchange: what the HTTP client takes and what it gives back. Nothing
// here depends on Beast, so the rest of the core never compiles its templates.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvexa::net {

enum class HttpMethod { Get, Post, Put, Patch, Delete, Head };

[[nodiscard]] std::string_view method_name(HttpMethod method);

struct HttpHeader {
    std::string name;
    std::string value;
    bool operator==(const HttpHeader&) const = default;
};

using HttpHeaders = std::vector<HttpHeader>;

// The value of the first header called `name` (compared without regard to case).
[[nodiscard]] std::optional<std::string_view> find_header(const HttpHeaders& headers,
                                                          std::string_view name);

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    // Absolute: "https://host[:port]/path?query".
    std::string url;
    HttpHeaders headers;
    // JSON text or multipart bytes; sent with a Content-Length when not empty (or not a GET).
    std::string body;
    // Bounds the whole exchange (connecting included); none: the client's exchange time-out.
    std::optional<std::chrono::milliseconds> timeout;
};

struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    std::string body;
};

// No answer: the address was invalid, the connection or TLS failed, or the time ran out.
struct TransportError {
    std::string message;
    bool timed_out = false;
};

// The call's cancellation scope was cancelled before an answer arrived.
struct HttpCancelled {};

using HttpResult = std::variant<HttpResponse, TransportError, HttpCancelled>;

}  // namespace corvexa::net
