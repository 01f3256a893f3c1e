// One REST operation as a row: method, path below the kind's base path, client kind, and the
// fields it takes. Header-only and free of the core's runtime, so that the client (net/endpoint.h
// calls through a row) and the devserver (which routes by the same rows) share one declaration.
// Each area declares its rows in <area>/<area>_endpoints.h and lists them in kEndpoints there.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

#include "net/client_kind.h"
#include "net/http_types.h"

namespace corvexa::net {

// A short constant list of field names.
class FieldNames {
  public:
    static constexpr std::size_t kCapacity = 16;

    constexpr FieldNames() = default;
    constexpr FieldNames(std::initializer_list<std::string_view> names) {
        if (names.size() > kCapacity) {
            throw std::length_error("an endpoint declares at most 16 fields of each kind");
        }
        for (const std::string_view name : names) {
            names_[size_++] = name;
        }
    }

    [[nodiscard]] constexpr const std::string_view* begin() const { return names_.data(); }
    [[nodiscard]] constexpr const std::string_view* end() const { return names_.data() + size_; }
    [[nodiscard]] constexpr bool contains(std::string_view name) const {
        for (const std::string_view known : *this) {
            if (known == name) {
                return true;
            }
        }
        return false;
    }

  private:
    std::array<std::string_view, kCapacity> names_{};
    std::size_t size_ = 0;
};

struct Endpoint {
    HttpMethod method = HttpMethod::Get;
    std::string_view path;
    ClientKind kind = ClientKind::General;
    FieldNames required{};
    FieldNames optional{};
    // Fields (among the required and optional ones) a request with a body sends in the address
    // query rather than the body (the file-storage upload calls).
    FieldNames query{};
};

// The optional flags of every search; only those given are sent.
inline constexpr FieldNames kSearchFlags{"oldest_first", "most_liked", "most_commented"};

// The address path of a row, as the server sees it: "/api-general/sessions/v1/all/".
[[nodiscard]] inline std::string full_path(const Endpoint& endpoint) {
    return std::string(traits_of(endpoint.kind).base_path).append(endpoint.path);
}

}  // namespace corvexa::net
