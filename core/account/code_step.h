// The code step shared by sign-in and registration: the code as it is sent, and the resend
// countdown ("Resend code" stays disabled for 90 seconds after each code request).
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace corvexa::account {

// `verify_token` as sent: trimmed and upper-cased (the field upper-cases while typing too).
[[nodiscard]] std::string verify_token_text(std::string_view typed);

class ResendCountdown {
  public:
    static constexpr int kSeconds = 90;
    static constexpr std::chrono::seconds kTick{1};

    // Starts again from kSeconds.
    void restart() { seconds_left_ = kSeconds; }
    // One tick passed; false once the countdown is over (it stays at 0).
    bool tick();

    [[nodiscard]] int seconds_left() const { return seconds_left_; }
    [[nodiscard]] bool resend_enabled() const { return seconds_left_ == 0; }
    // What follows the "Resend code" label: " (" + seconds + "s) " while running, else nothing.
    [[nodiscard]] std::string label_suffix() const;

  private:
    int seconds_left_ = 0;
};

// Made once when the sign-in screen opens (registration: at confirmation): the milliseconds since
// the Unix epoch, "_", and the device id.
[[nodiscard]] std::string make_session_name(std::chrono::system_clock::time_point now,
                                            std::string_view device_id);

}  // namespace corvexa::account
