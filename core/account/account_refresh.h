// The account refresh: copies the account's profile into the account record of the store, right
// after every sign-in and at every start while a user name is stored.
//  1. GET /account/v1/info/: the whole record as stored_account_profile; date_joined, username,
//     timezone, week_start, is_premium, is_specialist and showed_onboarding under
//     "stored_account_" + field; type, avatar, custom_status, first_name, last_name, third_name,
//     main_email and main_phone the same way only when not null (null keeps the stored value).
//  2. GET /account/v1/extra-emails/: the list reduced to email, id and is_verified (an empty list
//     when the service gives none).
//  3. GET /account/v1/extra-phones/: stored as received, only when not empty.
//  4. When the stored is_premium is true: the digital ID, the enterprise list and the specialist
//     card (premium_loads.h).
// The steps run one after another; an error in any ends the refresh and is the result.
#pragma once

#include <nlohmann/json.hpp>

#include "base/cancellation.h"
#include "base/result.h"
#include "base/task.h"
#include "net/api_context.h"
#include "store/store.h"

namespace corvexa::account {

// Step 1's writes for one account info record.
Task<> store_account_info(store::Store& store, const nlohmann::json& info);

// Step 2's list: each element reduced to email, id and is_verified; [] for anything but a list.
[[nodiscard]] nlohmann::json reduced_extra_emails(const nlohmann::json& answer);

Task<Result<Done>> refresh_account(net::ApiContext& api, CancellationScope scope);

}  // namespace corvexa::account
