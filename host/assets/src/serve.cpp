/*
 * Chooses the asset for a request path, falling back to the start page, and turns it into a
 * Response with status 200, 404 or 500. asset_for_request makes the choice without decompressing;
 * serve adds the decompression.
 */
#include "corvexa/assets/serve.hpp"

#include "corvexa/assets/decompress.hpp"

namespace corvexa::assets {

namespace {

constexpr int status_ok = 200;
constexpr int status_not_found = 404;
constexpr int status_server_error = 500;

// Lookups are exact, so "/index.html/" or a path in other letter case is unknown and gets the
// start page.
const Asset* asset_for(const Table& table, std::string_view path) noexcept {
    if (path.empty() || path == "/") {
        return find(table, start_page_path);
    }
    if (const Asset* asset = find(table, path)) {
        return asset;
    }
    return find(table, start_page_path);
}

}  // namespace

const Asset* asset_for_request(const Table& table, std::string_view request_path) noexcept {
    return asset_for(table, path_of_request(request_path));
}

Response serve(const Table& table, std::string_view request_path) {
    const Asset* asset = asset_for_request(table, request_path);
    if (asset == nullptr) {
        return Response{.status = status_not_found, .content_type = {}, .body = {}};
    }
    // Only a stream failure reaches 500; both error responses carry an empty content type.
    auto body = decompress(*asset);
    if (!body) {
        return Response{.status = status_server_error, .content_type = {}, .body = {}};
    }
    return Response{
        .status = status_ok, .content_type = asset->content_type, .body = std::move(*body)};
}

}  // namespace corvexa::assets
