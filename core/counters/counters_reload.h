// Loading the counters into the record, and asking the service to recount them.
#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <string_view>

#include "base/cancellation.h"
#include "base/result.h"
#include "base/task.h"
#include "counters/counters_endpoints.h"
#include "counters/counters_record.h"
#include "net/api_context.h"
#include "net/endpoint.h"

namespace corvexa::counters {

// The update the UI gets whenever the record changes: {"type": "counters", "counters": record}.
inline constexpr std::string_view kCountersUpdate = "counters";

struct CountersState {
    nlohmann::json record = empty_counters();
};

// Loads the counters, stores the answer as it came (stored_account_counters), merges it into the
// record (publishing the update when the record changed) and stores whether it has in-app
// notifications (stored_account_has_inapp_notifications). When the load gives nothing (no
// token, cancelled) nothing is stored or changed. Value: the record.
Task<Result<nlohmann::json>> reload_counters(net::ApiContext& api, CountersState& state,
                                             net::UpdatePublisher publish, CancellationScope scope);

// Asks the service to recompute every counter; its answer is not used.
Task<Result<Done>> recount_counters(net::ApiContext& api, CancellationScope scope);

// Reloads every `period` (waited with the API context's sleeper) until `scope` is cancelled. A
// failed reload is written to the debug log and the next one follows.
inline constexpr std::chrono::milliseconds kPeriodicReload{10000};
Task<> reload_periodically(net::ApiContext& api, CountersState& state, net::UpdatePublisher publish,
                           CancellationScope scope,
                           std::chrono::milliseconds period = kPeriodicReload);

// Back to zero (a new page starts there); publishes when that changed the record.
void reset_counters(CountersState& state, const net::UpdatePublisher& publish);

}  // namespace corvexa::counters
