// Wall-clock time as stored in the database: whole seconds since the Unix epoch.
#pragma once

#include <chrono>
#include <cstdint>

namespace corvexa::devserver {

using UnixSeconds = std::int64_t;

[[nodiscard]] inline UnixSeconds unix_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace corvexa::devserver
