/*
 * Builds one ordered list of DefaultValue entries and writes each entry whose key reads as null.
 * Every SyncStore function has a Store overload that moves its DefaultsInput into a lambda and
 * runs the SyncStore version as a single store.run job. The flag under kAreDefaultSettingsApplied
 * in SystemData is the only state that carries from one start to the next.
 * apply_first_run_defaults_once reads that flag, and apply_and_mark_first_run_defaults writes it
 * after the attempt, whether the attempt succeeded or failed.
 */
#include "store/first_run_defaults.h"

#include <exception>

#include "base/log.h"
#include "store/keys/account.h"
#include "store/keys/settings.h"
#include "store/keys/system.h"
#include "store/language_default.h"
#include "store/store.h"
#include "store/week_start.h"

namespace corvexa::store {
namespace {

// Used both to build the avatar default and by is_default_avatar. Changing it changes which stored
// addresses count as the default, and addresses already stored with the old path would stop
// matching.
constexpr std::string_view kDefaultAvatarPath = "/avatars/default-avatar-150.webp";

void add_settings_defaults(std::vector<DefaultValue>& out, const DefaultsInput& input) {
    namespace s = keys::settings;
    // Tags each entry with Record::Settings. A string literal becomes a JSON string and a bool a
    // JSON boolean through nlohmann::json's implicit conversions.
    const auto add = [&out](std::string_view key, nlohmann::json value) {
        out.push_back({Record::Settings, key, std::move(value)});
    };
    add(s::kTheme, "auto");
    // The only settings default that depends on input; every other settings default is a constant.
    add(s::kLanguage, default_language(input.preferred_languages));
    add(s::kFingerprintFaceIdProtection, false);
    add(s::kPreventScreenshots, false);
    add(s::kCreateP2PChats, false);
    add(s::kPushNotifications, true);
    add(s::kChatInvitationNotifications, true);
    add(s::kBlogInvitationNotifications, true);
    add(s::kEventInvitationNotifications, true);
    add(s::kNotificationsWhenReply, true);
    add(s::kNotificationsWhenQuoted, true);
    add(s::kNotificationsWhenMentioned, true);
    add(s::kNotificationsOfNewMessages, true);
    add(s::kNotificationsOnEventStart, true);
    add(s::kMissedCallNotifications, true);
    add(s::kEnablePreview, true);
    add(s::kRestoreApplicationState, true);
    add(s::kUseCustomTimezone, false);
    add(s::kUseFirstDayOfTheWeekBasedOnCurrentLocation, true);
    add(s::kReplaceFavoriteWithChats, false);
    add(s::kReplaceMomentsWithBlogs, false);
    add(s::kShowSearchBar, false);
    add(s::kReplaceCallsWithContacts, false);
    add(s::kShowRealPhoto, false);
    add(s::kSubscribedBlogsMoments, false);
    add(s::kCollectStatistics, true);
    add(s::kCollectReports, true);
    add(s::kEnableDebugMode, false);
}

void add_account_defaults(std::vector<DefaultValue>& out, const DefaultsInput& input) {
    namespace a = keys::account;
    const auto add = [&out](std::string_view key, nlohmann::json value) {
        out.push_back({Record::Account, key, std::move(value)});
    };
    // An empty list gives an empty view, because calling front() on an empty vector is undefined.
    const std::string_view first_language =
        input.preferred_languages.empty() ? std::string_view() : input.preferred_languages.front();
    // Text fields default to "" and lists to an empty array rather than null, since a null read is
    // what apply_first_run_defaults treats as an unset key.
    add(a::kFirstName, "");
    add(a::kLastName, "");
    add(a::kThirdName, "");
    add(a::kMainEmail, "");
    add(a::kExtraEmails, nlohmann::json::array());
    add(a::kTimezone, "UTC +00:00");
    add(a::kWeekStart, first_day_of_week(first_language));
    add(a::kAvatar, input.resource_host + std::string(kDefaultAvatarPath));
    add(a::kMainPhone, "");
    add(a::kExtraPhones, nlohmann::json::array());
    add(a::kIsPremium, false);
    add(a::kIsEnterprise, false);
    add(a::kHasDigitalId, false);
    add(a::kIsSpecialist, false);
    add(a::kIsSpecialistApproved, false);
    add(a::kFinishedOnboarding, false);
    add(a::kShowedOnboarding, true);
    add(a::kDoNotShowAutosubscribeModal, false);
    add(a::kBetaIsOk, false);
    add(a::kIsPublicAccount, false);
    add(a::kIsAllowedDirectChats, false);
    add(a::kBackground, "");
    add(a::kStoreKeyBackupOnServer, true);
    add(a::kType, "");
    add(a::kCustomStatus, "");
    add(a::kDateJoined, "");
}

}  // namespace

// ends_with compares only the tail, so this path matches on any host, while an address ending in a
// different file name does not.
bool is_default_avatar(std::string_view address) {
    return address.ends_with(kDefaultAvatarPath);
}

std::vector<DefaultValue> first_run_defaults(const DefaultsInput& input) {
    std::vector<DefaultValue> defaults;
    add_settings_defaults(defaults, input);
    add_account_defaults(defaults, input);
    // Added last, after all settings and account entries, as an empty string under SystemData.
    defaults.push_back({Record::SystemData, keys::system::kBackendIp, ""});
    return defaults;
}

// Reads each key once and writes only where the read is null. A key already holding any non-null
// value, even false or "", keeps it. An exception from get or set stops the loop at that key.
void apply_first_run_defaults(SyncStore& store, const DefaultsInput& input) {
    for (const DefaultValue& entry : first_run_defaults(input)) {
        if (store.get(entry.record, entry.key).is_null()) {
            store.set(entry.record, entry.key, entry.value);
        }
    }
}

Task<> apply_first_run_defaults(Store& store, DefaultsInput input) {
    // The lambda owns input, moved in from the by-value parameter, so the job never refers to the
    // caller's data.
    return store.run([input = std::move(input)](SyncStore& sync_store) {
        apply_first_run_defaults(sync_store, input);
    });
}

bool apply_and_mark_first_run_defaults(SyncStore& store, const DefaultsInput& input) {
    // Any std::exception from applying is logged and makes the result false, and the mark is still
    // written afterwards. An exception thrown by the mark itself is not caught and propagates.
    bool applied = true;
    try {
        apply_first_run_defaults(store, input);
    } catch (const std::exception& error) {
        applied = false;
        log_error("Applying the first-run defaults failed", error.what());
    }
    mark_first_run_defaults_applied(store);
    return applied;
}

Task<bool> apply_and_mark_first_run_defaults(Store& store, DefaultsInput input) {
    return store.run([input = std::move(input)](SyncStore& sync_store) {
        return apply_and_mark_first_run_defaults(sync_store, input);
    });
}

FirstRunOutcome apply_first_run_defaults_once(SyncStore& store, const DefaultsInput& input) {
    // Any non-null value of the flag counts as applied, not only true.
    if (!store.get(Record::SystemData, keys::system::kAreDefaultSettingsApplied).is_null()) {
        return FirstRunOutcome::AlreadyApplied;
    }
    // Applied or Failed mirrors the bool from apply_and_mark_first_run_defaults. In both cases the
    // flag has just been written.
    return apply_and_mark_first_run_defaults(store, input) ? FirstRunOutcome::Applied
                                                           : FirstRunOutcome::Failed;
}

Task<FirstRunOutcome> apply_first_run_defaults_once(Store& store, DefaultsInput input) {
    return store.run([input = std::move(input)](SyncStore& sync_store) {
        return apply_first_run_defaults_once(sync_store, input);
    });
}

void mark_first_run_defaults_applied(SyncStore& store) {
    store.set(Record::SystemData, keys::system::kAreDefaultSettingsApplied, true);
}

Task<> mark_first_run_defaults_applied(Store& store) {
    // Calls Store::set directly rather than running the SyncStore version as a job; the stored
    // value is the same true.
    return store.set(Record::SystemData, keys::system::kAreDefaultSettingsApplied, true);
}

}  // namespace corvexa::store
