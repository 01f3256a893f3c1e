// Keys of the storedAccount record: session, key pair, profile fields, account flags and
// per-account caches.
#pragma once

#include <string>
#include <string_view>

namespace corvexa::store::keys::account {

// Profile fields and flags (each has a first-run default).
inline constexpr std::string_view kFirstName = "stored_account_first_name";
// The string, not the constant's name, is what gets stored. Editing a string leaves values saved
// under the old text unreachable.
inline constexpr std::string_view kLastName = "stored_account_last_name";
inline constexpr std::string_view kThirdName = "stored_account_third_name";
inline constexpr std::string_view kMainEmail = "stored_account_main_email";
// Defaults to an empty JSON array, as kExtraPhones does, while the other text fields default to
// "".
inline constexpr std::string_view kExtraEmails = "stored_account_extra_emails";
// Its first-run default is the fixed text "UTC +00:00", not derived from any input.
inline constexpr std::string_view kTimezone = "stored_account_timezone";
// Its default comes from first_day_of_week applied to the first preferred language, or to an empty
// view when there is none.
inline constexpr std::string_view kWeekStart = "stored_account_week_start";
// Its default is resource_host plus the default avatar path, which is the form is_default_avatar
// recognises.
inline constexpr std::string_view kAvatar = "stored_account_avatar";
inline constexpr std::string_view kMainPhone = "stored_account_main_phone";
inline constexpr std::string_view kExtraPhones = "stored_account_extra_phones";
inline constexpr std::string_view kIsPremium = "stored_account_is_premium";
inline constexpr std::string_view kIsEnterprise = "stored_account_is_enterprise";
inline constexpr std::string_view kHasDigitalId = "stored_account_has_digital_id";
inline constexpr std::string_view kIsSpecialist = "stored_account_is_specialist";
inline constexpr std::string_view kIsSpecialistApproved = "stored_account_is_specialist_approved";
inline constexpr std::string_view kFinishedOnboarding = "stored_account_finished_onboarding";
// One of only two account defaults set to true; the other is kStoreKeyBackupOnServer.
inline constexpr std::string_view kShowedOnboarding = "stored_account_showed_onboarding";
inline constexpr std::string_view kDoNotShowAutosubscribeModal =
    "stored_account_do_not_show_autosubscribe_modal";
inline constexpr std::string_view kBetaIsOk = "stored_account_beta_is_ok";
inline constexpr std::string_view kIsPublicAccount = "stored_account_is_public_account";
inline constexpr std::string_view kIsAllowedDirectChats = "stored_account_is_allowed_direct_chats";
inline constexpr std::string_view kBackground = "stored_account_background";
inline constexpr std::string_view kStoreKeyBackupOnServer =
    "stored_account_store_key_backup_on_server";
inline constexpr std::string_view kType = "stored_account_type";
inline constexpr std::string_view kCustomStatus = "stored_account_custom_status";
inline constexpr std::string_view kDateJoined = "stored_account_date_joined";

// Session.
inline constexpr std::string_view kAccessToken = "stored_account_access_token";
// Session keys have no entry in first_run_defaults, so the defaults never write them.
inline constexpr std::string_view kRefreshToken = "stored_account_refresh_token";
inline constexpr std::string_view kEnterpriseToken = "stored_account_enterprise_token";
inline constexpr std::string_view kUsername = "stored_account_username";
inline constexpr std::string_view kProfile = "stored_account_profile";
inline constexpr std::string_view kIsSafeLogin = "stored_account_is_safe_login";
inline constexpr std::string_view kSessions = "stored_account_sessions";
inline constexpr std::string_view kSessionLastUrl = "stored_account_session_last_url";

// Key pair (JWK texts).
inline constexpr std::string_view kPublicKey = "stored_account_public_key";
inline constexpr std::string_view kPrivateKey = "stored_account_private_key";

// Counters.
inline constexpr std::string_view kCounters = "stored_account_counters";
// Like the other keys below the profile block, it gets no first-run default.
inline constexpr std::string_view kHasInappNotifications = "stored_account_has_inapp_notifications";

// Digital ID.
inline constexpr std::string_view kRealPhoto = "stored_account_real_photo";
inline constexpr std::string_view kRealFirstName = "stored_account_real_first_name";
inline constexpr std::string_view kRealLastName = "stored_account_real_last_name";
inline constexpr std::string_view kRealThirdName = "stored_account_real_third_name";
inline constexpr std::string_view kDigitalId = "stored_account_digital_id";
inline constexpr std::string_view kDidBackground = "stored_account_did_background";

// Statistics, contacts and users, specialists, comments.
inline constexpr std::string_view kProfileStats = "stored_account_profile_stats";
inline constexpr std::string_view kBlockedUsers = "stored_account_blocked_users";
inline constexpr std::string_view kSpecialistCard = "stored_account_specialist_card";
inline constexpr std::string_view kHiddenSpecialists = "stored_account_hidden_specialists";
inline constexpr std::string_view kOldComment = "stored_account_old_comment";

// Shared by account_user_key and account_user_digital_id_key, so a prefix match on it finds both
// kinds of per-user keys.
inline constexpr std::string_view kUserPrefix = "stored_account_user_";

}  // namespace corvexa::store::keys::account

namespace corvexa::store::keys {

// Another user's record: "stored_account_user_" + user name.
[[nodiscard]] inline std::string account_user_key(std::string_view username) {
    // The user name is appended right after the prefix's trailing underscore. Example: "alice"
    // gives "stored_account_user_alice".
    return std::string(account::kUserPrefix).append(username);
}

// Another user's digital ID: "stored_account_user_" + user name + "_digital_id".
[[nodiscard]] inline std::string account_user_digital_id_key(std::string_view username) {
    // Builds on account_user_key, so it keeps the same prefix. Example: "alice" gives
    // "stored_account_user_alice_digital_id".
    return account_user_key(username).append("_digital_id");
}

}  // namespace corvexa::store::keys
