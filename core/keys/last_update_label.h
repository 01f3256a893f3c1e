// The key backup screen's "Last update" time: "dd.MM.yyyy HH:mm:ss" in the machine's time zone.
#pragma once

#include <cstdint>
#include <string>

namespace corvexa::keys {

[[nodiscard]] std::string last_update_label(std::int64_t unix_seconds);

}  // namespace corvexa::keys
