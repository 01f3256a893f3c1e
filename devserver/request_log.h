// The log of served requests that tests read through /dev/requests. It holds the first
// characters of the SHA-256 of the bearer token, never the token.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "devserver/responses.h"

namespace corvexa::devserver {

struct RequestRecord {
    std::string method;
    std::string path;
    std::optional<std::string> token_hash_prefix;
    int status = 0;
    std::chrono::system_clock::time_point time;
    double duration_ms = 0;
};

// 12 hex characters of the token's SHA-256: enough to tell tokens apart in a test.
[[nodiscard]] std::string token_hash_prefix(std::string_view token);

class RequestLog {
  public:
    void add(RequestRecord record);
    void clear() { records_.clear(); }
    [[nodiscard]] Json to_json() const;

  private:
    static constexpr std::size_t kCapacity = 10000;
    std::deque<RequestRecord> records_;
};

// "2024-05-01T12:30:00.123Z"
[[nodiscard]] std::string iso_utc(std::chrono::system_clock::time_point time);

}  // namespace corvexa::devserver
