// REST endpoints, declared once each, and the one way to call them.
//
//   inline constexpr Endpoint kValidateToken{HttpMethod::Get, "/auth/v1/token/validate/",
//                                            ClientKind::Corvexa};
//   auto result = co_await call(api, kValidateToken, {}, scope);
//
// - The path is below the kind's base path ("/api-general") and ends with "/" (file-storage
//   paths do not). A "{name}" segment is filled from the argument `name`, percent-encoded, so a
//   value from outside can never change the path; the argument must be a non-empty text, a number
//   or a boolean, otherwise the call fails before anything is sent.
// - Every other argument must be a declared field. GETs send the fields as the query, other
//   methods as the body (JSON, or multipart/form-data for the file-storage kinds). A required
//   field must be present and not null; an optional one is sent only when present and not null
//   (false, 0 and "" are present).
// - Searches are GETs with the required field "search_term" and the optional kSearchFlags.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "base/cancellation.h"
#include "base/result.h"
#include "base/task.h"
#include "net/api_client.h"
#include "net/client_kind.h"
#include "net/http_types.h"
#include "net/multipart.h"

namespace corvexa::net {

struct ApiContext;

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
};

// The optional flags of every search; only those given are sent.
inline constexpr FieldNames kSearchFlags{"oldest_first", "most_liked", "most_commented"};

// The request `endpoint` makes with `args` (an object, or null for none), or why it cannot be
// made. `files` are file parts, for the multipart kinds only.
[[nodiscard]] Result<ApiRequest> build_request(const Endpoint& endpoint, const nlohmann::json& args,
                                               const std::vector<MultipartFile>& files = {});

// Calls `endpoint` through its kind's client. The endpoint is read before this returns (it may
// be a temporary); the call runs when awaited.
Task<Result<nlohmann::json>> call(ApiContext& api, const Endpoint& endpoint, nlohmann::json args,
                                  CancellationScope scope);
// The same with file parts (file-storage kinds).
Task<Result<nlohmann::json>> call(ApiContext& api, const Endpoint& endpoint, nlohmann::json args,
                                  std::vector<MultipartFile> files, CancellationScope scope);

// The list in a response, whether it is the bare body or the body's "data"; otherwise empty.
[[nodiscard]] nlohmann::json response_list(const nlohmann::json& body);

}  // namespace corvexa::net
