// The bridge methods of the sign-in and registration screens (account_methods.h lists them). The
// core keeps each screen's state: its device id, session name, verify_id, countdown and the
// sign-in screen's qr-login channel.
#include <chrono>
#include <memory>
#include <optional>

#include "account/account_methods.h"
#include "account/code_step.h"
#include "account/contact.h"
#include "account/countdown_ticker.h"
#include "account/method_params.h"
#include "account/notices.h"
#include "account/qr_login_screen.h"
#include "account/registration_fields.h"
#include "account/session_start_hooks.h"
#include "account/sign_in.h"
#include "base/asio.h"
#include "store/device_id.h"
#include "store/keys/account.h"

namespace corvexa::account {
namespace {

using nlohmann::json;
namespace account_keys = store::keys::account;

// What the sign-in screen keeps between its calls.
struct LoginScreen {
    std::string device_id;
    std::string session_name;
    bool safe_login = false;
    std::string sent_text;  // the text of the last code request that was made
    std::string verify_id;
};

// What the registration screen keeps between its calls.
struct RegisterScreen {
    std::string verify_id;
};

struct State {
    explicit State(AccountServices services_in)
        : services(std::move(services_in)),
          hooks(session_start_hooks(corvexa::keys::KeyServices{.api = services.api,
                                                               .pool = services.pool,
                                                               .user_agent = services.user_agent,
                                                               .save_file = nullptr},
                                    services.preferred_languages)),
          login_countdown(services.api.sleep, countdown_publisher("login")),
          register_countdown(services.api.sleep, countdown_publisher("register")),
          channels{.api = services.api, .connector = connector},
          qr(services.api, channels) {
        hooks.progress = [this](int step, int steps) {
            publish({{"type", "auth.progress"}, {"step", step}, {"steps", steps}});
        };
    }

    void publish(const json& update) const {
        if (services.api.publish_update) {
            services.api.publish_update(update);
        }
    }

    CountdownTicker::Publish countdown_publisher(std::string screen) {
        return [this, screen = std::move(screen)](const ResendCountdown& countdown) {
            publish({{"type", "auth.countdown"},
                     {"screen", screen},
                     {"seconds", countdown.seconds_left()},
                     {"label", countdown.label_suffix()},
                     {"resendEnabled", countdown.resend_enabled()}});
        };
    }

