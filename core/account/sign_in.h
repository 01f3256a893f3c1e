// The calls of sign-in and registration, and what follows a successful confirmation: the token
// set stored first, then the account refresh, the push sign-in, the key pair, the first day of the
// week, and the page to load. The UI never sees a token: the core stores them itself.
#pragma once

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "account/contact.h"
#include "account/registration_fields.h"
#include "base/cancellation.h"
#include "base/result.h"
#include "base/task.h"
#include "net/api_context.h"

namespace corvexa::account {

// The answer of every confirmation: {access, refresh, enterprise_token}.
struct TokenSet {
    nlohmann::json access;
    nlohmann::json refresh;
    nlohmann::json enterprise_token;
};

// The token set of an answer; an Error when it has no access or refresh text.
[[nodiscard]] Result<TokenSet> token_set_of(const nlohmann::json& answer);

// kRequestEmailCode (the address lower-cased) or kRequestPhoneCode (as typed):
// the verify_id.
Task<Result<std::string>> request_sign_in_code(net::ApiContext& api, ContactKind kind,
                                               std::string text, CancellationScope scope);

struct SignInConfirmation {
    ContactKind kind = ContactKind::Email;
    std::string verify_id;
    std::string code;  // as typed: sent trimmed and upper-cased
    std::string session_name;
    std::string device_id;
    bool is_safe_login = false;
};

Task<Result<TokenSet>> confirm_sign_in_code(net::ApiContext& api, SignInConfirmation confirmation,
                                            CancellationScope scope);

// kRegister: the verify_id.
Task<Result<std::string>> request_registration_code(net::ApiContext& api,
                                                    RegistrationRequest request,
                                                    CancellationScope scope);
// kResendRegistrationCode: the new verify_id.
Task<Result<std::string>> resend_registration_code(net::ApiContext& api, std::string verify_id,
                                                   CancellationScope scope);

struct RegistrationConfirmation {
    std::string verify_id;
    std::string code;  // as typed
    std::string session_name;
    std::string device_id;
};

Task<Result<TokenSet>> confirm_registration(net::ApiContext& api,
                                            RegistrationConfirmation confirmation,
                                            CancellationScope scope);

// The steps of the session start that belong to other areas.
struct SessionStartHooks {
    // Signs the push service in as the stored user name.
    std::function<void(const std::string& username)> push_sign_in;
    // Sign-in: adopts the key pair kept on the server, or makes, stores and uploads a new one.
    std::function<Task<Result<Done>>(CancellationScope)> restore_or_create_key_pair;
    // Registration: makes, stores and uploads a pair when none is stored.
    std::function<Task<Result<Done>>(CancellationScope)> ensure_key_pair;
    // 1 (Monday) or 7 (Sunday) by the location.
    std::function<int()> first_day_of_week;
    // Told when each step begins (1..steps).
    std::function<void(int step, int steps)> progress;
};

inline constexpr int kSessionStartSteps = 5;
// A step of the session start that failed without an answer or with a server fault is tried
// again, up to this many times in all, after a pause.
inline constexpr int kSessionStartAttempts = 3;
inline constexpr std::chrono::milliseconds kSessionStartRetryPause{1000};

// Stores enterprise_token, refresh and access (and is_safe_login when given).
Task<> store_token_set(store::Store& store, const TokenSet& tokens,
                       std::optional<bool> is_safe_login);

// A session start ends in one of two states. Signed in: every step done (steps that failed for
// want of an answer or by a server fault are tried again). Signed out: when a step still fails,
// or the start is cancelled once the tokens are stored, the new server session is closed and
// the keys the start wrote are removed (end_unfinished_session) before the failure is returned.

// After a sign-in by code: stores the tokens and is_safe_login, refreshes the account, signs the
// push service in, restores or creates the key pair and sends the first day of the week. The
// page to load: "/timeline" when stored_account_showed_onboarding is true, else "/onboarding".
Task<Result<std::string>> start_signed_in_session(net::ApiContext& api,
                                                  const SessionStartHooks& hooks, TokenSet tokens,
                                                  bool is_safe_login, CancellationScope scope);

// After registration: the same with a key pair made only when none is stored; always
// "/onboarding".
Task<Result<std::string>> start_registered_session(net::ApiContext& api,
                                                   const SessionStartHooks& hooks, TokenSet tokens,
                                                   CancellationScope scope);

// Closes the server session of the stored tokens (a failure is logged) and removes the tokens,
// the safe sign-in flag, the profile and personal fields, and the key pair from the store.
Task<> end_unfinished_session(net::ApiContext& api);

// kEditAccountInfo with week_start.
Task<Result<Done>> send_week_start(net::ApiContext& api, int week_start, CancellationScope scope);

}  // namespace corvexa::account
