/*
 * Turns the service's user records (JSON objects) into display-ready views for the profile screen,
 * the global search and the blocked users list. Every field is read through text_of or flag_of,
 * which treat a non-object record, an absent field or a field of the wrong type as empty or false,
 * so a malformed record never throws. Links are built only from values that pass the e-mail or
 * phone normalisation, and the share link percent-encodes the user name.
 */
#include "contacts/user_views.h"

#include <algorithm>

#include "contacts/contact_normalisation.h"
#include "net/percent_encoding.h"

namespace corvexa::contacts {
namespace {

using nlohmann::json;

// Returns the field only when the record is an object and the field is a JSON string; a number or
// null there gives an empty string instead of an exception from get.
std::string text_of(const json& record, std::string_view field) {
    if (!record.is_object()) {
        return {};
    }
    const auto found = record.find(field);
    return found != record.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// True only for a JSON boolean true; the text "true" or the number 1 count as false.
bool flag_of(const json& record, std::string_view field) {
    if (!record.is_object()) {
        return false;
    }
    const auto found = record.find(field);
    return found != record.end() && found->is_boolean() && found->get<bool>();
}

// Needs both names: with first name "Ann" and an empty last name, the user name is shown instead.
std::string shown_name(const UserToAdd& user) {
    return !user.first_name.empty() && !user.last_name.empty()
               ? user.first_name + " " + user.last_name
               : user.username;
}

// Trailing slashes are stripped so the path joins with exactly one: "site//" and "ann" give
// "site/user/ann".
std::string share_link(std::string_view share_site, std::string_view username) {
    std::string link(share_site);
    while (link.ends_with('/')) {
        link.pop_back();
    }
    return link.append("/user/").append(net::percent_encode(username));
}

}  // namespace

std::string mailto_link(std::string_view email) {
    const auto checked = normalized_email(email);
    if (!checked) {
        return {};
    }
    // Only the part before the first '@' is percent-encoded; substr(at) appends the '@' and the
    // domain as normalised.
    const auto at = checked->find('@');
    return "mailto:" + net::percent_encode(std::string_view(*checked).substr(0, at)) +
           checked->substr(at);
}

std::string tel_link(std::string_view phone) {
    const auto checked = normalized_phone(phone, {});
    return checked ? "tel:" + *checked : std::string();
}

UserToAdd user_of_profile(const json& record) {
    return UserToAdd{.username = text_of(record, "username"),
                     .first_name = text_of(record, "first_name"),
                     .last_name = text_of(record, "last_name"),
                     .main_email = text_of(record, "main_email"),
                     .main_phone = text_of(record, "main_phone")};
}

api::UserProfileView profile_view(const json& record, const ProfileFacts& facts,
                                  const dates::DateLabels& labels) {
    api::UserProfileView view{
        .username = text_of(record, "username"),
        .avatar = text_of(record, "avatar"),
        .first_name = text_of(record, "first_name"),
        .last_name = text_of(record, "last_name"),
        .third_name = text_of(record, "third_name"),
        .email = text_of(record, "main_email"),
        .phone = text_of(record, "main_phone"),
        .is_premium = flag_of(record, "is_premium"),
        .is_specialist = flag_of(record, "is_specialist"),
        .verified = flag_of(record, "is_verified"),
        .blocked = facts.blocked,
        .in_contacts = facts.in_contacts,
    };
    view.mailto = mailto_link(view.email);
    view.tel = tel_link(view.phone);
    // An empty user name never counts as self, even when the own user name is empty too.
    view.self = !view.username.empty() && view.username == facts.own_username;
    view.share_link = share_link(facts.share_site, view.username);
    // Only a positive number is taken as Unix seconds; zero, a negative value, a string or no
    // field leaves last_online empty.
    if (const auto online = record.find("last_online");
        online != record.end() && online->is_number() && online->get<double>() > 0) {
        view.last_online = labels.full_date_time(dates::moment_of_seconds(online->get<double>()));
    }
    return view;
}

std::optional<api::VerifiedIdentity> verified_identity(const json& record) {
    constexpr int kApproved = 1;
    if (!record.is_object()) {
        return std::nullopt;
    }
    // A status that is present must be the integer 1; a record with no status field at all is
    // still accepted as approved.
    if (const auto status = record.find("status");
        status != record.end() && (!status->is_number_integer() || *status != kApproved)) {
        return std::nullopt;
    }
    return api::VerifiedIdentity{.photo = text_of(record, "real_photo"),
                                 .first_name = text_of(record, "first_name"),
                                 .last_name = text_of(record, "last_name"),
                                 .third_name = text_of(record, "third_name")};
}

api::FoundUser found_user(const json& record, std::string_view own_username,
                          const std::optional<std::vector<ContactEntry>>& system) {
    const UserToAdd user = user_of_profile(record);
    // With no merged address book (nullopt) the user is never in contacts; otherwise any entry
    // that entry_matches the user makes it true.
    const bool known = system && std::ranges::any_of(*system, [&](const ContactEntry& entry) {
                           return entry_matches(entry, user);
                       });
    return api::FoundUser{.username = user.username,
                          .name = shown_name(user),
                          .avatar = text_of(record, "avatar"),
                          .self = !user.username.empty() && user.username == own_username,
                          .in_contacts = known};
}

std::optional<api::BlockedUser> blocked_user(const json& record, const dates::DateLabels& labels) {
    // The blocked user's name comes from the "blocked" field; a record without a text there gives
    // no row.
    api::BlockedUser row{.username = text_of(record, "blocked")};
    if (row.username.empty()) {
        return std::nullopt;
    }
    // A missing or unparsable creation time leaves since empty, and the row is still returned.
    if (const auto since = labels.parse_iso(text_of(record, "creation_datetime"))) {
        row.since = labels.full_date_time(*since);
    }
    return row;
}

bool in_matched_users(const std::optional<std::vector<ContactEntry>>& users,
                      std::string_view username) {
    return users && !username.empty() &&
           std::ranges::any_of(*users, [username](const ContactEntry& entry) {
               // Either the entry's user name or its name may match; an empty user name never
               // matches anything.
               return entry.username == username || entry.name == username;
           });
}

}  // namespace corvexa::contacts
