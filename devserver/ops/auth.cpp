// Service "auth": sign-in by a one-time code sent to an e-mail address or a phone number or by a
// QR code, registration, sign-out, and the access token checks and refresh. Every sign-in opens a
// session (sessions.h) that owns the tokens it hands out.
#include "account/account_endpoints.h"
#include "devserver/codes.h"
#include "devserver/ops/qr_login.h"
#include "devserver/ops/services.h"
#include "devserver/ops/sign_in.h"
#include "devserver/profiles.h"
#include "devserver/router.h"
#include "devserver/sessions.h"
#include "devserver/state.h"
#include "net/token_endpoints.h"

namespace corvexa::devserver {
namespace {

// Compared with std::string::size, so this counts bytes: usernames of one or two bytes need an
// invitation code.
constexpr std::size_t kShortestFreeUsername = 3;

// Reaching the handler means the bearer token passed the route's check.
HttpResponse validate_token(Call& /*call*/) {
    return ok({{"valid", true}});
}

HttpResponse refresh_tokens(Call& call) {
    const auto refresh = required_string(call, "refresh");
    // rotate_refresh_token gives a new access and refresh pair, or nothing, which becomes a 401
    // with token_not_valid().
    const auto pair =
        rotate_refresh_token(call.state.db, refresh, call.state.lifetimes, unix_now());
    if (!pair) {
        throw ApiError(401, token_not_valid());
    }
    return ok({{"access", pair->access}, {"refresh", pair->refresh}});
}

HttpResponse request_email_code(Call& call) {
    // The address arrives in the field "data". The challenge payload carries the account id that
    // confirm_sign_in looks up.
    const auto email = required_string(call, "data");
    if (!valid_email(email)) {
        throw bad_request("email", "Enter a valid email address.");
    }
    const auto account = find_account_by_email(call.state.db, email);
    if (!account) {
        throw bad_request("No active account found with the given e-mail address.");
    }
    const auto challenge =
        send_challenge(call.state, purpose::kSignInEmail, email, {{"account_id", account->id}});
    return ok({{"verify_id", challenge.verify_id}});
}

HttpResponse request_phone_code(Call& call) {
    const auto typed = required_string(call, "data");
    // The normalised number is both the lookup key and the destination the code is sent to.
    const auto phone = normalized_phone(typed);
    if (!phone) {
        throw bad_request("phone", "Enter a valid phone number.");
    }
    const auto account = find_account_by_phone(call.state.db, *phone);
    if (!account) {
        throw bad_request("No active account found with the given phone number.");
    }
    const auto challenge =
        send_challenge(call.state, purpose::kSignInPhone, *phone, {{"account_id", account->id}});
    return ok({{"verify_id", challenge.verify_id}});
}

// Both confirmations: the right code for a live challenge of `purpose` opens a session.
HttpResponse confirm_sign_in(Call& call, std::string_view purpose) {
    const auto verify_id = required_string(call, "verify_id");
    const auto code = required_string(call, "verify_token");
    const auto session_name = required_string(call, "session_name");
    const auto device_id = required_string(call, "device_id");
    const auto& body = body_object(call);
    // is_safe_login may be missing or null; when present it must be a boolean, and its value is
    // not read here.
    if (const auto safe = body.find("is_safe_login");
        safe != body.end() && !safe->is_null() && !safe->is_boolean()) {
        throw bad_request("is_safe_login", "Must be a valid boolean.");
    }
    auto& db = call.state.db;
    // Wrong code gives "incorrect code"; not_found gives "expired"; any other result continues
    // with the redeemed challenge.
    const auto redeemed = redeem_challenge(db, verify_id, purpose, code, unix_now());
    if (redeemed.check == CodeCheck::wrong) {
        throw bad_request(kIncorrectCode);
    }
    if (redeemed.check == CodeCheck::not_found) {
        throw bad_request(kCodeExpired);
    }
    const auto account =
        find_account(db, redeemed.challenge->payload.value("account_id", std::int64_t{0}));
    // The account named in the payload may no longer exist; that is reported as an expired code.
    if (!account) {
        throw bad_request(kCodeExpired);
    }
    return ok(open_signed_in_session(call, account->id, session_name, device_id));
}

HttpResponse confirm_email_code(Call& call) {
    return confirm_sign_in(call, purpose::kSignInEmail);
}

HttpResponse confirm_phone_code(Call& call) {
    return confirm_sign_in(call, purpose::kSignInPhone);
}

// The user name must be free and, below kShortestFreeUsername characters, comes only with a
// known invitation code.
void check_new_username(Database& db, const std::string& username,
                        const std::optional<std::string>& access_code) {
    // The checks run in this order. "ab" with no code fails the length rule, while "ab" with an
    // unknown code fails the invitation check first. Any code given must be known, even for a long
    // name.
    if (!valid_username(username)) {
        throw body_not_valid(non_field_error(
            "Enter a valid username. This value may contain only letters, numbers, and @/./+/-/_ "
            "characters."));
    }
    if (access_code && !known_access_code(db, *access_code)) {
        throw body_not_valid(non_field_error("The invitation code is not valid."));
    }
    if (username.size() < kShortestFreeUsername && !access_code) {
        throw body_not_valid(
            non_field_error("Usernames shorter than 3 characters need an invitation code."));
    }
    if (username_taken(db, username)) {
        throw body_not_valid(non_field_error("A user with that username already exists."));
    }
}

HttpResponse request_registration_code(Call& call) {
    auto& db = call.state.db;
    const auto username = required_field(call, "username");
    const auto access_code = optional_string(call, "access_code");
    check_new_username(db, username, access_code);

    const auto email = optional_string(call, "main_email").value_or("");
    const auto typed_phone = optional_string(call, "main_phone").value_or("");
    // Exactly one of the two is needed: this one test refuses both given and neither given.
    if (email.empty() == typed_phone.empty()) {
        throw body_not_valid(non_field_error("Give an e-mail address or a phone number."));
    }
    std::string phone;
    if (!email.empty()) {
        if (!valid_email(email)) {
            throw body_not_valid(field_error("email", "Enter a valid email address."));
        }
        if (find_account_by_email(db, email)) {
            throw body_not_valid(
                field_error("email", "A user with this e-mail address already exists."));
        }
    } else {
        // A phone that cannot be normalised becomes "", which the next line refuses.
        phone = normalized_phone(typed_phone).value_or("");
        if (phone.empty()) {
            throw body_not_valid(non_field_error("Enter a valid phone number."));
        }
        if (find_account_by_phone(db, phone)) {
            throw body_not_valid(non_field_error("A user with this phone number already exists."));
        }
    }
    // Nothing is written to the accounts yet. The username, e-mail and phone wait in the payload,
    // with the unused one as "", and the code goes to whichever contact was given.
    const auto challenge =
        send_challenge(call.state, purpose::kRegistration, email.empty() ? phone : email,
                       {{"username", username}, {"email", email}, {"phone", phone}});
    return ok({{"verify_id", challenge.verify_id}});
}

HttpResponse resend_registration_code(Call& call) {
    const auto verify_id = required_field(call, "verify_id");
    // Only a live registration challenge can be resent. It is dropped before the new one is sent,
    // so the old code stops working. Its destination and payload are copied over unchanged.
    const auto old = find_challenge(call.state.db, verify_id, purpose::kRegistration, unix_now());
    if (!old) {
        throw body_not_valid(field_error("verify_id", kCodeExpired));
    }
    drop_challenge(call.state.db, verify_id);
    const auto challenge =
        send_challenge(call.state, purpose::kRegistration, old->destination, old->payload);
    return ok({{"verify_id", challenge.verify_id}});
}

HttpResponse confirm_registration(Call& call) {
    const auto verify_id = required_field(call, "verify_id");
    const auto code = required_field(call, "verify_token");
    // This route reads the session name from "session", unlike the sign-in routes, which read
    // "session_name".
    const auto session_name = required_field(call, "session");
    const auto device_id = required_field(call, "device_id");
    auto& db = call.state.db;
    const auto now = unix_now();
    const auto redeemed = redeem_challenge(db, verify_id, purpose::kRegistration, code, now);
    if (redeemed.check == CodeCheck::wrong) {
        throw bad_request(kIncorrectCode);
    }
    if (redeemed.check == CodeCheck::not_found) {
        throw body_not_valid(field_error("verify_id", kCodeExpired));
    }
    const auto& wanted = redeemed.challenge->payload;
    const auto username = wanted.value("username", "");
    // Someone may have taken the name or the contact since the code was sent.
    if (username_taken(db, username)) {
        throw bad_request("A user with that username already exists.");
    }
    const auto email = wanted.value("email", "");
    const auto phone = wanted.value("phone", "");
    if ((!email.empty() && find_account_by_email(db, email)) ||
        (!phone.empty() && find_account_by_phone(db, phone))) {
        throw bad_request("A user with this e-mail address or phone number already exists.");
    }
    // The account, its profile and its first session are created under one transaction and
    // committed together.
    Transaction transaction(db);
    const auto account =
        create_account(db, {.username = username, .email = email, .phone = phone}, now);
    ensure_profile(db, account.id, /*showed_onboarding=*/false);
    auto tokens = open_signed_in_session(call, account.id, session_name, device_id);
    transaction.commit();
    return ok(tokens);
}

// A signed-in device vouches for the device showing the QR code: that device gets a session of
// the caller's account, its tokens sent on its qr-login channel.
HttpResponse sign_in_by_qr(Call& call) {
    const auto client_id = required_string(call, "client_id");
    const auto session_name = required_string(call, "session_name");
    const auto device_id = required_string(call, "device_id");
    auto& db = call.state.db;
    Transaction transaction(db);
    // The session belongs to the caller's account but carries the other device's name and id.
    const auto tokens = open_signed_in_session(call, call.signed_in().id, session_name, device_id);
    // The throw comes before commit, so the commit is reached only once the tokens were handed to
    // a device waiting on client_id.
    if (!hand_tokens_to_waiting_device(call.state, client_id, tokens)) {
        throw bad_request("The QR code has expired. Show a new one.");
    }
    transaction.commit();
    return ok(Json::object());
}

HttpResponse sign_out(Call& call) {
    auto& db = call.state.db;
    const auto token = std::string(bearer_token(call.request.authorization).value_or(""));
    // A token tied to a session closes that session. Any other token is removed by its hash, since
    // tokens are looked up through token_hash.
    if (const auto session = token_session(db, token)) {
        close_session(db, *session);
    } else {
        db.execute("DELETE FROM tokens WHERE hash = ?", token_hash(token));
    }
    // Runs after either branch, against the updated database.
    call.state.channels.close_ended_sign_ins(db);
    return ok(Json::object());
}

}  // namespace

void add_auth_routes(Router& router) {
    // Only validate, QR sign-in and sign-out need a bearer token; the code, registration and
    // refresh routes are open.
    router.add({
        route_of(net::kValidateToken, Access::bearer, validate_token),
        route_of(net::kRefreshToken, Access::open, refresh_tokens),
        route_of(account::kRequestEmailCode, Access::open, request_email_code),
        route_of(account::kRequestPhoneCode, Access::open, request_phone_code),
        route_of(account::kConfirmEmailCode, Access::open, confirm_email_code),
        route_of(account::kConfirmPhoneCode, Access::open, confirm_phone_code),
        route_of(account::kRegister, Access::open, request_registration_code),
        route_of(account::kResendRegistrationCode, Access::open, resend_registration_code),
        route_of(account::kConfirmRegistration, Access::open, confirm_registration),
        route_of(account::kQrSignIn, Access::bearer, sign_in_by_qr),
        route_of(account::kSignOut, Access::bearer, sign_out),
    });
}

void add_auth_channels(ChannelRegistry& channels) {
    // The only channel this service registers is the QR login channel that sign_in_by_qr hands
    // tokens to.
    add_qr_login_channel(channels);
}

}  // namespace corvexa::devserver
