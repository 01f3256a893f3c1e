// Answers in the service's shapes: JSON bodies, and errors as {"non_field_errors": [...]},
// {"field": ["text"]} or {"detail": "...", "ERR_CODE": "..."}.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

#include "devserver/http.h"

namespace corvexa::devserver {

using Json = nlohmann::json;

[[nodiscard]] HttpResponse json_response(int status, const Json& body);
[[nodiscard]] inline HttpResponse ok(const Json& body) {
    return json_response(200, body);
}
[[nodiscard]] inline HttpResponse created(const Json& body) {
    return json_response(201, body);
}

// {"detail": text, "ERR_CODE": code}
[[nodiscard]] Json detail_error(std::string_view text, std::string_view code);
// {"non_field_errors": [text]}, with "ERR_CODE" when a code is given.
[[nodiscard]] Json non_field_error(std::string_view text, std::string_view code = {});
// {field: [text]}
[[nodiscard]] Json field_error(std::string_view field, std::string_view text);

// The body of every refusal for a missing, unknown or expired access token.
[[nodiscard]] Json token_not_valid();

// Thrown by a handler (or a helper it calls) to answer with an error; the dispatcher turns it
// into the response, so helpers such as required fields need no error plumbing.
class ApiError : public std::runtime_error {
  public:
    ApiError(int status, Json body);
    [[nodiscard]] int status() const { return status_; }
    [[nodiscard]] const Json& body() const { return body_; }

  private:
    int status_;
    Json body_;
};

[[nodiscard]] ApiError not_found();
[[nodiscard]] ApiError bad_request(std::string_view field, std::string_view text);
[[nodiscard]] ApiError bad_request(std::string_view non_field_text);

}  // namespace corvexa::devserver
