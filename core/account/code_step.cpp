/*
 * Implements the code step's text normalisation, the resend countdown's tick and label, and the
 * session name built from the clock and the device id.
 */
#include "account/code_step.h"

#include "account/text_case.h"

namespace corvexa::account {

std::string verify_token_text(std::string_view typed) {
    return upper_case(trimmed(typed));
}

bool ResendCountdown::tick() {
    // At 0 the countdown stays at 0 and never goes negative, so resend_enabled stays true.
    if (seconds_left_ == 0) {
        return false;
    }
    --seconds_left_;
    return true;
}

std::string ResendCountdown::label_suffix() const {
    if (seconds_left_ == 0) {
        return {};
    }
    return " (" + std::to_string(seconds_left_) + "s) ";
}

std::string make_session_name(std::chrono::system_clock::time_point now,
                              std::string_view device_id) {
    // Milliseconds since the epoch joined to the device id: 1234 ms and device "abc" give
    // "1234_abc".
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    return std::to_string(milliseconds) + "_" + std::string(device_id);
}

}  // namespace corvexa::account
