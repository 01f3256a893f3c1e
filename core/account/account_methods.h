// Bridge methods of sign-in, registration, QR sign-in, sessions and the account refresh. The UI
// never holds a token, a verify_id or a device id: the core keeps each screen's state and answers
// what to show.
//
// Sign-in screen (/login):
//   auth.openLogin {} -> {signedIn, pushUsername}
//                                         signedIn: a token is stored (go to /timeline); otherwise
//                                         the screen's device id and session name are made and the
//                                         resend countdown starts. pushUsername: the stored user
//                                         name the push service signs in as (null when none)
//   auth.closeLogin {}                    the countdown and the qr-login channel stop
//   auth.qrText {} -> {text}              the login QR text to show (null until the channel
//                                         gave a client_id); later ones come as updates
//   auth.setSafeLogin {}                  the logo's double click: safe sign-in for this screen
//   auth.checkContact {text} -> {blockedRegion}   a region code when SMS cannot reach the number
//   auth.sendCode {text} -> {sent, kind?, deliveryToast?, notice?}
//   auth.resendCode {} -> as auth.sendCode, with the text of the last code request
//   auth.confirmCode {code} -> {signedIn, next?, notice?, step?}     next: the page to load in
//       full. Either signed in, or signed out again: when the session could not be started
//       after the code was accepted, its tokens are gone, step is "contact" (the challenge is
//       used up) and notice is session_not_started
// Registration screen (/register):
//   auth.registrationFields {username, invitationCode, contact, invitationShown}
//       -> {username, invitationCode, showHint, blockedRegion}    the fields as they must read
//   auth.openRegister {} / auth.closeRegister {}
//   auth.register {username, invitationCode, contact} -> {sent, deliveryToast?, notice?}
//   auth.resendRegistration {} -> {sent, notice?}
//   auth.confirmRegistration {code} -> {registered, next?, notice?, step?}   as auth.confirmCode;
//       step "fields" when the session could not be started
// QR sign-in from a signed-in device (/scan-qr):
//   auth.scanText {text} -> {action: "digitalId" | "signIn" | "ignored", sent?}
// Sessions (/account/session-management):
//   sessions.list {fetch} -> {current, others}      the stored list unless fetch is true
//   sessions.rename {sessionId, name} -> {name, current, others}
//   sessions.close {sessionId} -> {closedCurrent}
//   sessions.closeOthers {}
// Account:
//   account.refresh {}
//
// Updates: {"type": "auth.countdown", "screen": "login"|"register", "seconds", "label",
// "resendEnabled"}, {"type": "auth.progress", "step", "steps"} while a session starts,
// {"type": "push.signIn", "username"} for the UI's push service, and from the qr-login channel
// {"type": "auth.qrText", "text"} and {"type": "auth.qrSignedIn"} (qr_login_screen.h).
// A notice is {"notice": name, "text"?} (notices.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/thread_pool.h"
#include "bridge/method_registry.h"
#include "net/api_context.h"

namespace corvexa::account {

struct AccountServices {
    net::ApiContext& api;
    // Key generation runs here.
    ThreadPool& pool;
    // The web view's user agent (part of the device id) and preferred languages (the first day of
    // the week), as the UI reported them when it started.
    std::function<std::string()> user_agent;
    std::function<std::vector<std::string>()> preferred_languages;
};

void add_account_methods(bridge::MethodRegistry& registry, AccountServices services);

// Its two halves: the screens before sign-in (auth.* but scanText), and the signed-in client's
// methods (auth.scanText, sessions.*, account.refresh).
void add_sign_in_methods(bridge::MethodRegistry& registry, AccountServices services);
void add_signed_in_methods(bridge::MethodRegistry& registry, net::ApiContext& api);

}  // namespace corvexa::account
