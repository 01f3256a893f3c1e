/*
 * Refreshes the account record in the store from three service calls run in a fixed order: account
 * info, extra e-mails, then extra phones. After those, the premium loads run only when the stored
 * is_premium is exactly true. Each call's result is checked before anything from it is written. A
 * failing call therefore leaves earlier writes in place and skips every later step.
 * store_account_info and reduced_extra_emails do the shaping, and refresh_account sequences them
 * against the API.
 */
#include "account/account_refresh.h"

#include <array>
#include <string>

#include "account/account_endpoints.h"
#include "account/premium_loads.h"
#include "base/log.h"
#include "net/endpoint.h"
#include "store/keys/account.h"

namespace corvexa::account {
namespace {

using nlohmann::json;
namespace keys = store::keys::account;

// Stored as given, null included.
constexpr std::array kAlwaysStored = {"date_joined",      "username",   "timezone",
                                      "week_start",       "is_premium", "is_specialist",
                                      "showed_onboarding"};
// Stored only when not null: a null keeps what was stored.
constexpr std::array kStoredWhenSet = {"type",      "avatar",     "custom_status", "first_name",
                                       "last_name", "third_name", "main_email",    "main_phone"};

// Builds the store key for a profile field, e.g. "username" becomes "stored_account_username".
std::string account_key(std::string_view field) {
    return "stored_account_" + std::string(field);
}

// Gives null both for a non-object record and for an absent field, so callers cannot tell a
// missing field from an explicit null. A missing kAlwaysStored field is written as null, and a
// missing kStoredWhenSet field is skipped.
json field_of(const json& record, std::string_view field) {
    if (!record.is_object()) {
        return nullptr;
    }
    const auto found = record.find(field);
    return found == record.end() ? json(nullptr) : *found;
}

// Done for a value; the call's NoResult or Error otherwise.
Result<Done> without_value(const Result<json>& answer) {
    // Only called after has_value() was false, so a result that is not an error can only be
    // NoResult.
    if (answer.is_error()) {
        return answer.error();
    }
    return NoResult{};
}

using PremiumLoad = Task<Result<Done>> (*)(net::ApiContext&, CancellationScope);

}  // namespace

Task<> store_account_info(store::Store& store, const json& info) {
    auto account = store.record(store::Record::Account);
    co_await account.set(keys::kProfile, info);
    for (const std::string_view field : kAlwaysStored) {
        co_await account.set(account_key(field), field_of(info, field));
    }
    for (const std::string_view field : kStoredWhenSet) {
        json value = field_of(info, field);
        if (!value.is_null()) {
            co_await account.set(account_key(field), std::move(value));
        }
    }
}

json reduced_extra_emails(const json& answer) {
    json emails = json::array();
    // A non-list answer still yields [], and the caller stores it, which replaces any previously
    // stored list.
    if (!answer.is_array()) {
        return emails;
    }
    for (const auto& record : answer) {
        // One entry per element, whatever its shape: a non-object element gives all three keys
        // null, and {"email":"a@b","id":3,"x":1} becomes
        // {"email":"a@b","id":3,"is_verified":null}.
        emails.push_back({{"email", field_of(record, "email")},
                          {"id", field_of(record, "id")},
                          {"is_verified", field_of(record, "is_verified")}});
    }
    return emails;
}

Task<Result<Done>> refresh_account(net::ApiContext& api, CancellationScope scope) {
    auto account = api.store.record(store::Record::Account);

    // Runs first; if it fails nothing at all is written.
    Result<json> info = co_await net::call(api, kAccountInfo, json::object(), scope);
    if (!info.has_value()) {
        co_return without_value(info);
    }
    // The profile is written before the e-mails call, so a later failure leaves the new profile
    // beside the old e-mail and phone lists.
    co_await store_account_info(api.store, info.value());

    Result<json> emails = co_await net::call(api, kExtraEmails, json::object(), scope);
    if (!emails.has_value()) {
        co_return without_value(emails);
    }
    co_await account.set(keys::kExtraEmails, reduced_extra_emails(emails.value()));

    Result<json> phones = co_await net::call(api, kExtraPhones, json::object(), scope);
    if (!phones.has_value()) {
        co_return without_value(phones);
    }
    // Unlike e-mails, an empty or non-list answer leaves the stored phone list unchanged.
    if (phones.value().is_array() && !phones.value().empty()) {
        co_await account.set(keys::kExtraPhones, phones.value());
    }

    // Reads back the is_premium that store_account_info just wrote; null, false, a missing value
    // or the text "true" all end the refresh with Done.
    if (co_await account.get(keys::kIsPremium) != json(true)) {
        co_return Done{};
    }
    constexpr std::array<PremiumLoad, 3> kPremiumLoads = {load_digital_id, load_enterprises,
                                                          load_specialist_card};
    for (const PremiumLoad load : kPremiumLoads) {
        Result<Done> loaded = co_await load(api, scope);
        // A not-available-yet error is logged and the next load still runs; any other error, or
        // NoResult, ends the refresh with that result.
        if (loaded.is_error() && is_not_available_yet(loaded.error())) {
            debug_log("skipped: not available yet", "Account refresh, premium step");
            continue;
        }
        if (!loaded.has_value()) {
            co_return loaded;
        }
    }
    co_return Done{};
}

}  // namespace corvexa::account
