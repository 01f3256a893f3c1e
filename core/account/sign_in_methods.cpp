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
#include "account/notices.h"
#include "account/qr_login_screen.h"
#include "account/registration_fields.h"
#include "account/session_start_hooks.h"
#include "account/sign_in.h"
#include "base/asio.h"
#include "base/failure.h"
#include "bridge/typed_method.h"
#include "contract/account.h"
#include "store/device_id.h"
#include "store/keys/account.h"
#include "store/keys/settings.h"

namespace corvexa::account {
namespace {

using nlohmann::json;
namespace account_keys = store::keys::account;
namespace api = contract::account;

// What the sign-in screen keeps between its calls.
struct LoginScreen {
    // Loaded from the store through load_device_id when the screen opens, and sent with every
    // confirmation.
    std::string device_id;
    // Made from the opening time and the device id, so each opening of the screen names a new
    // session.
    std::string session_name;
    // Set by set_safe_login. It goes into the confirmation and, through start_signed_in_session,
    // into the store.
    bool safe_login = false;
    std::string sent_text;  // the text of the last code request that was made
    // The challenge of the last successful request. It is empty before any request and is cleared
    // once a session start fails after using it.
    std::string verify_id;
};

// What the registration screen keeps between its calls.
struct RegisterScreen {
    // Empty until register_account succeeds; resend and confirm refuse to run without it.
    std::string verify_id;
};

// One State serves every method that add_sign_in_methods registers. The methods read or replace
// the two optional screens and share the same services, hooks, countdowns and qr waiter.
struct State {
    // Members are built in declaration order, and the initializers depend on it: hooks reads
    // services, channels refers to connector, and qr uses channels. The progress hook and the
    // countdown publishers capture this, so the State must stay where it was built;
    // add_sign_in_methods keeps it in one shared_ptr.
    explicit State(AccountServices services_in)
        : services(std::move(services_in)),
          hooks(session_start_hooks(services.keys, services.preferred_languages)),
          login_countdown(services.api.sleep, countdown_publisher("login")),
          register_countdown(services.api.sleep, countdown_publisher("register")),
          connector(services.api.http.tls()),
          channels{.api = services.api, .connector = connector},
          qr(services.api, channels) {
        // The progress hook is set here, not by session_start_hooks, because it publishes through
        // this State.
        hooks.progress = [this](int step, int steps) {
            publish(api::AuthProgressUpdate{.step = step, .steps = steps});
        };
    }

    // Without a publish_update callback, every update is dropped.
    void publish(const json& update) const {
        if (services.api.publish_update) {
            services.api.publish_update(update);
        }
    }

    CountdownTicker::Publish countdown_publisher(std::string screen) {
        // The screen name is copied into the lambda, so each ticker reports under its own name,
        // "login" or "register".
        return [this, screen = std::move(screen)](const ResendCountdown& countdown) {
            publish(api::AuthCountdownUpdate{.screen = screen,
                                             .seconds = countdown.seconds_left(),
                                             .label = countdown.label_suffix(),
                                             .resend_enabled = countdown.resend_enabled()});
        };
    }

