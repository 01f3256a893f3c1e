/*
 * Loads the counters from kLoadCounters and keeps them in a CountersState. It stores the raw
 * answer and the notifications flag in the account store, and publishes an update only when the
 * record really changes. It also asks for a recount, reloads on a timer and resets to zero.
 * replace_record is the only place here that writes state.record, so every change goes through its
 * equality check and its publish.
 */
#include "counters/counters_reload.h"

#include <utility>

#include "base/log.h"
#include "store/keys/account.h"

namespace corvexa::counters {
namespace {

using nlohmann::json;
namespace account = store::keys::account;

// Equal JSON means no update: a reset while already at zero, or an answer that changes nothing,
// publishes nothing.
void replace_record(CountersState& state, json record, const net::UpdatePublisher& publish) {
    if (record == state.record) {
        return;
    }
    state.record = std::move(record);
    // An empty publisher is allowed; the record is still replaced.
    if (publish) {
        publish({{"type", kCountersUpdate}, {"counters", state.record}});
    }
}

}  // namespace

Task<Result<json>> reload_counters(net::ApiContext& api, CountersState& state,
                                   net::UpdatePublisher publish, CancellationScope scope) {
    json no_args = json::object();
    Result<json> answer = co_await net::call(api, kLoadCounters, std::move(no_args), scope);
    // An error is passed on. A NoResult (no token, cancelled) returns before anything is stored or
    // merged.
    if (!answer.has_value()) {
        if (answer.is_error()) {
            co_return answer.error();
        }
        co_return NoResult{};
    }
    // A copy, because the answer is still needed below for the merge and the flag.
    json stored = answer.value();
    co_await api.store.set(store::Record::Account, account::kCounters, std::move(stored));
    // state.record is read after the store write has finished, so a reset made during that await
    // is merged onto, not overwritten with an older record.
    replace_record(state, merge_counters(state.record, answer.value()), publish);
    // Stored as a JSON boolean.
    json has_notifications = has_inapp_notifications(answer.value());
    co_await api.store.set(store::Record::Account, account::kHasInappNotifications,
                           std::move(has_notifications));
    co_return state.record;
}

Task<Result<Done>> recount_counters(net::ApiContext& api, CancellationScope scope) {
    json no_args = json::object();
    const Result<json> answer =
        co_await net::call(api, kRecountCounters, std::move(no_args), std::move(scope));
    if (answer.is_error()) {
        co_return answer.error();
    }
    if (answer.is_no_result()) {
        co_return NoResult{};
    }
    co_return Done{};
}

Task<> reload_periodically(net::ApiContext& api, CountersState& state, net::UpdatePublisher publish,
                           CancellationScope scope, std::chrono::milliseconds period) {
    // Each turn sleeps first, so the first load comes one period (10 s by default) after the
    // start, not at once.
    for (;;) {
        const SleepOutcome waited = co_await api.sleep(period, scope);
        if (waited == SleepOutcome::Cancelled) {
            co_return;
        }
        // A NoResult from a reload is not logged.
        const Result<json> reloaded = co_await reload_counters(api, state, publish, scope);
        if (reloaded.is_error()) {
            debug_log(reloaded.error().message, "Counters reload failed:");
        }
    }
}

void reset_counters(CountersState& state, const net::UpdatePublisher& publish) {
    replace_record(state, empty_counters(), publish);
}

}  // namespace corvexa::counters
