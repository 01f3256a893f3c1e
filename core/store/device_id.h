// The device id sent at sign-in: "<uuid>_web_<os part>", where the uuid is a version-4 UUID made
// on first use and kept in the plain file `device_uuid` of the data folder, and the os part is
// the operating-system part of the web view's user agent (the text inside its first
// parentheses). In the joined text every run of characters other than ASCII letters, digits and
// "_" becomes one "_".
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/task.h"

namespace corvexa::store {

class Store;

inline constexpr std::string_view kDeviceUuidFileName = "device_uuid";

// The kept UUID; a new one (kept at once) when there is none or the file does not hold one.
[[nodiscard]] std::string load_or_create_device_uuid(const std::filesystem::path& data_dir);

// Removes the kept UUID, so the next start makes a new one.
void forget_device_uuid(const std::filesystem::path& data_dir);

// "X11; Linux x86_64" for "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/..."; empty when the
// agent has no complete parenthesised part.
[[nodiscard]] std::string_view os_part_of_user_agent(std::string_view user_agent);

// Replaces every run of characters other than ASCII letters, digits and "_" by one "_".
[[nodiscard]] std::string sanitize_device_id(std::string_view text);

[[nodiscard]] std::string make_device_id(std::string_view uuid, std::string_view user_agent);

// The device id, with the UUID file read (or made) on the store thread.
Task<std::string> load_device_id(Store& store, std::string user_agent);

}  // namespace corvexa::store
