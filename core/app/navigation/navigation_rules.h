// The decisions the two navigation guards and the splash screen make. Pure functions; the bridge
// methods in navigation_methods.cpp read the store, apply them and act.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace corvexa::app {

// What happens to the remembered last address after a navigation to `full_path`.
enum class LastUrlAction { Store, Remove, Keep };
[[nodiscard]] LastUrlAction last_url_action(bool restore_application_state,
                                            std::string_view full_path);

// What the guard does about the session for a route.
enum class SessionCheck { None, ValidateToken, SendToOut };
[[nodiscard]] SessionCheck session_check(bool requires_auth, bool has_access_token,
                                         std::string_view path);

// What the app-wide audio player does with a voice message playing when the page `full_path`
// is shown: its pages keep it (a bubble's playback moves to it); the pages among them that
// create, call or edit pause and hide it; every other page closes it.
enum class AudioStep { Keep, PauseHide, Close };
[[nodiscard]] AudioStep audio_step(std::string_view full_path);
[[nodiscard]] std::string_view audio_step_name(AudioStep step);

// Where the splash screen goes, given what the store holds and the pending push link.
struct SplashInput {
    bool has_access_token = false;
    bool has_profile = false;
    bool restore_application_state = false;
    std::optional<std::string> last_url;
    std::optional<std::string> push_link;
};

struct SplashPlan {
    // The first replacement.
    std::string first;
    // When a push link is pending: the replacement made `push_link_delay` after the first one.
    std::optional<std::string> then;

    friend bool operator==(const SplashPlan&, const SplashPlan&) = default;
};

inline constexpr int kPushLinkPolls = 10;
inline constexpr std::chrono::milliseconds kPushLinkPollInterval{100};
inline constexpr std::chrono::milliseconds kPushLinkDelay{1000};

// Whether the splash screen may go on at all (both a token and a profile are stored).
[[nodiscard]] bool splash_has_session(const SplashInput& input);
[[nodiscard]] SplashPlan splash_plan(const SplashInput& input);

}  // namespace corvexa::app