    AccountServices services;
    SessionStartHooks hooks;
    // Empty while the sign-in screen is not open; request_code and set_safe_login open it on
    // demand.
    std::optional<LoginScreen> login;
    std::optional<RegisterScreen> registration;
    // A screen is left when it says so, or when the call that opened it is cancelled (the page's
    // bridge connection ended, e.g. by a full page load).
    CancelRegistration login_opener;
    CancelRegistration register_opener;
    // Restarted when the screen opens and after each code request. It is stopped when the screen
    // is left or a session start succeeds.
    CountdownTicker login_countdown;
    CountdownTicker register_countdown;
    // The sign-in screen's qr-login channel: its tokens never leave the core.
    net::WebSocketConnector connector;
    net::ChannelContext channels;
    QrLoginWaiter qr;
};

using SharedState = std::shared_ptr<State>;

// The answer with the notice to show, if any (notices.h names them).
template <class Answer>
Answer with_notice(Answer answer, const std::optional<ShownNotice>& notice) {
    // Without a notice, the answer is returned unchanged.
    if (notice) {
        answer.notice = std::string(notice_name(notice->notice));
        // Only ServerText notices carry the service's own words; the others send just the notice
        // name.
        if (notice->notice == Notice::ServerText) {
            answer.text = notice->text;
        }
    }
    return answer;
}

// A session start that failed after the code was accepted: signed out again, told plainly, and
// the screen goes back to `step` (its first) since the challenge is used up.
template <class Answer>
Answer session_not_started(Answer answer, std::string step) {
    // For example, "contact" sends the sign-in screen back to its first step, and "fields" does
    // the same for registration.
    answer.step = std::move(step);
    return with_notice(std::move(answer),
                       ShownNotice{.notice = Notice::SessionNotStarted, .text = {}});
}

Task<LoginScreen> open_login_screen(SharedState state) {
    LoginScreen screen;
    // The device id comes from load_device_id with the user agent, and the session name pairs the
    // current time with it.
    screen.device_id =
        co_await store::load_device_id(state->services.api.store, state->services.user_agent());
    screen.session_name = make_session_name(std::chrono::system_clock::now(), screen.device_id);
    co_return screen;
}

void leave_login(State& state) {
    // Stops the countdown's updates and the qr-login wait before the screen's state is dropped.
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
    // Captures a weak_ptr because the returned registration is stored inside State, and a
    // shared_ptr here would keep State alive through its own member. When State is already gone at
    // cancellation, nothing happens.
    return opener.on_cancel([weak = std::weak_ptr<State>(state), leave] {
        if (const auto alive = weak.lock()) {
            leave(*alive);
        }
    });
}

Task<Result<api::AuthOpenLogin::Result>> open_login(SharedState state, CancellationScope opener) {
    // The push service signs in again as a stored user name whenever this screen opens, unless
    // the push switch of the settings is off.
    const json username =
        co_await state->services.api.store.get(store::Record::Account, account_keys::kUsername);
    // A missing push setting counts as on; only a stored false turns it off.
    const json push_switch = co_await state->services.api.store.get(
        store::Record::Settings, store::keys::settings::kPushNotifications);
    std::optional<std::string> push_username;
    if (push_switch != json(false) && username.is_string() &&
        !username.get<std::string>().empty()) {
        push_username = username.get<std::string>();
    }
    const json access =
        co_await state->services.api.store.get(store::Record::Account, account_keys::kAccessToken);
    // A non-empty stored access token means a session is already signed in. In that case no screen
    // state is made, no countdown starts and no qr channel opens.
    if (access.is_string() && !access.get<std::string>().empty()) {
        co_return api::AuthOpenLogin::Result{.signed_in = true, .push_username = push_username};
    }
    state->login_opener = CancelRegistration();  // a screen opened before no longer counts
    // Leaving first stops any countdown or qr wait of an earlier opening before fresh state
    // replaces it.
    leave_login(*state);
    state->login = co_await open_login_screen(state);
    // The registration is made after the await, so it ties the new screen to this call's opener.
    state->login_opener = left_with(opener, state, leave_login);
    if (!state->login) {  // cancelled meanwhile
        co_return NoResult{};
    }
    const asio::any_io_executor loop = co_await asio::this_coro::executor;
    state->login_countdown.restart(loop);
    // A qr channel that fails to open is only logged, and the screen still opens for sign-in by
    // code.
    Result<Done> waiting =
        co_await state->qr.start(state->login->device_id, state->login->session_name);
    if (waiting.is_error()) {
        log_failure(waiting.error(), "The qr-login channel did not open");
    }
    co_return api::AuthOpenLogin::Result{.signed_in = false, .push_username = push_username};
}

Task<Result<Done>> close_login(SharedState state) {
    leave_login(*state);
    co_return Done{};
}

// Opens the screen state if there is none, so the flag lasts until the screen is left; leaving
// resets it to false.
Task<Result<Done>> set_safe_login(SharedState state) {
    if (!state->login) {
        state->login = co_await open_login_screen(state);
    }
    state->login->safe_login = true;
    co_return Done{};
}

Task<Result<api::AuthQrText::Result>> qr_text(SharedState state) {
    // Reads whatever the qr waiter holds now; it does not check whether a screen is open.
    co_return api::AuthQrText::Result{.text = state->qr.qr_text()};
}

Task<Result<api::AuthCheckContact::Result>> check_contact(api::AuthCheckContact::Params params) {
    // Uses no state: only the typed text is examined.
    co_return api::AuthCheckContact::Result{.blocked_region = sms_blocked_region(params.text)};
}

// "Send code" and "Resend code": one code request for `text`.
Task<Result<api::CodeRequestAnswer>> request_code(SharedState state, std::string text,
                                                  CancellationScope scope) {
    // An Invalid contact is answered locally with a notice, without opening the screen or calling
    // the service.
    const ContactKind kind = classify_contact(text);
    if (kind == ContactKind::Invalid) {
        co_return with_notice(api::CodeRequestAnswer{.sent = false},
                              ShownNotice{.notice = Notice::EnterEmailOrPhone, .text = {}});
    }
    // Opening the screen here lets a code be sent even when open_login has not run.
    if (!state->login) {
        state->login = co_await open_login_screen(state);
    }
    Result<std::string> verify_id =
        co_await request_sign_in_code(state->services.api, kind, text, scope);
    // This also covers leave_login running during the call: the result is dropped and the
    // countdown is not restarted.
    if (verify_id.is_no_result() || !state->login) {  // cancelled, or the screen was left
        co_return NoResult{};
    }
    // Whatever the request's outcome, the countdown starts again.
    const asio::any_io_executor loop = co_await asio::this_coro::executor;
    state->login_countdown.restart(loop);
    // On failure, sent_text and verify_id keep their earlier values, so a later resend or confirm
    // uses the last successful request.
    if (verify_id.is_error()) {
        log_failure(verify_id.error(), "Code request failed");
        co_return with_notice(api::CodeRequestAnswer{.sent = false},
                              code_request_notice(kind, verify_id.error()));
    }
    state->login->sent_text = std::move(text);
    state->login->verify_id = std::move(verify_id.value());
    // The delivery toast is requested only for email codes.
    co_return api::CodeRequestAnswer{.sent = true,
                                     .kind = std::string(contact_kind_name(kind)),
                                     .delivery_toast = kind == ContactKind::Email};
}

Task<Result<api::CodeRequestAnswer>> send_code(SharedState state, api::AuthSendCode::Params params,
                                               CancellationScope scope) {
    co_return co_await request_code(std::move(state), std::move(params.text), std::move(scope));
}

Task<Result<api::CodeRequestAnswer>> resend_code(SharedState state, CancellationScope scope) {
    // When nothing has been sent yet, the answer is "not sent", with no notice and no service
    // call.
    if (!state->login || state->login->sent_text.empty()) {
        co_return api::CodeRequestAnswer{.sent = false};
    }
    // Read before state is moved into request_code.
    std::string text = state->login->sent_text;
    co_return co_await request_code(std::move(state), std::move(text), std::move(scope));
}

Task<Result<api::AuthConfirmCode::Result>> confirm_code(SharedState state,
                                                        api::AuthConfirmCode::Params params,
                                                        CancellationScope scope) {
    using Answer = api::AuthConfirmCode::Result;
    // Without a verify_id (no code sent yet, or one cleared by a failed start), the answer is "not
    // signed in", with no notice.
    if (!state->login || state->login->verify_id.empty()) {
        co_return Answer{.signed_in = false};
    }
    // Copied because the screen can be left while the awaits below run.
    const LoginScreen screen = *state->login;
    // The kind, and so the endpoint, comes from the text the code was sent to. An Invalid kind
    // stops here without a call.
    const ContactKind kind = confirmation_kind(screen.sent_text);
    if (kind == ContactKind::Invalid) {
        co_return Answer{.signed_in = false};
    }
    SignInConfirmation confirmation{.kind = kind,
                                    .verify_id = screen.verify_id,
                                    .code = std::move(params.code),
                                    .session_name = screen.session_name,
                                    .device_id = screen.device_id,
                                    .is_safe_login = screen.safe_login};
    Result<TokenSet> tokens =
        co_await confirm_sign_in_code(state->services.api, std::move(confirmation), scope);
    // When the call is cancelled, the screen gets no answer.
    if (tokens.is_no_result()) {
        co_return NoResult{};
    }
    // A rejected code keeps verify_id, so the user can type the code again.
    if (tokens.is_error()) {
        log_failure(tokens.error(), "Code confirmation failed");
        co_return with_notice(Answer{.signed_in = false}, sign_in_confirm_notice(tokens.error()));
    }
    Result<std::string> next = co_await start_signed_in_session(
        state->services.api, state->hooks, std::move(tokens.value()), screen.safe_login, scope);
    if (!next.has_value()) {
        // Signed out again, and the challenge is used up: the screen starts over from the contact.
        if (state->login) {
            // The screen may have been left during the start, in which case there is nothing to
            // clear.
            state->login->verify_id.clear();
        }
        if (next.is_error()) {
            log_failure(next.error(), "Starting the session failed");
            co_return session_not_started(Answer{.signed_in = false}, "contact");
        }
        // A cancelled start has also ended the session, but the screen gets no answer.
        co_return NoResult{};
    }
    // The login state is kept after success; only its countdown and qr wait stop.
    state->login_countdown.stop();
    state->qr.stop();
    co_return Answer{.signed_in = true, .next = std::move(next.value())};
}

Task<Result<api::AuthRegistrationFields::Result>> registration_fields(
    api::AuthRegistrationFields::Params params) {
    // Each field is shaped as the screen should show it. Missing fields count as empty text or
    // false.
    std::string username = username_field_text(params.username.value_or(""));
    const bool show_hint = shows_invitation_hint(username, params.invitation_shown.value_or(false));
    co_return api::AuthRegistrationFields::Result{
        .username = std::move(username),
        .invitation_code = invitation_code_text(params.invitation_code.value_or("")),
        .show_hint = show_hint,
        .blocked_region = sms_blocked_region(params.contact.value_or(""))};
}

Task<Result<Done>> open_register(SharedState state, CancellationScope opener) {
    // Follows the same order as open_login: drop the earlier opener's registration, leave the
    // screen, then open it with an empty verify_id tied to this opener.
    state->register_opener = CancelRegistration();
    leave_register(*state);
    state->registration = RegisterScreen{};
    state->register_opener = left_with(opener, state, leave_register);
    co_return Done{};
}

Task<Result<Done>> close_register(SharedState state) {
    leave_register(*state);
    co_return Done{};
}

Task<Result<api::AuthRegister::Result>> register_account(SharedState state,
                                                         api::AuthRegister::Params params,
                                                         CancellationScope scope) {
    using Answer = api::AuthRegister::Result;
    // Local checks run first. A problem is answered with its notice and no service call is made.
    const RegistrationCheck check = check_registration(
        username_field_text(params.username.value_or("")),
        invitation_code_text(params.invitation_code.value_or("")), params.contact.value_or(""));
    if (!check.request) {
        co_return with_notice(Answer{.sent = false}, registration_problem_notice(*check.problem));
    }
    Result<std::string> verify_id =
        co_await request_registration_code(state->services.api, *check.request, scope);
    if (verify_id.is_no_result()) {
        co_return NoResult{};
    }
    if (verify_id.is_error()) {
        log_failure(verify_id.error(), "Registration code request failed");
        co_return with_notice(Answer{.sent = false},
                              registration_request_notice(verify_id.error()));
    }
    // The screen state is replaced with the new verify_id, even if the screen was not open or was
    // left during the request.
    state->registration = RegisterScreen{.verify_id = std::move(verify_id.value())};
    const asio::any_io_executor loop = co_await asio::this_coro::executor;
    state->register_countdown.restart(loop);
    co_return Answer{.sent = true, .delivery_toast = true};
}

Task<Result<api::AuthResendRegistration::Result>> resend_registration(SharedState state,
                                                                      CancellationScope scope) {
    using Answer = api::AuthResendRegistration::Result;
    if (!state->registration || state->registration->verify_id.empty()) {
        co_return Answer{.sent = false};
    }
    Result<std::string> verify_id = co_await resend_registration_code(
        state->services.api, state->registration->verify_id, scope);
    // If the screen was left during the call, its result is dropped.
    if (verify_id.is_no_result() || !state->registration) {  // cancelled, or the screen was left
        co_return NoResult{};
    }
    // As with sign-in codes, the countdown restarts whether or not the resend succeeded. A failed
    // resend keeps the old verify_id.
    const asio::any_io_executor loop = co_await asio::this_coro::executor;
    state->register_countdown.restart(loop);
    if (verify_id.is_error()) {
        log_failure(verify_id.error(), "Registration code resend failed");
        co_return with_notice(Answer{.sent = false}, registration_resend_notice(verify_id.error()));
    }
    state->registration->verify_id = std::move(verify_id.value());
    co_return Answer{.sent = true};
}

Task<Result<api::AuthConfirmRegistration::Result>> confirm_registration_code(
    SharedState state, api::AuthConfirmRegistration::Params params, CancellationScope scope) {
    using Answer = api::AuthConfirmRegistration::Result;
    if (!state->registration || state->registration->verify_id.empty()) {
        co_return Answer{.registered = false};
    }
    // Copied before the awaits, since the screen can be left while they run.
    std::string verify_id = state->registration->verify_id;
    // The device id is loaded when the code is confirmed rather than kept by the screen, and the
    // session name is made at the same moment.
    const std::string device_id =
        co_await store::load_device_id(state->services.api.store, state->services.user_agent());
    RegistrationConfirmation confirmation{
        .verify_id = std::move(verify_id),
        .code = std::move(params.code),
        .session_name = make_session_name(std::chrono::system_clock::now(), device_id),
        .device_id = device_id};
    Result<TokenSet> tokens =
        co_await confirm_registration(state->services.api, std::move(confirmation), scope);
    if (tokens.is_no_result()) {
        co_return NoResult{};
    }
    // A rejected code keeps verify_id, so the code can be typed again.
    if (tokens.is_error()) {
        log_failure(tokens.error(), "Registration confirmation failed");
        co_return with_notice(Answer{.registered = false},
                              registration_confirm_notice(tokens.error()));
    }
    Result<std::string> next = co_await start_registered_session(state->services.api, state->hooks,
                                                                 std::move(tokens.value()), scope);
    if (!next.has_value()) {
        // The account exists but this session was closed: the screen starts over.
        if (state->registration) {
            state->registration->verify_id.clear();
        }
        if (next.is_error()) {
            log_failure(next.error(), "Starting the session failed");
            co_return session_not_started(Answer{.registered = false}, "fields");
        }
        co_return NoResult{};
    }
    // The registration state is kept after success; only its countdown stops.
    state->register_countdown.stop();
    co_return Answer{.registered = true, .next = std::move(next.value())};
}

}  // namespace

void add_sign_in_methods(bridge::MethodRegistry& registry, AccountServices services) {
    using bridge::add_method;
    // A single State is shared by the registered lambdas, and each copy of the shared_ptr keeps it
    // alive as long as that lambda exists.
    const auto state = std::make_shared<State>(std::move(services));
    add_method<api::AuthOpenLogin>(registry,
                                   [state](api::AuthOpenLogin::Params, CancellationScope scope) {
                                       return open_login(state, std::move(scope));
                                   });
    // Close, safe-login and qr-text calls ignore their cancellation scope, since they do not wait
    // on the service.
    add_method<api::AuthCloseLogin>(
        registry,
        [state](api::AuthCloseLogin::Params, CancellationScope) { return close_login(state); });
    add_method<api::AuthSetSafeLogin>(registry,
                                      [state](api::AuthSetSafeLogin::Params, CancellationScope) {
                                          return set_safe_login(state);
                                      });
    add_method<api::AuthQrText>(
        registry, [state](api::AuthQrText::Params, CancellationScope) { return qr_text(state); });
    // check_contact and registration_fields capture nothing, because they need no screen state.
    add_method<api::AuthCheckContact>(registry,
                                      [](api::AuthCheckContact::Params params, CancellationScope) {
                                          return check_contact(std::move(params));
                                      });
    add_method<api::AuthSendCode>(
        registry, [state](api::AuthSendCode::Params params, CancellationScope scope) {
            return send_code(state, std::move(params), std::move(scope));
        });
    add_method<api::AuthResendCode>(registry,
                                    [state](api::AuthResendCode::Params, CancellationScope scope) {
                                        return resend_code(state, std::move(scope));
                                    });
    add_method<api::AuthConfirmCode>(
        registry, [state](api::AuthConfirmCode::Params params, CancellationScope scope) {
            return confirm_code(state, std::move(params), std::move(scope));
        });
    add_method<api::AuthRegistrationFields>(
        registry, [](api::AuthRegistrationFields::Params params, CancellationScope) {
            return registration_fields(std::move(params));
        });
    add_method<api::AuthOpenRegister>(
        registry, [state](api::AuthOpenRegister::Params, CancellationScope scope) {
            return open_register(state, std::move(scope));
        });
    add_method<api::AuthCloseRegister>(registry,
                                       [state](api::AuthCloseRegister::Params, CancellationScope) {
                                           return close_register(state);
                                       });
    add_method<api::AuthRegister>(
        registry, [state](api::AuthRegister::Params params, CancellationScope scope) {
            return register_account(state, std::move(params), std::move(scope));
        });
    add_method<api::AuthResendRegistration>(
        registry, [state](api::AuthResendRegistration::Params, CancellationScope scope) {
            return resend_registration(state, std::move(scope));
        });
    add_method<api::AuthConfirmRegistration>(
        registry, [state](api::AuthConfirmRegistration::Params params, CancellationScope scope) {
            return confirm_registration_code(state, std::move(params), std::move(scope));
        });
}

}  // namespace corvexa::account
