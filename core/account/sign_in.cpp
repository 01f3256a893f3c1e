/*
 * Runs the sign-in and registration calls and the session start that follows a confirmed code.
 * Request and confirm calls turn the service's answer into a verify_id or a TokenSet. The start
 * functions then store the tokens, run start_session's steps in order (account refresh, push
 * sign-in, key pair, first day of the week) while reporting each step to the progress hook, and
 * pick the page to load. Steps that talk to the service go through with_retries, and finish_or_end
 * ends the session and clears kSessionStartKeys whenever a start returns without a value.
 */
#include "account/sign_in.h"

#include "account/account_endpoints.h"
#include "account/account_refresh.h"
#include "account/code_step.h"
#include "account/text_case.h"
#include "base/log.h"
#include "net/endpoint.h"
#include "store/keys/account.h"

namespace corvexa::account {
namespace {

using nlohmann::json;
namespace keys = store::keys::account;

// Passes the failure of a valueless result on as another type: its Error, or NoResult when it was
// cancelled. A result that holds a value would also yield NoResult, so callers check has_value()
// first.
template <class T, class U>
Result<T> failure_of(const Result<U>& result) {
    if (result.is_error()) {
        return result.error();
    }
    return NoResult{};
}

Result<std::string> verify_id_of(const Result<json>& answer) {
    if (!answer.has_value()) {
        return failure_of<std::string>(answer);
    }
    const json& body = answer.value();
    // A missing or null verify_id becomes a local Error with status 0 that carries the body.
    if (!body.is_object() || !body.contains("verify_id") || body["verify_id"].is_null()) {
        return Error{.status = 0, .message = "the answer has no verify_id", .body = body};
    }
    const json& id = body["verify_id"];
    // A numeric id is kept as its text, so 42 becomes "42" and callers always hold a string.
    return id.is_string() ? id.get<std::string>() : id.dump();
}

Result<TokenSet> tokens_of(const Result<json>& answer) {
    if (!answer.has_value()) {
        return failure_of<TokenSet>(answer);
    }
    return token_set_of(answer.value());
}

// The progress hook is optional; the steps run the same without it.
void report(const SessionStartHooks& hooks, int step) {
    if (hooks.progress) {
        hooks.progress(step, kSessionStartSteps);
    }
}

// Status 0 marks a failure without an answer or one made locally, and 500 and above are server
// faults. Anything else, such as 401 or 422, is returned at once, since repeating the call would
// get the same answer.
bool worth_retrying(const Error& error) {
    return error.status == 0 || error.status >= 500;
}

using Step = std::function<Task<Result<Done>>()>;

// Runs `step` until it succeeds, is cancelled, fails in a way that repeating cannot mend, or has
// had kSessionStartAttempts tries.
Task<Result<Done>> with_retries(net::ApiContext& api, const Step& step,
                                const CancellationScope& scope) {
    // For example, attempt 1 fails with 503 and is followed by a 1000 ms pause. Attempt 2 fails
    // with status 0 and another pause follows. If attempt 3 also fails, that failure is returned,
    // because attempt now equals kSessionStartAttempts (3). A 400 on attempt 1 returns straight
    // away.
    for (int attempt = 1;; ++attempt) {
        Result<Done> done = co_await step();
        if (done.has_value() || done.is_no_result() || attempt == kSessionStartAttempts ||
            !worth_retrying(done.error())) {
            co_return done;
        }
        debug_log(done.error().message, "A session start step failed; trying it again:");
        // A cancelled pause ends with NoResult rather than the last error, so the caller sees a
        // cancellation.
        if (co_await api.sleep(kSessionStartRetryPause, scope) == SleepOutcome::Cancelled) {
            co_return NoResult{};
        }
    }
}

// The steps both starts share after the tokens are stored. `key_pair` is the start's own step.
Task<Result<Done>> start_session(
    net::ApiContext& api, const SessionStartHooks& hooks,
    const std::function<Task<Result<Done>>(CancellationScope)>& key_pair, CancellationScope scope) {
    // The caller reports step 1 before it stores the tokens; this function reports 2 through
    // kSessionStartSteps (5).
    report(hooks, 2);
    // The step lambdas capture by reference. This works because each with_retries call is awaited
    // inside this frame.
    const Step refresh = [&api, &scope]() { return refresh_account(api, scope); };
    Result<Done> refreshed = co_await with_retries(api, refresh, scope);
    if (!refreshed.has_value()) {
        co_return refreshed;
    }
    report(hooks, 3);
    // The push sign-in is neither retried nor able to fail the start. It is skipped when no user
    // name text is stored once the refresh is done.
    if (hooks.push_sign_in) {
        const json username = co_await api.store.get(store::Record::Account, keys::kUsername);
        if (username.is_string()) {
            hooks.push_sign_in(username.get<std::string>());
        }
    }
    report(hooks, 4);
    // When the key_pair hook is empty, this step is skipped, and the start can still succeed.
    if (key_pair) {
        const Step make_keys = [&key_pair, &scope]() { return key_pair(scope); };
        Result<Done> keys_ready = co_await with_retries(api, make_keys, scope);
        if (!keys_ready.has_value()) {
            co_return keys_ready;
        }
    }
    report(hooks, kSessionStartSteps);
    if (hooks.first_day_of_week) {
        // The hook is asked only once, outside the retried step, so every attempt sends the same
        // value.
        const int week_start = hooks.first_day_of_week();
        const Step send = [&api, week_start, &scope]() {
            return send_week_start(api, week_start, scope);
        };
        Result<Done> sent = co_await with_retries(api, send, scope);
        if (!sent.has_value()) {
            co_return sent;
        }
    }
    co_return Done{};
}

// What a session start writes that must not outlive a start that did not finish.
constexpr std::string_view kSessionStartKeys[] = {
    keys::kAccessToken, keys::kRefreshToken, keys::kEnterpriseToken, keys::kIsSafeLogin,
    keys::kProfile,     keys::kUsername,     keys::kFirstName,       keys::kLastName,
    keys::kThirdName,   keys::kMainEmail,    keys::kMainPhone,       keys::kExtraEmails,
    keys::kExtraPhones, keys::kAvatar,       keys::kPublicKey,       keys::kPrivateKey,
};

// The start's own outcome, after ending the session when it did not finish.
Task<Result<Done>> finish_or_end(net::ApiContext& api, Result<Done> started) {
    // Any outcome without a value, whether an Error or a cancellation, ends the session, and the
    // original outcome is still returned.
    if (!started.has_value()) {
        co_await end_unfinished_session(api);
    }
    co_return started;
}

}  // namespace

Result<TokenSet> token_set_of(const json& answer) {
    const auto text_field = [&answer](std::string_view name) {
        return answer.is_object() && answer.contains(name) && answer[name].is_string();
    };
    // Checking the fields first also proves that answer is an object before value() reads it;
    // value() would throw on other types.
    if (!text_field("access") || !text_field("refresh")) {
        return Error{.status = 0, .message = "the answer has no token set", .body = nullptr};
    }
    // A missing enterprise_token becomes null rather than an Error.
    return TokenSet{.access = answer["access"],
                    .refresh = answer["refresh"],
                    .enterprise_token = answer.value("enterprise_token", json(nullptr))};
}

Task<Result<std::string>> request_sign_in_code(net::ApiContext& api, ContactKind kind,
                                               std::string text, CancellationScope scope) {
    const bool email = kind == ContactKind::Email;
    // Email addresses are lower-cased; a phone number is sent as typed.
    json args{{"data", email ? lower_case(text) : std::move(text)}};
    // Any kind other than Email uses kRequestPhoneCode. request_code rejects Invalid before it
    // calls this.
    Result<json> answer = co_await net::call(api, email ? kRequestEmailCode : kRequestPhoneCode,
                                             std::move(args), std::move(scope));
    co_return verify_id_of(answer);
}

Task<Result<TokenSet>> confirm_sign_in_code(net::ApiContext& api, SignInConfirmation confirmation,
                                            CancellationScope scope) {
    // Unlike a registration confirmation, this sends the name under session_name and adds
    // is_safe_login.
    json args{{"verify_id", std::move(confirmation.verify_id)},
              {"verify_token", verify_token_text(confirmation.code)},
              {"session_name", std::move(confirmation.session_name)},
              {"device_id", std::move(confirmation.device_id)},
              {"is_safe_login", confirmation.is_safe_login}};
    // Only Phone picks the phone endpoint; every other kind confirms by email.
    const Endpoint& endpoint =
        confirmation.kind == ContactKind::Phone ? kConfirmPhoneCode : kConfirmEmailCode;
    Result<json> answer = co_await net::call(api, endpoint, std::move(args), std::move(scope));
    co_return tokens_of(answer);
}

Task<Result<std::string>> request_registration_code(net::ApiContext& api,
                                                    RegistrationRequest request,
                                                    CancellationScope scope) {
    json args{{"username", std::move(request.username)}};
    // Optional fields are added only when they are set, so absent ones are never sent as null.
    if (request.access_code) {
        args["access_code"] = std::move(*request.access_code);
    }
    if (request.main_email) {
        args["main_email"] = std::move(*request.main_email);
    }
    if (request.main_phone) {
        args["main_phone"] = std::move(*request.main_phone);
    }
    Result<json> answer = co_await net::call(api, kRegister, std::move(args), std::move(scope));
    co_return verify_id_of(answer);
}

Task<Result<std::string>> resend_registration_code(net::ApiContext& api, std::string verify_id,
                                                   CancellationScope scope) {
    json args{{"verify_id", std::move(verify_id)}};
    Result<json> answer =
        co_await net::call(api, kResendRegistrationCode, std::move(args), std::move(scope));
    co_return verify_id_of(answer);
}

Task<Result<TokenSet>> confirm_registration(net::ApiContext& api,
                                            RegistrationConfirmation confirmation,
                                            CancellationScope scope) {
    json args{{"verify_id", std::move(confirmation.verify_id)},
              {"verify_token", verify_token_text(confirmation.code)},
              {"session", std::move(confirmation.session_name)},
              {"device_id", std::move(confirmation.device_id)}};
    Result<json> answer =
        co_await net::call(api, kConfirmRegistration, std::move(args), std::move(scope));
    co_return tokens_of(answer);
}

Task<> store_token_set(store::Store& store, const TokenSet& tokens,
                       std::optional<bool> is_safe_login) {
    auto account = store.record(store::Record::Account);
    co_await account.set(keys::kEnterpriseToken, tokens.enterprise_token);
    co_await account.set(keys::kRefreshToken, tokens.refresh);
    // Access is written last. So a non-empty stored access token, which open_login takes as signed
    // in, appears only after enterprise_token and refresh are written.
    co_await account.set(keys::kAccessToken, tokens.access);
    // Registration passes nullopt, which leaves any stored kIsSafeLogin as it was.
    if (is_safe_login) {
        co_await account.set(keys::kIsSafeLogin, *is_safe_login);
    }
}

Task<Result<std::string>> start_signed_in_session(net::ApiContext& api,
                                                  const SessionStartHooks& hooks, TokenSet tokens,
                                                  bool is_safe_login, CancellationScope scope) {
    report(hooks, 1);
    co_await store_token_set(api.store, tokens, is_safe_login);
    Result<Done> started = co_await finish_or_end(
        api,
        co_await start_session(api, hooks, hooks.restore_or_create_key_pair, std::move(scope)));
    if (!started.has_value()) {
        co_return failure_of<std::string>(started);
    }
    // Anything but a stored true leads to "/onboarding", including a missing value.
    const json showed = co_await api.store.get(store::Record::Account, keys::kShowedOnboarding);
    co_return std::string(showed == json(true) ? "/timeline" : "/onboarding");
}

Task<Result<std::string>> start_registered_session(net::ApiContext& api,
                                                   const SessionStartHooks& hooks, TokenSet tokens,
                                                   CancellationScope scope) {
    report(hooks, 1);
    co_await store_token_set(api.store, tokens, std::nullopt);
    // Registration passes ensure_key_pair where sign-in passes restore_or_create_key_pair.
    Result<Done> started = co_await finish_or_end(
        api, co_await start_session(api, hooks, hooks.ensure_key_pair, std::move(scope)));
    if (!started.has_value()) {
        co_return failure_of<std::string>(started);
    }
    co_return std::string("/onboarding");
}

Task<> end_unfinished_session(net::ApiContext& api) {
    // A scope of its own: the sign-in's may be the one that was cancelled.
    const CancellationScope closing;
    const Result<json> closed = co_await net::call(api, kSignOut, json::object(), closing);
    // A failed close at the service is only logged, and the local keys are still removed.
    if (closed.is_error()) {
        log_error("Closing the unfinished session at the service failed:", closed.error().message);
    }
    // Every key in kSessionStartKeys is removed, whether the sign-out call succeeded or not.
    for (const std::string_view key : kSessionStartKeys) {
        co_await api.store.remove(store::Record::Account, key);
    }
}

Task<Result<Done>> send_week_start(net::ApiContext& api, int week_start, CancellationScope scope) {
    json args{{"week_start", week_start}};
    Result<json> answer =
        co_await net::call(api, kEditAccountInfo, std::move(args), std::move(scope));
    // The answer's body is not read; only success matters.
    if (!answer.has_value()) {
        co_return failure_of<Done>(answer);
    }
    co_return Done{};
}

}  // namespace corvexa::account
