// Keys of the storedSettings record: the application settings.
#pragma once

#include <string_view>

namespace corvexa::store::keys::settings {

// Every key is "stored_settings_" plus a setting name and lives in Record::Settings. Nothing in
// the store checks a value's type, so a flag key can hold any JSON. Readers must cope with null,
// which is what an absent key reads as.
inline constexpr std::string_view kTheme = "stored_settings_theme";
// The async store test expects apply_first_run_defaults with preferred languages {"es"} to leave
// "es" here, and clear_application_cache to keep it.
inline constexpr std::string_view kLanguage = "stored_settings_language";
inline constexpr std::string_view kFingerprintFaceIdProtection =
    "stored_settings_fingerprintFaceIdProtection";
inline constexpr std::string_view kPreventScreenshots = "stored_settings_preventScreenshots";
inline constexpr std::string_view kCreateP2PChats = "stored_settings_createP2PChats";
inline constexpr std::string_view kPushNotifications = "stored_settings_pushNotifications";
inline constexpr std::string_view kChatInvitationNotifications =
    "stored_settings_chatInvitationNotifications";
inline constexpr std::string_view kBlogInvitationNotifications =
    "stored_settings_blogInvitationNotifications";
inline constexpr std::string_view kEventInvitationNotifications =
    "stored_settings_eventInvitationNotifications";
inline constexpr std::string_view kNotificationsWhenReply =
    "stored_settings_notificationsWhenReply";
inline constexpr std::string_view kNotificationsWhenQuoted =
    "stored_settings_notificationsWhenQuoted";
inline constexpr std::string_view kNotificationsWhenMentioned =
    "stored_settings_notificationsWhenMentioned";
inline constexpr std::string_view kNotificationsOfNewMessages =
    "stored_settings_notificationsOfNewMessages";
inline constexpr std::string_view kNotificationsOnEventStart =
    "stored_settings_notificationsOnEventStart";
inline constexpr std::string_view kMissedCallNotifications =
    "stored_settings_missedCallNotifications";
// This name is written with an underscore ("enable_preview") where the others are camelCase. The
// key text cannot be derived from the constant's name, so copy the string exactly when reading it
// elsewhere.
inline constexpr std::string_view kEnablePreview = "stored_settings_enable_preview";
inline constexpr std::string_view kRestoreApplicationState =
    "stored_settings_restoreApplicationState";
inline constexpr std::string_view kUseCustomTimezone = "stored_settings_useCustomTimezone";
inline constexpr std::string_view kUseFirstDayOfTheWeekBasedOnCurrentLocation =
    "stored_settings_useFirstDayOfTheWeekBasedOnCurrentLocation";
inline constexpr std::string_view kReplaceFavoriteWithChats =
    "stored_settings_replaceFavoriteWithChats";
inline constexpr std::string_view kReplaceMomentsWithBlogs =
    "stored_settings_replaceMomentsWithBlogs";
inline constexpr std::string_view kShowSearchBar = "stored_settings_showSearchBar";
inline constexpr std::string_view kReplaceCallsWithContacts =
    "stored_settings_replaceCallsWithContacts";
inline constexpr std::string_view kShowRealPhoto = "stored_settings_showRealPhoto";
inline constexpr std::string_view kSubscribedBlogsMoments =
    "stored_settings_subscribedBlogsMoments";
inline constexpr std::string_view kCollectStatistics = "stored_settings_collectStatistics";
inline constexpr std::string_view kCollectReports = "stored_settings_collectReports";
// Changing any of these strings orphans values already saved under the old text: they stay in the
// table but no longer read back.
inline constexpr std::string_view kEnableDebugMode = "stored_settings_enableDebugMode";

}  // namespace corvexa::store::keys::settings
