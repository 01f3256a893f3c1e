/*
 * Pure decision functions for the navigation guards and the splash screen. Each takes flags and
 * paths that navigation_methods.cpp has already read from the store, and returns an enum or a plan
 * for that file to act on. They keep no state of their own.
 */
#include "app/navigation/navigation_rules.h"

#include <algorithm>

namespace corvexa::app {

LastUrlAction last_url_action(bool restore_application_state, std::string_view full_path) {
    if (!restore_application_state) {
        return LastUrlAction::Remove;
    }
    // Example: with restore on, "/chats/3" gives Store. "/" or "/splash" gives Keep, so the root
    // and splash pages never overwrite the remembered address. With restore off, any path gives
    // Remove.
    return full_path == "/splash" || full_path == "/" ? LastUrlAction::Keep : LastUrlAction::Store;
}

SessionCheck session_check(bool requires_auth, bool has_access_token, std::string_view path) {
    if (!requires_auth) {
        return SessionCheck::None;
    }
    if (has_access_token) {
        return SessionCheck::ValidateToken;
    }
    // Without a token, "/out" itself gets None, so the guard never redirects to the page it is
    // already on.
    return path == "/out" ? SessionCheck::None : SessionCheck::SendToOut;
}

AudioStep audio_step(std::string_view full_path) {
    const auto contains = [full_path](std::string_view part) {
        return full_path.find(part) != std::string_view::npos;
    };
    constexpr std::string_view kKeeping[] = {"/timeline", "/account", "/events",
                                             "/blogs",    "/chats",   "/calls"};
    constexpr std::string_view kPausing[] = {"/create", "/call?", "/edit"};
    // Matching is by substring anywhere in full_path, query included. Example: "/chats/create"
    // holds "/chats" and "/create", so it gives PauseHide; "/settings" holds no kept part, so it
    // gives Close.
    if (std::ranges::none_of(kKeeping, contains)) {
        return AudioStep::Close;
    }
    return std::ranges::any_of(kPausing, contains) ? AudioStep::PauseHide : AudioStep::Keep;
}

std::string_view audio_step_name(AudioStep step) {
    switch (step) {
        case AudioStep::Keep:
            return "keep";
        case AudioStep::PauseHide:
            return "pauseHide";
        case AudioStep::Close:
            return "close";
    }
    // Reached only for a value outside the three enumerators.
    return "close";
}

bool splash_has_session(const SplashInput& input) {
    return input.has_access_token && input.has_profile;
}

SplashPlan splash_plan(const SplashInput& input) {
    if (!splash_has_session(input)) {
        return {.first = "/login", .then = {}};
    }
    if (input.push_link) {
        return {.first = "/timeline", .then = input.push_link};
    }
    if (input.restore_application_state) {
        return {.first = input.last_url.value_or("/timeline"), .then = {}};
    }
    return {.first = "/timeline", .then = {}};
}

}  // namespace corvexa::app
