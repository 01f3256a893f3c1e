// The profile screens' reads and the profile's changes but the contacts (profile_contacts.cpp).
#include "account/profile_service.h"

#include "account/account_endpoints.h"
#include "account/account_refresh.h"
#include "account/activity_score.h"
#include "account/profile_rules.h"
#include "base/failure.h"
#include "bridge/typed_method.h"
#include "net/endpoint.h"
#include "store/keys/account.h"
#include "store/keys/settings.h"

namespace corvexa::account {
namespace {

using nlohmann::json;
namespace api = contract::account;
namespace keys = store::keys::account;

// Turns the entry into the text the panel sends; a value outside the three cases falls back to
// sheet.
std::string_view specialist_name(SpecialistEntry entry) {
    switch (entry) {
        case SpecialistEntry::Create:
            return "create";
        case SpecialistEntry::Card:
            return "card";
        case SpecialistEntry::Sheet:
            return "sheet";
    }
    return "sheet";
}

std::vector<api::ExtraContact> extras_of(const json& stored, ContactKind kind) {
    std::vector<api::ExtraContact> extras;
    for (auto& entry : extra_contact_entries(stored, kind)) {
        extras.push_back({.value = std::move(entry.value), .verified = entry.verified});
    }
    return extras;
}

// The activity score record as the screen shows it: the count-up frames and the rows.
json score_view(const json& record) {
    // A missing or non-integer points_count counts as 0, and the reported total is never below 0.
    const json total_value = record.is_object() ? record.value("points_count", json(0)) : json(0);
    const std::int64_t total =
        total_value.is_number_integer() ? total_value.get<std::int64_t>() : 0;
    json frames = json::array();
    for (const auto& frame : count_up_frames(total)) {
        frames.push_back({{"value", frame.value}, {"bar", frame.bar}, {"percent", frame.percent}});
    }
    json rows = json::array();
    // points_json defaults to an empty object, but a record that is not an object passes null to
    // score_rows.
    const json points = record.is_object() ? record.value("points_json", json::object()) : json();
    for (const auto& row : score_rows(points)) {
        rows.push_back({{"action", row.action}, {"points", row.points}});
    }
    return {{"total", std::max<std::int64_t>(total, 0)}, {"frames", frames}, {"rows", rows}};
}

}  // namespace

// One store read per key, in order; each value is kept as read, and the getters turn anything
// unexpected into their defaults.
Task<StoredProfile> ProfileService::stored_profile() {
    StoredProfile profile;
    for (const auto key : stored_profile_keys()) {
        profile.values[std::string(key)] = co_await api_.store.get(store::Record::Account, key);
    }
    co_return profile;
}

// Every field goes through the typed getters, so missing values become empty texts, false, or a
// week start of 1.
Task<api::ProfileView> ProfileService::view() {
    const StoredProfile stored = co_await stored_profile();
    co_return api::ProfileView{
        .username = stored.text(keys::kUsername),
        .avatar = stored.text(keys::kAvatar),
        .first_name = stored.text(keys::kFirstName),
        .last_name = stored.text(keys::kLastName),
        .third_name = stored.text(keys::kThirdName),
        .main_email = stored.text(keys::kMainEmail),
        .main_phone = stored.text(keys::kMainPhone),
        .timezone = stored.text(keys::kTimezone),
        .week_start = stored.week_start(),
        .is_premium = stored.flag(keys::kIsPremium),
        .is_enterprise = stored.flag(keys::kIsEnterprise),
        .is_specialist_approved = stored.specialist_approved(),
        .has_digital_id = stored.flag(keys::kHasDigitalId),
        .is_public_account = stored.flag(keys::kIsPublicAccount),
        .is_allowed_direct_chats = stored.flag(keys::kIsAllowedDirectChats),
    };
}

Task<Result<api::ProfilePanel::Result>> ProfileService::panel() {
    api::ProfileView profile = co_await view();
    // Example: premium with a digital ID but not approved gives create, and approved gives card.
    // Lacking either premium or the digital ID gives sheet whatever the approval.
    const SpecialistEntry entry = specialist_entry(profile.is_premium, profile.has_digital_id,
                                                   profile.is_specialist_approved);
    std::string link = profile_share_link(share_site_, profile.username);
    co_return api::ProfilePanel::Result{.profile = std::move(profile),
                                        .specialist = std::string(specialist_name(entry)),
                                        .share_link = std::move(link)};
}

Task<Result<api::ProfileEditor::Result>> ProfileService::editor() {
    namespace settings = store::keys::settings;
    api::ProfileView profile = co_await view();
    // The time zone field is shown only when the custom time zone setting is stored as true.
    const json custom_zone =
        co_await api_.store.get(store::Record::Settings, settings::kUseCustomTimezone);
    const json day_by_location = co_await api_.store.get(
        store::Record::Settings, settings::kUseFirstDayOfTheWeekBasedOnCurrentLocation);
    const json emails = co_await api_.store.get(store::Record::Account, keys::kExtraEmails);
    const json phones = co_await api_.store.get(store::Record::Account, keys::kExtraPhones);
    // Only Delete enables deletion. An empty main contact (ClearField) and one whose counterpart
    // is empty (Refused) both show as not deletable.
    const bool can_delete_email = main_contact_deletion(profile.main_email, profile.main_phone) ==
                                  MainContactDeletion::Delete;
    const bool can_delete_phone = main_contact_deletion(profile.main_phone, profile.main_email) ==
                                  MainContactDeletion::Delete;
    co_return api::ProfileEditor::Result{
        .profile = std::move(profile),
        .show_timezone = custom_zone == json(true),
        // The location-based first day is on unless it was switched off.
        .show_week_start = day_by_location == json(false),
        .timezones = time_zone_choices(),
        .extra_emails = extras_of(emails, ContactKind::Email),
        .extra_phones = extras_of(phones, ContactKind::Phone),
        .can_delete_main_email = can_delete_email,
        .can_delete_main_phone = can_delete_phone,
        // Choosing a new avatar image needs the application-media upload and the image editor,
        // which are not part of the client yet; the current avatar address is sent unchanged.
        .avatar_upload = false,
    };
}

Task<Result<api::ContactStep>> ProfileService::update(api::ProfileUpdate::Params params,
                                                      CancellationScope scope) {
    // Both checks run before any read or request, and the invalid_param name for week_start is
    // weekStart.
    if (params.timezone && !is_time_zone_choice(*params.timezone)) {
        co_return bridge::invalid_param("timezone");
    }
    if (params.week_start && !is_week_day(static_cast<int>(*params.week_start))) {
        co_return bridge::invalid_param("weekStart");
    }
    json given = json::object();
    // Copies only the parameters that were given; profile_edit fills the rest from the stored
    // profile.
    const auto put = [&given](std::string_view field, const auto& value) {
        if (value) {
            given[std::string(field)] = *value;
        }
    };
    put("first_name", params.first_name);
    put("last_name", params.last_name);
    put("third_name", params.third_name);
    put("timezone", params.timezone);
    put("week_start", params.week_start);
    put("avatar", params.avatar);
    // This snapshot serves both the edit body and the comparison after the update.
    const StoredProfile before = co_await stored_profile();
    json edit = profile_edit(given, before);
    Result<json> answer = co_await net::call(api_, kEditAccountInfo, std::move(edit), scope);
    // A failed update still answers a step, with done false, the failure notice and the unchanged
    // profile, rather than an error.
    if (answer.is_error()) {
        log_failure(answer.error(), "Profile update failed");
        api::ContactStep unchanged{.done = false, .notice = std::string(profile_notice::kFailed)};
        unchanged.profile = co_await view();
        co_return unchanged;
    }
    if (!answer.has_value()) {
        co_return NoResult{};
    }
    // The service's answer is written to the store before re-reading, so after and the returned
    // view show what the service accepted.
    co_await store_account_info(api_.store, answer.value());
    const StoredProfile after = co_await stored_profile();
    // Screens showing dates follow the account's time zone and first day of the week.
    for (const auto key : {keys::kTimezone, keys::kWeekStart}) {
        const std::string name(key);
        // Published only when a listener is set and the stored value changed, so sending the same
        // time zone again publishes nothing.
        if (api_.publish_update && before.values[name] != after.values[name]) {
            // The update carries the store key name and the new stored value.
            api_.publish_update(
                {{"type", kSettingsChangedUpdate}, {"key", name}, {"value", after.values[name]}});
        }
    }
    api::ContactStep done{.done = true};
    done.profile = co_await view();
    co_return done;
}

Task<Result<api::ProfileSetPrivacy::Result>> ProfileService::set_privacy(
    bool is_public_account, bool is_allowed_direct_chats, CancellationScope scope) {
    // The new values are written before the request and put back if the request yields no value,
    // whether it failed or had no result.
    auto account = api_.store.record(store::Record::Account);
    const json public_before = co_await account.get(keys::kIsPublicAccount);
    const json direct_before = co_await account.get(keys::kIsAllowedDirectChats);
    json public_now = is_public_account;
    json direct_now = is_allowed_direct_chats;
    co_await account.set(keys::kIsPublicAccount, public_now);
    co_await account.set(keys::kIsAllowedDirectChats, direct_now);
    json edit = {{"is_public_account", is_public_account},
                 {"is_allowed_direct_chats", is_allowed_direct_chats}};
    Result<json> answer = co_await net::call(api_, kEditAccountInfo, std::move(edit), scope);
    const bool saved = answer.has_value();
    if (!saved) {
        // The stored values feed the digital ID's QR code: they must say what the service has.
        if (answer.is_error()) {
            log_failure(answer.error(), "Saving the privacy settings failed");
        }
        co_await account.set(keys::kIsPublicAccount, public_before);
        co_await account.set(keys::kIsAllowedDirectChats, direct_before);
    }
    // Read back after any rollback so the answer shows what is stored; a flag stored as anything
    // but true reads as false.
    public_now = co_await account.get(keys::kIsPublicAccount);
    direct_now = co_await account.get(keys::kIsAllowedDirectChats);
    co_return api::ProfileSetPrivacy::Result{.saved = saved,
                                             .is_public_account = public_now == json(true),
                                             .is_allowed_direct_chats = direct_now == json(true)};
}

Task<Result<json>> ProfileService::backgrounds(CancellationScope scope) {
    json args = {{"filter_by", 0}, {"type", 0}, {"count", 0}};
    Result<json> answer = co_await net::call(api_, kPurchasedBackgrounds, std::move(args), scope);
    // No value covers both an error, which is logged, and a call with no result, which is not.
    if (!answer.has_value()) {
        if (answer.is_error()) {
            log_failure(answer.error(), "Loading the purchased backgrounds failed");
        }
        co_return failure(answer);
    }
    const json current = co_await api_.store.get(store::Record::Account, keys::kBackground);
    // A stored background that is not a text is answered as empty; purchased is the answer's
    // response list.
    co_return json{{"current", current.is_string() ? current : json("")},
                   {"purchased", net::response_list(answer.value())}};
}

// Only the local store changes; the chosen background is not sent to the service here.
Task<Result<Done>> ProfileService::set_background(std::string value) {
    json stored = std::move(value);
    co_await api_.store.set(store::Record::Account, keys::kBackground, std::move(stored));
    co_return Done{};
}

Task<Result<json>> ProfileService::stats(bool fetch, CancellationScope scope) {
    json record = co_await api_.store.get(store::Record::Account, keys::kProfileStats);
    // The cached record is reused unless fetch is asked for or the cache is not an object.
    if (fetch || !record.is_object()) {
        json no_args = json::object();
        Result<json> answer = co_await net::call(api_, kAchievements, std::move(no_args), scope);
        if (!answer.has_value()) {
            if (answer.is_error()) {
                log_failure(answer.error(), "Loading the activity score failed");
            }
            co_return failure(answer);
        }
        // The fetched record is cached as returned. If it is not an object, the next call without
        // fetch fetches again.
        record = std::move(answer).value();
        co_await api_.store.set(store::Record::Account, keys::kProfileStats, record);
    }
    co_return score_view(record);
}

Task<Result<api::ProfileDeactivate::Result>> ProfileService::deactivate(CancellationScope scope) {
    json no_args = json::object();
    Result<json> answer = co_await net::call(api_, kDeactivateAccount, std::move(no_args), scope);
    // A failed deactivation is answered as deactivated false, not as an error, and the tokens are
    // kept.
    if (answer.is_error()) {
        log_failure(answer.error(), "Deactivating the account failed");
        co_return api::ProfileDeactivate::Result{.deactivated = false};
    }
    if (!answer.has_value()) {
        co_return NoResult{};
    }
    // Both tokens are removed only after the service answered with a value.
    co_await api_.store.remove(store::Record::Account, keys::kAccessToken);
    co_await api_.store.remove(store::Record::Account, keys::kRefreshToken);
    co_return api::ProfileDeactivate::Result{.deactivated = true, .next = "/out"};
}

}  // namespace corvexa::account
