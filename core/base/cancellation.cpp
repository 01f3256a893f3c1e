/*
 * Cancellation scopes share one State: a cancelled flag, an id counter and a map of pending
 * actions. on_cancel stores an action under a fresh id and returns a registration holding a weak
 * pointer to the state and that id. Dropping the registration erases the action, and the weak
 * pointer lets a registration outlive its scope. A child scope's link to its parent is a
 * registration kept in the child's own state, so the link is erased when the child's state goes.
 */
#include "base/cancellation.h"

#include <utility>

namespace corvexa {

struct CancelRegistration::State {
    bool cancelled = false;
    // Ids start at 1 because id 0 marks a registration that holds nothing.
    std::uint64_t next_id = 1;
    // Ordered by id, so cancel runs actions in the order they were registered.
    std::map<std::uint64_t, std::function<void()>> actions;
    // Keeps a child's link to its parent alive as long as the child lives.
    CancelRegistration parent_link;
};

CancelRegistration::CancelRegistration(std::weak_ptr<State> state, std::uint64_t id)
    : state_(std::move(state)), id_(id) {}

// The moved-from registration is left with id 0 and no state, so its destructor erases nothing.
CancelRegistration::CancelRegistration(CancelRegistration&& other) noexcept
    : state_(std::move(other.state_)), id_(std::exchange(other.id_, 0)) {}

CancelRegistration& CancelRegistration::operator=(CancelRegistration&& other) noexcept {
    // Without this guard, reset() would erase this registration's own action before taking it
    // over.
    if (this != &other) {
        reset();
        state_ = std::move(other.state_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

CancelRegistration::~CancelRegistration() {
    reset();
}

void CancelRegistration::reset() {
    // When the scope is already gone, lock fails and there is nothing to erase.
    if (auto state = state_.lock(); state && id_ != 0) {
        state->actions.erase(id_);
    }
    state_.reset();
    id_ = 0;
}

CancellationScope::CancellationScope() : state_(std::make_shared<CancelRegistration::State>()) {}

void CancellationScope::cancel() {
    // A second cancel returns here, so each action runs at most once.
    if (state_->cancelled) {
        return;
    }
    state_->cancelled = true;
    // Actions may unregister others while running, so take them out first.
    auto actions = std::exchange(state_->actions, {});
    for (auto& [id, action] : actions) {
        action();
    }
}

bool CancellationScope::cancelled() const {
    return state_->cancelled;
}

CancelRegistration CancellationScope::on_cancel(std::function<void()> action) const {
    // Already cancelled: the action runs now, and the empty registration returned has nothing to
    // erase.
    if (state_->cancelled) {
        action();
        return {};
    }
    const std::uint64_t id = state_->next_id++;
    state_->actions.emplace(id, std::move(action));
    return CancelRegistration(state_, id);
}

CancellationScope CancellationScope::child() const {
    CancellationScope child_scope;
    // Weak, so the parent's action does not keep the child's state alive; once the child is gone,
    // the action does nothing.
    std::weak_ptr<CancelRegistration::State> weak_child = child_scope.state_;
    child_scope.state_->parent_link = on_cancel([weak_child] {
        if (auto state = weak_child.lock()) {
            CancellationScope scope;
            // Reuses cancel() by wrapping the child's state in a temporary scope, replacing the
            // fresh state its constructor made.
            scope.state_ = std::move(state);
            scope.cancel();
        }
    });
    return child_scope;
}

}  // namespace corvexa
