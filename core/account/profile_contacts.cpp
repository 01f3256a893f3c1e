// The profile editor's main and extra contacts: add (a code is sent), a fresh code for one added
// earlier, the code's confirmation and the deletion, with the stored copies kept in step.
//
// A fresh code: a phone number added earlier gets the service's resend; an extra e-mail address
// has none, so it is deleted and added again; a main contact is asked for again. Confirming a
// contact without a challenge made in this run answers token_invalid (the UI asks for a fresh
// code first), never an empty verify_id.
#include "account/account_endpoints.h"
#include "account/profile_rules.h"
#include "account/profile_service.h"
#include "base/failure.h"
#include "net/endpoint.h"
#include "store/keys/account.h"

namespace corvexa::account {
namespace {

using nlohmann::json;
namespace api = contract::account;
namespace keys = store::keys::account;

// Status 400 from the service: an add reads it as the value being taken, a confirm as a wrong
// code, and a main-contact deletion as needing the other contact.
constexpr int kBadRequest = 400;
constexpr int kServerError = 500;

// The account store key of this kind's extra-contact list; anything but Email maps to the phone
// list.
std::string_view stored_list_key(ContactKind kind) {
    return kind == ContactKind::Email ? keys::kExtraEmails : keys::kExtraPhones;
}

std::string_view main_key(ContactKind kind) {
    return kind == ContactKind::Email ? keys::kMainEmail : keys::kMainPhone;
}

// Picks one of four add requests by main/extra and kind; a resend of an extra phone uses its own
// request instead.
const net::Endpoint& add_endpoint(const ContactRef& contact) {
    if (contact.main) {
        return contact.kind == ContactKind::Email ? kAddMainEmail : kAddMainPhone;
    }
    return contact.kind == ContactKind::Email ? kAddExtraEmail : kAddExtraPhone;
}

// A main e-mail is sent under main_email, every other contact under the kind's field, so a main
// phone and an extra phone both send phone.
json add_args(const ContactRef& contact) {
    const std::string field = contact.main && contact.kind == ContactKind::Email
                                  ? "main_email"
                                  : std::string(contact_field(contact.kind));
    return {{field, contact.value}};
}

const net::Endpoint& confirm_endpoint(const ContactRef& contact) {
    if (contact.main) {
        return contact.kind == ContactKind::Email ? kConfirmMainEmail : kConfirmMainPhone;
    }
    return contact.kind == ContactKind::Email ? kConfirmExtraEmail : kConfirmExtraPhone;
}

// What the service wrote back as the contact's value (a phone number normalised), else the value
// as given.
std::string answered_value(const ContactRef& contact, const json& answer) {
    const std::string field = contact.main && contact.kind == ContactKind::Email
                                  ? "main_email"
                                  : std::string(contact_field(contact.kind));
    // Only a text in the answer's field counts; a missing field, a non-object answer or a numeric
    // value falls back to the value given.
    if (answer.is_object() && answer.contains(field) && answer[field].is_string()) {
        return answer[field].get<std::string>();
    }
    return contact.value;
}

// Example: 400 gives already taken, 500 or 503 gives server error, and anything else, such as 404,
// gives the plain failure.
std::string_view add_notice(const Error& error) {
    if (error.status == kBadRequest) {
        return profile_notice::kAlreadyTaken;
    }
    if (error.status >= kServerError) {
        return profile_notice::kServerError;
    }
    return profile_notice::kFailed;
}

}  // namespace

// Example: an extra phone 123 gives phone:extra:123, while a main e-mail gives email:main whatever
// its value.
std::string ProfileService::challenge_key(const ContactRef& contact) {
    std::string key = contact.kind == ContactKind::Email ? "email" : "phone";
    // One main contact of a kind is pending at a time; extras each have their own.
    return contact.main ? key.append(":main") : key.append(":extra:").append(contact.value);
}

// Files the challenge under two keys, the value the service answered and the value as given, so a
// confirm finds it with either. A phone typed as 0 12 and answered as 012 gets both keys. For a
// main contact both keys are the same, so one entry is written.
void ProfileService::remember(const ContactRef& contact, const Challenge& challenge) {
    ContactRef answered = contact;
    answered.value = challenge.value;
    challenges_[challenge_key(answered)] = challenge;
    challenges_[challenge_key(contact)] = challenge;
}

// Builds the reply every contact operation ends with: a main contact gets the whole profile view,
// and an extra one gets only its kind's stored list as it stands after the operation.
Task<api::ContactStep> ProfileService::step(const ContactRef& contact, bool done,
                                            std::string_view notice) {
    api::ContactStep answer{.done = done};
    if (!notice.empty()) {
        answer.notice = std::string(notice);
    }
    if (contact.main) {
        answer.profile = co_await view();
        co_return answer;
    }
    const json stored =
        co_await api_.store.get(store::Record::Account, stored_list_key(contact.kind));
    std::vector<api::ExtraContact> extras;
    for (auto& entry : extra_contact_entries(stored, contact.kind)) {
        extras.push_back({.value = std::move(entry.value), .verified = entry.verified});
    }
    answer.extras = std::move(extras);
    co_return answer;
}

// Shared by add and resend. It sends the add request, or the resend for an extra phone, and
// requires a verify_id in the answer. It then keeps the challenge in memory and, for an extra
// contact, writes it into the stored list; main contacts reach the store only on confirm.
Task<Result<api::ContactStep>> ProfileService::challenge(ContactRef contact, bool again,
                                                         CancellationScope scope) {
    const bool extra_email = !contact.main && contact.kind == ContactKind::Email;
    if (again && extra_email) {
        // No resend for an extra e-mail address: delete it and add it again.
        json args = {{"email", contact.value}};
        // Deleting first lets the add below send a new code. A failed deletion stops before the
        // add, and a deletion with no result returns no result.
        Result<json> deleted = co_await net::call(api_, kDeleteExtraEmail, std::move(args), scope);
        if (deleted.is_error()) {
            log_failure(deleted.error(), "Deleting an extra email for a fresh code failed");
            co_return co_await step(contact, false, profile_notice::kFailed);
        }
        if (deleted.is_no_result()) {
            co_return NoResult{};
        }
    }
    const bool resend_phone = again && !contact.main && contact.kind == ContactKind::Phone;
    const net::Endpoint& endpoint = resend_phone ? kResendExtraPhone : add_endpoint(contact);
    json args = add_args(contact);
    Result<json> answer = co_await net::call(api_, endpoint, std::move(args), scope);
    if (answer.is_error()) {
        log_failure(answer.error(), "Adding a contact failed");
        co_return co_await step(contact, false, add_notice(answer.error()));
    }
    // No value and no error: the missing result is passed up as it is, without a step reply.
    if (!answer.has_value()) {
        co_return NoResult{};
    }
    const json& record = answer.value();
    const json verify_id = record.is_object() ? record.value("verify_id", json(nullptr)) : json();
    // An answer without a text or numeric verify_id could never be confirmed, so the step fails
    // and nothing is remembered.
    if (!verify_id.is_string() && !verify_id.is_number()) {
        co_return co_await step(contact, false, profile_notice::kFailed);
    }
    const std::string value = answered_value(contact, record);
    // A numeric id is kept as its JSON text, so 42 becomes the string 42.
    remember(contact,
             {.verify_id = verify_id.is_string() ? verify_id.get<std::string>() : verify_id.dump(),
              .value = value});
    // A phone resend leaves the stored list alone because its entry already exists. An extra
    // e-mail resend went through delete and add, so its entry is replaced here.
    if (!contact.main && !resend_phone) {
        auto account = api_.store.record(store::Record::Account);
        const json stored = co_await account.get(stored_list_key(contact.kind));
        json added = with_added_contact(stored, contact.kind, record);
        co_await account.set(stored_list_key(contact.kind), std::move(added));
    }
    co_return co_await step(contact, true);
}

Task<Result<api::ContactStep>> ProfileService::add_contact(ContactRef contact,
                                                           CancellationScope scope) {
    return challenge(std::move(contact), false, std::move(scope));
}

Task<Result<api::ContactStep>> ProfileService::resend_contact(ContactRef contact,
                                                              CancellationScope scope) {
    return challenge(std::move(contact), true, std::move(scope));
}

Task<Result<api::ContactStep>> ProfileService::confirm_contact(ContactRef contact, std::string code,
                                                               CancellationScope scope) {
    // The lookup uses the value as given, which remember filed under both the typed and the
    // answered value.
    const auto found = challenges_.find(challenge_key(contact));
    if (found == challenges_.end()) {
        co_return co_await step(contact, false, profile_notice::kTokenInvalid);
    }
    const Challenge challenge = found->second;
    json args = {{"verify_id", challenge.verify_id}, {"verify_token", std::move(code)}};
    Result<json> answer =
        co_await net::call(api_, confirm_endpoint(contact), std::move(args), scope);
    // A 400 means the code was refused and is shown as token_invalid; any other error is a plain
    // failure. The challenge is kept, so another code can be tried.
    if (answer.is_error()) {
        log_failure(answer.error(), "Confirming a contact failed");
        co_return co_await step(contact, false,
                                answer.error().status == kBadRequest ? profile_notice::kTokenInvalid
                                                                     : profile_notice::kFailed);
    }
    if (!answer.has_value()) {
        co_return NoResult{};
    }
    // Removes every key sharing this verify_id, which covers both keys remember wrote, so a second
    // confirm of the same contact answers token_invalid.
    std::erase_if(challenges_,
                  [&](const auto& entry) { return entry.second.verify_id == challenge.verify_id; });
    auto account = api_.store.record(store::Record::Account);
    if (contact.main) {
        // A main contact is stored as the service's answered value, not as typed.
        json value = challenge.value;
        co_await account.set(main_key(contact.kind), std::move(value));
    } else {
        const json stored = co_await account.get(stored_list_key(contact.kind));
        // Marks both the answered and the typed value verified, since the stored entry carries the
        // value from the service's record and the two may differ.
        json verified =
            with_verified_contact(with_verified_contact(stored, contact.kind, challenge.value),
                                  contact.kind, contact.value);
        co_await account.set(stored_list_key(contact.kind), std::move(verified));
    }
    co_return co_await step(contact, true);
}

Task<Result<api::ContactStep>> ProfileService::delete_contact(ContactRef contact,
                                                              CancellationScope scope) {
    auto account = api_.store.record(store::Record::Account);
    if (contact.main) {
        const StoredProfile stored = co_await stored_profile();
        const auto other = contact.kind == ContactKind::Email ? keys::kMainPhone : keys::kMainEmail;
        // Example: deleting the main e-mail while no main phone is stored is refused. With no main
        // e-mail stored, only the pending challenge is dropped, with no request and no store
        // write.
        switch (main_contact_deletion(stored.text(main_key(contact.kind)), stored.text(other))) {
            case MainContactDeletion::Refused:
                co_return co_await step(contact, false, profile_notice::kNeedsOtherContact);
            case MainContactDeletion::ClearField:
                challenges_.erase(challenge_key(contact));
                co_return co_await step(contact, true);
            case MainContactDeletion::Delete:
                break;
        }
        Result<json> deleted = co_await net::call(
            api_, contact.kind == ContactKind::Email ? kDeleteMainEmail : kDeleteMainPhone,
            json::object(), scope);
        if (deleted.is_error()) {
            log_failure(deleted.error(), "Deleting a main contact failed");
            // A 400 here gets the same needs-other-contact notice as a local refusal.
            co_return co_await step(contact, false,
                                    deleted.error().status == kBadRequest
                                        ? profile_notice::kNeedsOtherContact
                                        : profile_notice::kFailed);
        }
        if (!deleted.has_value()) {
            co_return NoResult{};
        }
        // The main key is set to an empty text rather than removed; StoredProfile::text reads both
        // as empty.
        json none = "";
        co_await account.set(main_key(contact.kind), std::move(none));
        co_return co_await step(contact, true);
    }
    json args = {{std::string(contact_field(contact.kind)), contact.value}};
    Result<json> deleted = co_await net::call(
        api_, contact.kind == ContactKind::Email ? kDeleteExtraEmail : kDeleteExtraPhone,
        std::move(args), scope);
    if (deleted.is_error()) {
        log_failure(deleted.error(), "Deleting an extra contact failed");
        co_return co_await step(contact, false, profile_notice::kFailed);
    }
    if (!deleted.has_value()) {
        co_return NoResult{};
    }
    // Only the key of the value as given is dropped from the pending challenges.
    challenges_.erase(challenge_key(contact));
    const json stored = co_await account.get(stored_list_key(contact.kind));
    // without_contact removes every stored entry with this value, not just the first.
    json remaining = without_contact(stored, contact.kind, contact.value);
    co_await account.set(stored_list_key(contact.kind), std::move(remaining));
    co_return co_await step(contact, true);
}

}  // namespace corvexa::account
