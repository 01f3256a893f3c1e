// The background check of one media address: does it answer?
//
// The probe address is the address with a fresh "_" query value (Unix milliseconds at the start
// of the check), so no cache between us and the host answers for it. Up to three attempts; each
// sends HEAD, and when that gets no answer from 200 to 399 (an error status, a refused method, no
// connection), a GET with "Range: bytes=0-0". A status from 200 to 399 means reachable (a redirect
// too: it is not followed). After each failed attempt the check waits 200, 400, then 800 ms.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/cancellation.h"
#include "base/task.h"
#include "net/http_client.h"
#include "net/sleeper.h"

namespace corvexa::media {

inline constexpr int kCheckAttempts = 3;
// One request of a check gives up after this long (a host that never answers is unreachable).
inline constexpr std::chrono::seconds kProbeRequestTimeout{15};

// Only http and https addresses are remote media; anything else (an embedded asset such as
// "/images/loading.png", a data: or blob: address) is shown as it is and never checked.
[[nodiscard]] bool is_remote_media(std::string_view address);

// The address with "_=<now>" added to its query (a fragment is dropped: it is never sent).
[[nodiscard]] std::string probe_address(std::string_view address, std::int64_t now_milliseconds);

// The wait after the `failed`-th failed attempt: 2^failed x 100 ms.
[[nodiscard]] std::chrono::milliseconds wait_after_failure(int failed);

// Reachable or not; none when `scope` was cancelled first.
Task<std::optional<bool>> check_reachable(net::HttpClient& http, net::Sleeper sleep,
                                          std::string address, std::int64_t now_milliseconds,
                                          CancellationScope scope);

}  // namespace corvexa::media
