/*
 * Implements the update hub over a shared state that holds an id counter and a map from id to
 * sink. A Subscription keeps only a weak pointer to that state and its id, so ending it after the
 * hub is gone does nothing. publish checks the update, builds the notification text once, and
 * walks a copy of the sink map in id order, skipping sinks that were removed during the walk.
 */
#include "bridge/update_hub.h"

#include <map>
#include <utility>
#include <vector>

#include "base/log.h"
#include "bridge/json_rpc.h"

namespace corvexa::bridge {

namespace detail {

struct UpdateHubState {
    // Starts at 1 because id 0 marks a subscription that holds nothing.
    std::uint64_t next_id = 1;
    // Shared pointers let a snapshot keep a sink alive while it runs, even if its own entry is
    // erased meanwhile.
    std::map<std::uint64_t, std::shared_ptr<const UpdateHub::Sink>> sinks;
};

}  // namespace detail

UpdateHub::Subscription::Subscription(std::weak_ptr<detail::UpdateHubState> hub, std::uint64_t id)
    : hub_(std::move(hub)), id_(id) {}

// The moved-from side ends with id 0, so its destructor erases nothing.
UpdateHub::Subscription::Subscription(Subscription&& other) noexcept
    : hub_(std::move(other.hub_)), id_(std::exchange(other.id_, 0)) {}

UpdateHub::Subscription& UpdateHub::Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        // The current subscription is ended first so that its sink does not stay registered with
        // no owner.
        reset();
        hub_ = std::move(other.hub_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

UpdateHub::Subscription::~Subscription() {
    reset();
}

void UpdateHub::Subscription::reset() {
    // lock fails once the hub is destroyed; there is then nothing to erase.
    if (const auto hub = hub_.lock(); hub && id_ != 0) {
        hub->sinks.erase(id_);
    }
    hub_.reset();
    id_ = 0;
}

UpdateHub::UpdateHub() : state_(std::make_shared<detail::UpdateHubState>()) {}

UpdateHub::Subscription UpdateHub::subscribe(Sink sink) {
    // Ids only grow, so a removed id is never handed out again.
    const std::uint64_t id = state_->next_id++;
    state_->sinks.emplace(id, std::make_shared<const Sink>(std::move(sink)));
    return Subscription(state_, id);
}

void UpdateHub::publish(const nlohmann::json& update) {
    const auto type = update.find("type");
    if (!update.is_object() || type == update.end() || !type->is_string()) {
        log_error("bridge update without a type dropped");
        return;
    }
    const std::string text = notification("update", update);
    // Sinks may unsubscribe others while this runs: send only to those still subscribed.
    const std::vector snapshot(state_->sinks.begin(), state_->sinks.end());
    for (const auto& [id, sink] : snapshot) {
        // Sinks erased during this publish are skipped; sinks added during it are not in the
        // snapshot and miss this update.
        if (state_->sinks.contains(id)) {
            (*sink)(text);
        }
    }
}

std::size_t UpdateHub::subscriber_count() const {
    return state_->sinks.size();
}

}  // namespace corvexa::bridge
