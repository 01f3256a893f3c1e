// Cancellation scopes. A screen owns one scope and passes it to every call it makes; cancelling
// the scope ends those calls quietly. Asio 1.18 has no per-operation cancellation slots, so an
// operation registers what cancels it (cancel a timer, close a stream) while it runs.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace corvexa {

class CancellationScope;

// Keeps one cancel action registered for as long as it lives.
class CancelRegistration {
  public:
    CancelRegistration() = default;
    CancelRegistration(const CancelRegistration&) = delete;
    CancelRegistration& operator=(const CancelRegistration&) = delete;
    CancelRegistration(CancelRegistration&& other) noexcept;
    CancelRegistration& operator=(CancelRegistration&& other) noexcept;
    ~CancelRegistration();

  private:
    friend class CancellationScope;
    struct State;
    CancelRegistration(std::weak_ptr<State> state, std::uint64_t id);
    void reset();

    std::weak_ptr<State> state_;
    std::uint64_t id_ = 0;
};

// Shared by value: copies refer to the same scope. Used only on the core's event loop.
class CancellationScope {
  public:
    CancellationScope();

    // Runs every registered action once; later registrations run at once.
    void cancel();
    [[nodiscard]] bool cancelled() const;

    // Registers `action` to run on cancel. When the scope is already cancelled it runs now.
    [[nodiscard]] CancelRegistration on_cancel(std::function<void()> action) const;

    // A child scope is cancelled with its parent, and may be cancelled on its own.
    [[nodiscard]] CancellationScope child() const;

  private:
    std::shared_ptr<CancelRegistration::State> state_;
};

}  // namespace corvexa
