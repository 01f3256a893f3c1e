// Where the development server gets the web UI's files from: the embedded asset table or a
// directory on disk. Both follow the same rules: "/" is the start page, and a path that names no
// file answers the start page with 200, so the UI's own routes (/chats/chat/42) load it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace corvexa::bridge {

struct FileResponse {
    int status = 404;
    std::string content_type;
    std::string body;
};

// Answers the path part of a request target ("/assets/index.js"; a query is ignored).
using FileSource = std::function<FileResponse(std::string_view path)>;

}  // namespace corvexa::bridge