    AccountServices services;
    SessionStartHooks hooks;
    std::optional<LoginScreen> login;
    std::optional<RegisterScreen> registration;
    // A screen is left when it says so, or when the call that opened it is cancelled (the page's
    // bridge connection ended, e.g. by a full page load).
    CancelRegistration login_opener;
    CancelRegistration register_opener;
    CountdownTicker login_countdown;
    CountdownTicker register_countdown;
    // The sign-in screen's qr-login channel: its tokens never leave the core.
    net::WebSocketConnector connector;
    net::ChannelContext channels;
    QrLoginWaiter qr;
};

using SharedState = std::shared_ptr<State>;

json with_notice(json answer, const std::optional<ShownNotice>& notice) {
    if (notice) {
        answer.update(notice_json(*notice));
    }
    return answer;
}

Task<LoginScreen> open_login_screen(SharedState state) {
    LoginScreen screen;
    screen.device_id =
        co_await store::load_device_id(state->services.api.store, state->services.user_agent());
    screen.session_name = make_session_name(std::chrono::system_clock::now(), screen.device_id);
    co_return screen;
}

void leave_login(State& state) {
    state.login_countdown.stop();
    state.qr.stop();
    state.login.reset();
}

void leave_register(State& state) {
    state.register_countdown.stop();
    state.registration.reset();
}

// Leaves the screen when `opener` is cancelled.
CancelRegistration left_with(const CancellationScope& opener, const SharedState& state,
                             void (*leave)(State&)) {
    return opener.on_cancel([weak = std::weak_ptr<State>(state), leave] {
        if (const auto alive = weak.lock()) {
            leave(*alive);
        }
    });
}

Task<Result<json>> open_login(SharedState state, CancellationScope opener) {
    const json access =
        co_await state->services.api.store.get(store::Record::Account, account_keys::kAccessToken);
    if (access.is_string() && !access.get<std::string>().empty()) {
        co_return json{{"signedIn", true}};
    }
    state->login_opener = CancelRegistration();  // a screen opened before no longer counts
    leave_login(*state);
    state->login = co_await open_login_screen(state);
    state->login_opener = left_with(opener, state, leave_login);
    if (!state->login) {  // cancelled meanwhile
        co_return NoResult{};
    }
    const asio::any_io_executor loop = co_await asio::this_coro::executor;
    state->login_countdown.restart(loop);
    Result<Done> waiting =
        co_await state->qr.start(state->login->device_id, state->login->session_name);
    if (waiting.is_error()) {
        log_failure(waiting.error(), "The qr-login channel did not open");
    }
    co_return json{{"signedIn", false}};
}

Task<Result<json>> close_login(SharedState state) {
    leave_login(*state);
    co_return json::object();
}

Task<Result<json>> set_safe_login(SharedState state) {
    if (!state->login) {
        state->login = co_await open_login_screen(state);
    }
    state->login->safe_login = true;
    co_return json::object();
}

Task<Result<json>> qr_text(SharedState state) {
    const auto text = state->qr.qr_text();
    co_return json{{"text", text ? json(*text) : json(nullptr)}};
}

Task<Result<json>> check_contact(json params) {
    const auto text = text_param(params, "text");
    if (!text) {
        co_return invalid_param("text");
    }
    const auto region = sms_blocked_region(*text);
    co_return json{{"blockedRegion", region ? json(*region) : json(nullptr)}};
}

// "Send code" and "Resend code": one code request for `text`.
Task<Result<json>> request_code(SharedState state, std::string text, CancellationScope scope) {
    const ContactKind kind = classify_contact(text);
    if (kind == ContactKind::Invalid) {
        co_return with_notice(json{{"sent", false}},
                              ShownNotice{.notice = Notice::EnterEmailOrPhone, .text = {}});
    }
    if (!state->login) {
        state->login = co_await open_login_screen(state);
    }
    Result<std::string> verify_id =
        co_await request_sign_in_code(state->services.api, kind, text, scope);
    if (verify_id.is_no_result() || !state->login) {  // cancelled, or the screen was left
        co_return NoResult{};
    }
    // Whatever the request's outcome, the countdown starts again.
    const asio::any_io_executor loop = co_await asio::this_coro::executor;
    state->login_countdown.restart(loop);
    if (verify_id.is_error()) {
        log_failure(verify_id.error(), "Code request failed");
        co_return with_notice(json{{"sent", false}}, code_request_notice(kind, verify_id.error()));
    }
    state->login->sent_text = std::move(text);
    state->login->verify_id = std::move(verify_id.value());
    co_return json{{"sent", true},
                   {"kind", contact_kind_name(kind)},
                   {"deliveryToast", kind == ContactKind::Email}};
}

Task<Result<json>> send_code(SharedState state, json params, CancellationScope scope) {
    auto text = text_param(params, "text");
    if (!text) {
        co_return invalid_param("text");
    }
    co_return co_await request_code(std::move(state), std::move(*text), std::move(scope));
}

Task<Result<json>> resend_code(SharedState state, CancellationScope scope) {
    if (!state->login || state->login->sent_text.empty()) {
        co_return json{{"sent", false}};
    }
    std::string text = state->login->sent_text;
    co_return co_await request_code(std::move(state), std::move(text), std::move(scope));
}

Task<Result<json>> confirm_code(SharedState state, json params, CancellationScope scope) {
    const auto code = text_param(params, "code");
    if (!code) {
        co_return invalid_param("code");
    }
    if (!state->login || state->login->verify_id.empty()) {
        co_return json{{"signedIn", false}};
    }
    const LoginScreen screen = *state->login;
    const ContactKind kind = confirmation_kind(screen.sent_text);
    if (kind == ContactKind::Invalid) {
        co_return json{{"signedIn", false}};
    }
    SignInConfirmation confirmation{.kind = kind,
                                    .verify_id = screen.verify_id,
                                    .code = *code,
                                    .session_name = screen.session_name,
                                    .device_id = screen.device_id,
                                    .is_safe_login = screen.safe_login};
    Result<TokenSet> tokens =
        co_await confirm_sign_in_code(state->services.api, std::move(confirmation), scope);
    if (tokens.is_no_result()) {
        co_return NoResult{};
    }
    if (tokens.is_error()) {
        log_failure(tokens.error(), "Code confirmation failed");
        co_return with_notice(json{{"signedIn", false}}, sign_in_confirm_notice(tokens.error()));
    }
    Result<std::string> next = co_await start_signed_in_session(
        state->services.api, state->hooks, std::move(tokens.value()), screen.safe_login, scope);
    if (!next.has_value()) {
        if (next.is_error()) {
            log_failure(next.error(), "Starting the session failed");
            co_return with_notice(json{{"signedIn", false}}, sign_in_confirm_notice(next.error()));
        }
        co_return NoResult{};
    }
    state->login_countdown.stop();
    state->qr.stop();
    co_return json{{"signedIn", true}, {"next", next.value()}};
}

Task<Result<json>> registration_fields(json params) {
    const std::string username = username_field_text(optional_text(params, "username"));
    const bool invitation_shown =
        params.is_object() && params.value("invitationShown", json(false)) == json(true);
    const auto region = sms_blocked_region(optional_text(params, "contact"));
    co_return json{
        {"username", username},
        {"invitationCode", invitation_code_text(optional_text(params, "invitationCode"))},
        {"showHint", shows_invitation_hint(username, invitation_shown)},
        {"blockedRegion", region ? json(*region) : json(nullptr)}};
}

Task<Result<json>> open_register(SharedState state, CancellationScope opener) {
    state->register_opener = CancelRegistration();
    leave_register(*state);
    state->registration = RegisterScreen{};
    state->register_opener = left_with(opener, state, leave_register);
    co_return json::object();
}

Task<Result<json>> close_register(SharedState state) {
    leave_register(*state);
    co_return json::object();
}

Task<Result<json>> register_account(SharedState state, json params, CancellationScope scope) {
    const RegistrationCheck check =
        check_registration(username_field_text(optional_text(params, "username")),
                           invitation_code_text(optional_text(params, "invitationCode")),
                           optional_text(params, "contact"));
    if (!check.request) {
        co_return with_notice(json{{"sent", false}}, registration_problem_notice(*check.problem));
    }
    Result<std::string> verify_id =
        co_await request_registration_code(state->services.api, *check.request, scope);
    if (verify_id.is_no_result()) {
        co_return NoResult{};
    }
    if (verify_id.is_error()) {
        log_failure(verify_id.error(), "Registration code request failed");
        co_return with_notice(json{{"sent", false}},
                              registration_request_notice(verify_id.error()));
    }
    state->registration = RegisterScreen{.verify_id = std::move(verify_id.value())};
    const asio::any_io_executor loop = co_await asio::this_coro::executor;
    state->register_countdown.restart(loop);
    co_return json{{"sent", true}, {"deliveryToast", true}};
}

Task<Result<json>> resend_registration(SharedState state, CancellationScope scope) {
    if (!state->registration || state->registration->verify_id.empty()) {
        co_return json{{"sent", false}};
    }
    Result<std::string> verify_id = co_await resend_registration_code(
        state->services.api, state->registration->verify_id, scope);
    if (verify_id.is_no_result() || !state->registration) {  // cancelled, or the screen was left
        co_return NoResult{};
    }
    const asio::any_io_executor loop = co_await asio::this_coro::executor;
    state->register_countdown.restart(loop);
    if (verify_id.is_error()) {
        log_failure(verify_id.error(), "Registration code resend failed");
        co_return with_notice(json{{"sent", false}}, registration_resend_notice(verify_id.error()));
    }
    state->registration->verify_id = std::move(verify_id.value());
    co_return json{{"sent", true}};
}

Task<Result<json>> confirm_registration_code(SharedState state, json params,
                                             CancellationScope scope) {
    const auto code = text_param(params, "code");
    if (!code) {
        co_return invalid_param("code");
    }
    if (!state->registration || state->registration->verify_id.empty()) {
        co_return json{{"registered", false}};
    }
    std::string verify_id = state->registration->verify_id;
    const std::string device_id =
        co_await store::load_device_id(state->services.api.store, state->services.user_agent());
    RegistrationConfirmation confirmation{
        .verify_id = std::move(verify_id),
        .code = *code,
        .session_name = make_session_name(std::chrono::system_clock::now(), device_id),
        .device_id = device_id};
    Result<TokenSet> tokens =
        co_await confirm_registration(state->services.api, std::move(confirmation), scope);
    if (tokens.is_no_result()) {
        co_return NoResult{};
    }
    if (tokens.is_error()) {
        log_failure(tokens.error(), "Registration confirmation failed");
        co_return with_notice(json{{"registered", false}},
                              registration_confirm_notice(tokens.error()));
    }
    Result<std::string> next = co_await start_registered_session(state->services.api, state->hooks,
                                                                 std::move(tokens.value()), scope);
    if (!next.has_value()) {
        if (next.is_error()) {
            log_failure(next.error(), "Starting the session failed");
            co_return with_notice(json{{"registered", false}},
                                  registration_confirm_notice(next.error()));
        }
        co_return NoResult{};
    }
    state->register_countdown.stop();
    co_return json{{"registered", true}, {"next", next.value()}};
}

}  // namespace

void add_sign_in_methods(bridge::MethodRegistry& registry, AccountServices services) {
    const auto state = std::make_shared<State>(std::move(services));
    registry
        .add("auth.openLogin",
             [state](json, CancellationScope scope) { return open_login(state, std::move(scope)); })
        .add("auth.closeLogin", [state](json, CancellationScope) { return close_login(state); })
        .add("auth.setSafeLogin",
             [state](json, CancellationScope) { return set_safe_login(state); })
        .add("auth.qrText", [state](json, CancellationScope) { return qr_text(state); })
        .add("auth.checkContact",
             [](json params, CancellationScope) { return check_contact(std::move(params)); })
        .add("auth.sendCode",
             [state](json params, CancellationScope scope) {
                 return send_code(state, std::move(params), std::move(scope));
             })
        .add(
            "auth.resendCode",
            [state](json, CancellationScope scope) { return resend_code(state, std::move(scope)); })
        .add("auth.confirmCode",
             [state](json params, CancellationScope scope) {
                 return confirm_code(state, std::move(params), std::move(scope));
             })
        .add("auth.registrationFields",
             [](json params, CancellationScope) { return registration_fields(std::move(params)); })
        .add("auth.openRegister",
             [state](json, CancellationScope scope) {
                 return open_register(state, std::move(scope));
             })
        .add("auth.closeRegister",
             [state](json, CancellationScope) { return close_register(state); })
        .add("auth.register",
             [state](json params, CancellationScope scope) {
                 return register_account(state, std::move(params), std::move(scope));
             })
        .add("auth.resendRegistration",
             [state](json, CancellationScope scope) {
                 return resend_registration(state, std::move(scope));
             })
        .add("auth.confirmRegistration", [state](json params, CancellationScope scope) {
            return confirm_registration_code(state, std::move(params), std::move(scope));
        });
}

}  // namespace corvexa::account
