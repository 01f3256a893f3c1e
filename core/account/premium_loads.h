// The premium part of the account refresh. Each load belongs to an area of its own (digital ID,
// enterprises, specialist card); until that area is part of the client its function answers the
// error "not available yet", which the refresh passes over.
#pragma once

#include <string_view>

#include "base/cancellation.h"
#include "base/result.h"
#include "base/task.h"
#include "net/api_context.h"

namespace corvexa::account {

inline constexpr std::string_view kNotAvailableYet = "not available yet";

[[nodiscard]] bool is_not_available_yet(const Error& error);

// stored_account_has_digital_id and the real-name keys.
Task<Result<Done>> load_digital_id(net::ApiContext& api, CancellationScope scope);
// stored_account_is_enterprise: the enterprise list is not empty.
Task<Result<Done>> load_enterprises(net::ApiContext& api, CancellationScope scope);
// stored_account_is_specialist and stored_account_is_specialist_approved from specialist_status.
Task<Result<Done>> load_specialist_card(net::ApiContext& api, CancellationScope scope);

}  // namespace corvexa::account
