#pragma once

#include <string>
#include <string_view>

#include "corvexa/assets/table.hpp"

namespace corvexa::assets {

struct Response {
    int status = 0;
    std::string_view content_type;
    std::string body;
};

// Answers a request path from the table. The query string and fragment are ignored; "/" is the
// start page; a path that is not in the table answers the start page too, so that routes of the
// UI's history (/chats/chat/42) load it. 404 with an empty body when even the start page is
// missing, 500 with an empty body when a stream is corrupt.
Response serve(const Table& table, std::string_view request_path);

// The asset serve() answers `request_path` with, without decompressing it; nullptr when even the
// start page is missing.
const Asset* asset_for_request(const Table& table, std::string_view request_path) noexcept;

// The path part of a request: everything before the first '?' or '#'.
constexpr std::string_view path_of_request(std::string_view request_path) noexcept {
    return request_path.substr(0, request_path.find_first_of("?#"));
}

}  // namespace corvexa::assets
