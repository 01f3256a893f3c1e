// The update stream: the core publishes changes ({"type": ..., ...}) and every connected UI
// receives them as the notification {"jsonrpc":"2.0","method":"update","params":{...}}.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace corvexa::bridge {

namespace detail {
struct UpdateHubState;
}  // namespace detail

// Used on the loop only.
class UpdateHub {
  public:
    // Receives the notification's text, ready to send.
    using Sink = std::function<void(const std::string& text)>;

    // Keeps a sink subscribed for as long as it lives; may outlive the hub.
    class Subscription {
      public:
        Subscription() = default;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        Subscription(Subscription&& other) noexcept;
        Subscription& operator=(Subscription&& other) noexcept;
        ~Subscription();

        void reset();

      private:
        friend class UpdateHub;
        Subscription(std::weak_ptr<detail::UpdateHubState> hub, std::uint64_t id);

        std::weak_ptr<detail::UpdateHubState> hub_;
        std::uint64_t id_ = 0;
    };

    UpdateHub();

    [[nodiscard]] Subscription subscribe(Sink sink);

    // Sends `update` to every subscriber. An update must be an object with a string "type";
    // anything else is logged and dropped. A sink may subscribe or unsubscribe while it runs.
    void publish(const nlohmann::json& update);

    [[nodiscard]] std::size_t subscriber_count() const;

  private:
    std::shared_ptr<detail::UpdateHubState> state_;
};

}  // namespace corvexa::bridge
