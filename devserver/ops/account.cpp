// Service "account": the caller's account info record and its edit, and the extra e-mail
// addresses and phone numbers (added unverified, verified by a one-time code).
#include "account/account_endpoints.h"
#include "devserver/codes.h"
#include "devserver/db.h"
#include "devserver/ops/services.h"
#include "devserver/ops/sign_in.h"
#include "devserver/profiles.h"
#include "devserver/router.h"
#include "devserver/state.h"

namespace corvexa::devserver {
namespace {

// Passed to the contact helpers as the kind, and used as the JSON key of a contact record, which
// has_extra_contact reads back.
constexpr std::string_view kEmail = "email";
constexpr std::string_view kPhone = "phone";
// Inclusive bounds for week_day fields, so 0 or 8 is refused.
constexpr int kMonday = 1;
constexpr int kSunday = 7;

// Renders the account that signed_in() returns for the bearer caller.
HttpResponse account_info(Call& call) {
    return ok(account_info_json(call.state.db, call.signed_in()));
}

// Checks one editable field's value; 400 naming the field when it does not fit.
void check_profile_value(std::string_view field, ProfileValue kind, const Json& value) {
    // Only the JSON type is checked for text and boolean fields. week_day needs an integer from 1
    // to 7, and time_zone is judged by valid_time_zone.
    switch (kind) {
        case ProfileValue::text:
            if (!value.is_string()) {
                throw bad_request(field, "Not a valid string.");
            }
            return;
        case ProfileValue::boolean:
            if (!value.is_boolean()) {
                throw bad_request(field, "Must be a valid boolean.");
            }
            return;
        case ProfileValue::week_day:
            if (!value.is_number_integer() || value.get<std::int64_t>() < kMonday ||
                value.get<std::int64_t>() > kSunday) {
                throw bad_request(field, "Enter a day from 1 (Monday) to 7 (Sunday).");
            }
            return;
        case ProfileValue::time_zone:
            if (!value.is_string() || !valid_time_zone(value.get<std::string>())) {
                throw bad_request(field, "Enter a zone from \"UTC -12:00\" to \"UTC +12:00\".");
            }
            return;
    }
}

// Every field is optional; a null one is left as it is. All are checked before any is written.
HttpResponse edit_account_info(Call& call) {
    // The first loop only validates, so one bad field throws before anything is written.
    const auto& body = body_object(call);
    auto& db = call.state.db;
    auto account = call.signed_in();
    for (const auto& field : profile_fields()) {
        if (const auto value = body.find(field.name); value != body.end() && !value->is_null()) {
            check_profile_value(field.name, field.value, *value);
        }
    }
    // A name that optional_string does not give keeps the value already on the account.
    auto first_name = optional_string(call, "first_name").value_or(account.first_name);
    auto last_name = optional_string(call, "last_name").value_or(account.last_name);
    // The names and every non-null profile field are written before a single commit, so they land
    // together.
    Transaction transaction(db);
    set_account_names(db, account.id, first_name, last_name);
    for (const auto& field : profile_fields()) {
        if (const auto value = body.find(field.name); value != body.end() && !value->is_null()) {
            set_profile_field(db, account.id, field.name, *value);
        }
    }
    transaction.commit();
    // Updates the local copy so that the response shows the new names.
    account.first_name = std::move(first_name);
    account.last_name = std::move(last_name);
    return ok(account_info_json(db, account));
}

HttpResponse extra_emails(Call& call) {
    return ok(extra_contacts_json(call.state.db, call.signed_in().id, kEmail));
}

HttpResponse extra_phones(Call& call) {
    return ok(extra_contacts_json(call.state.db, call.signed_in().id, kPhone));
}

// Adds the contact unverified and sends it a code: the record with its verify_id.
Json add_and_challenge(Call& call, std::string_view kind, const std::string& value,
                       std::string_view purpose) {
    // The contact is stored before the code is sent. The payload carries the account id and the
    // value, which confirm_extra later checks and verifies.
    const auto id = add_extra_contact(call.state.db, call.signed_in().id, kind, value);
    const auto challenge = send_challenge(call.state, purpose, value,
                                          {{"account_id", call.signed_in().id}, {"value", value}});
    return {{"id", id},
            {std::string(kind), value},
            {"is_verified", false},
            {"verify_id", challenge.verify_id}};
}

bool has_extra_contact(Call& call, std::string_view kind, std::string_view value) {
    // Scans only this account's extra contacts, comparing the field named by `kind`; a record
    // without it counts as "".
    for (const auto& record : extra_contacts_json(call.state.db, call.signed_in().id, kind)) {
        if (record.value(std::string(kind), "") == value) {
            return true;
        }
    }
    return false;
}

HttpResponse add_extra_email(Call& call) {
    const auto email = required_string(call, "email");
    if (!valid_email(email)) {
        throw bad_request("email", "Enter a valid email address.");
    }
    // An address is taken when find_account_by_email matches it or when this account already lists
    // it as an extra.
    if (find_account_by_email(call.state.db, email) || has_extra_contact(call, kEmail, email)) {
        throw bad_request("email", "Email already taken.");
    }
    return ok(add_and_challenge(call, kEmail, email, purpose::kExtraEmail));
}

std::string checked_phone(const Call& call) {
    // The normalised form is what gets stored, compared and deleted, so the same number typed two
    // ways matches.
    const auto phone = normalized_phone(required_string(call, "phone"));
    if (!phone) {
        throw bad_request("phone", "Enter a valid phone number.");
    }
    return *phone;
}

HttpResponse add_extra_phone(Call& call) {
    const auto phone = checked_phone(call);
    if (find_account_by_phone(call.state.db, phone) || has_extra_contact(call, kPhone, phone)) {
        throw bad_request("phone", "Phone number already taken.");
    }
    return ok(add_and_challenge(call, kPhone, phone, purpose::kExtraPhone));
}

HttpResponse resend_extra_phone(Call& call) {
    const auto phone = checked_phone(call);
    // Only a phone already on the account can be resent. add_and_challenge runs again, which also
    // calls add_extra_contact for that value, and only the new verify_id is returned.
    if (!has_extra_contact(call, kPhone, phone)) {
        throw not_found();
    }
    return ok({{"verify_id",
                add_and_challenge(call, kPhone, phone, purpose::kExtraPhone).at("verify_id")}});
}

HttpResponse confirm_extra(Call& call, std::string_view kind, std::string_view purpose) {
    const auto verify_id = required_string(call, "verify_id");
    const auto code = required_string(call, "verify_token");
    const auto redeemed = redeem_challenge(call.state.db, verify_id, purpose, code, unix_now());
    // A wrong code gives "incorrect code". Anything else without a challenge, or a challenge whose
    // payload names another account, counts as expired.
    if (redeemed.check == CodeCheck::wrong) {
        throw bad_request(kIncorrectCode);
    }
    const auto* challenge = redeemed.challenge ? &*redeemed.challenge : nullptr;
    if (challenge == nullptr ||
        challenge->payload.value("account_id", std::int64_t{0}) != call.signed_in().id) {
        throw bad_request(kCodeExpired);
    }
    // The contact verified is the one in the challenge payload, not anything sent in this request.
    verify_extra_contact(call.state.db, call.signed_in().id, kind,
                         challenge->payload.value("value", ""));
    return ok(Json::object());
}

HttpResponse confirm_extra_email(Call& call) {
    return confirm_extra(call, kEmail, purpose::kExtraEmail);
}

HttpResponse confirm_extra_phone(Call& call) {
    return confirm_extra(call, kPhone, purpose::kExtraPhone);
}

HttpResponse delete_extra(Call& call, std::string_view kind, const std::string& value) {
    // 404 when the helper reports that nothing matched.
    if (!delete_extra_contact(call.state.db, call.signed_in().id, kind, value)) {
        throw not_found();
    }
    return ok(Json::object());
}

HttpResponse delete_extra_email(Call& call) {
    // E-mail is deleted as typed; a phone is normalised first, so it matches the stored form.
    return delete_extra(call, kEmail, required_string(call, "email"));
}

HttpResponse delete_extra_phone(Call& call) {
    return delete_extra(call, kPhone, checked_phone(call));
}

// The main e-mail address and phone number. add -> {verify_id, main_email | phone}: the code goes
// to the new address; confirm makes it the main one; delete is refused while the other is empty.
std::string checked_email(const Call& call, std::string_view field) {
    // Takes the field name so that the 400 names the field the caller used.
    auto email = required_string(call, field);
    if (!valid_email(email)) {
        throw bad_request(field, "Enter a valid email address.");
    }
    return email;
}

Json challenge_main(Call& call, std::string_view purpose, const std::string& value) {
    // Unlike an extra contact, nothing is stored here; only the verify_id comes back, and the
    // value waits in the payload until confirm_main.
    return send_challenge(call.state, purpose, value,
                          {{"account_id", call.signed_in().id}, {"value", value}})
        .verify_id;
}

HttpResponse add_main_email(Call& call) {
    const auto email = checked_email(call, "main_email");
    // Refused whenever find_account_by_email matches the address.
    if (find_account_by_email(call.state.db, email)) {
        throw bad_request("main_email", "Email already taken.");
    }
    return ok(
        {{"verify_id", challenge_main(call, purpose::kMainEmail, email)}, {"main_email", email}});
}

HttpResponse add_main_phone(Call& call) {
    const auto phone = checked_phone(call);
    if (find_account_by_phone(call.state.db, phone)) {
        throw bad_request("phone", "Phone number already taken.");
    }
    return ok({{"verify_id", challenge_main(call, purpose::kMainPhone, phone)}, {"phone", phone}});
}

HttpResponse confirm_main(Call& call, std::string_view kind, std::string_view purpose) {
    const auto verify_id = required_string(call, "verify_id");
    const auto code = required_string(call, "verify_token");
    const auto redeemed = redeem_challenge(call.state.db, verify_id, purpose, code, unix_now());
    if (redeemed.check == CodeCheck::wrong) {
        throw bad_request(kIncorrectCode);
    }
    // Same code and ownership checks as confirm_extra; set_main_contact then sets the payload's
    // value as the main contact of `kind`.
    if (!redeemed.challenge ||
        redeemed.challenge->payload.value("account_id", std::int64_t{0}) != call.signed_in().id) {
        throw bad_request(kCodeExpired);
    }
    set_main_contact(call.state.db, call.signed_in().id, kind,
                     redeemed.challenge->payload.value("value", ""));
    return ok(Json::object());
}

HttpResponse confirm_main_email(Call& call) {
    return confirm_main(call, kEmail, purpose::kMainEmail);
}

HttpResponse confirm_main_phone(Call& call) {
    return confirm_main(call, kPhone, purpose::kMainPhone);
}

// An account keeps at least one main contact to sign in with.
HttpResponse delete_main(Call& call, std::string_view kind, const std::string& other) {
    // `other` is the account's other main contact, read from signed_in(). For example, with e-mail
    // "a@x" and phone "", deleting the e-mail is refused, while deleting the phone clears it to
    // "".
    if (other.empty()) {
        throw bad_request("An account needs a main email or a main phone number.");
    }
    set_main_contact(call.state.db, call.signed_in().id, kind, "");
    return ok(Json::object());
}

HttpResponse delete_main_email(Call& call) {
    return delete_main(call, kEmail, call.signed_in().phone);
}

HttpResponse delete_main_phone(Call& call) {
    return delete_main(call, kPhone, call.signed_in().email);
}

// Every session and token of the account ends.
HttpResponse deactivate(Call& call) {
    auto& db = call.state.db;
    // Tokens and sessions of the account are removed in one transaction; the account row itself is
    // left in place.
    Transaction transaction(db);
    db.execute("DELETE FROM tokens WHERE account_id = ?", call.signed_in().id);
    db.execute("DELETE FROM sessions WHERE account_id = ?", call.signed_in().id);
    transaction.commit();
    return ok(Json::object());
}

}  // namespace

void add_account_routes(Router& router) {
    // Every account route needs a bearer token, so signed_in() is available in each handler.
    router.add({
        route_of(account::kAccountInfo, Access::bearer, account_info),
        route_of(account::kEditAccountInfo, Access::bearer, edit_account_info),
        route_of(account::kExtraEmails, Access::bearer, extra_emails),
        route_of(account::kAddExtraEmail, Access::bearer, add_extra_email),
        route_of(account::kConfirmExtraEmail, Access::bearer, confirm_extra_email),
        route_of(account::kDeleteExtraEmail, Access::bearer, delete_extra_email),
        route_of(account::kExtraPhones, Access::bearer, extra_phones),
        route_of(account::kAddExtraPhone, Access::bearer, add_extra_phone),
        route_of(account::kResendExtraPhone, Access::bearer, resend_extra_phone),
        route_of(account::kConfirmExtraPhone, Access::bearer, confirm_extra_phone),
        route_of(account::kDeleteExtraPhone, Access::bearer, delete_extra_phone),
        route_of(account::kAddMainEmail, Access::bearer, add_main_email),
        route_of(account::kConfirmMainEmail, Access::bearer, confirm_main_email),
        route_of(account::kDeleteMainEmail, Access::bearer, delete_main_email),
        route_of(account::kAddMainPhone, Access::bearer, add_main_phone),
        route_of(account::kConfirmMainPhone, Access::bearer, confirm_main_phone),
        route_of(account::kDeleteMainPhone, Access::bearer, delete_main_phone),
        route_of(account::kDeactivateAccount, Access::bearer, deactivate),
    });
}

}  // namespace corvexa::devserver
