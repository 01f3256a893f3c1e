// Keys of the storedSystemData record (device-level values) and of storedApiServer.
#pragma once

#include <string_view>

namespace corvexa::store::keys::system {

inline constexpr std::string_view kAreDefaultSettingsApplied =
    "stored_system_are_default_settings_applied";
inline constexpr std::string_view kBackendIp = "stored_system_backend_ip";
inline constexpr std::string_view kLazyCachingDb = "stored_system_lazy_caching_db";
// "existance" is spelled as the stored key has it. Correcting it would leave earlier values
// unreadable under the new key.
inline constexpr std::string_view kLazyCachingDbFileExistance =
    "stored_system_lazy_caching_db_file_existance";
inline constexpr std::string_view kAllReactions = "stored_system_all_reactions";
inline constexpr std::string_view kCallChatId = "stored_system_call_chat_id";

}  // namespace corvexa::store::keys::system

namespace corvexa::store::keys::api_server {

// This key lives in Record::ApiServer, a separate record from SystemData, so clear_record on
// either leaves the other's values.
inline constexpr std::string_view kApiServer = "stored_api_server";

}  // namespace corvexa::store::keys::api_server
