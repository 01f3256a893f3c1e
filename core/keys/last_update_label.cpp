/*
 * Formats Unix seconds as local time with strftime, through the platform's thread-safe localtime
 * variant.
 */
#include "keys/last_update_label.h"

#include <array>
#include <ctime>

namespace corvexa::keys {

std::string last_update_label(std::int64_t unix_seconds) {
    const auto time = static_cast<std::time_t>(unix_seconds);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &time);
#else
    localtime_r(&time, &local);
#endif
    std::array<char, 32> text{};
    // strftime returns 0 when the text does not fit, which gives an empty label.
    const std::size_t length = std::strftime(text.data(), text.size(), "%d.%m.%Y %H:%M:%S", &local);
    return {text.data(), length};
}

}  // namespace corvexa::keys
