/*
 * Implements the users and blocked-users calls on top of the service endpoints and the account
 * record of the local store. Reads follow one pattern: unless fetch is set, a stored copy of the
 * expected JSON type is returned; otherwise, or when there is none, the endpoint is called, its
 * answer checked and written back under the same key. The profile view combines the profile
 * record, the digital ID when the profile is verified, the blocked flag, the stored contact lists,
 * the own user name and the current date labels. A block change the service accepts empties the
 * content records of kBlockedContentRecords, then removes or resets the stored blocked list.
 */
#include "contacts/users_service.h"

#include <array>

#include "base/failure.h"
#include "base/log.h"
#include "bridge/typed_method.h"
#include "contacts/contact_sync.h"
#include "contacts/contacts_endpoints.h"
#include "contacts/user_views.h"
#include "dates/current_labels.h"
#include "messages/messages_endpoints.h"
#include "net/endpoint.h"
#include "store/keys/account.h"

namespace corvexa::contacts {
namespace {

using nlohmann::json;
using store::Record;
namespace account_keys = store::keys::account;

// The records that may hold content of a blocked user, or miss content of an unblocked one.
constexpr std::array kBlockedContentRecords = {
    Record::Blogs,    Record::Bookmarks,     Record::Events, Record::Chats,
    Record::Timeline, Record::Notifications, Record::Calls,
};

constexpr int kNotFound = 404;

// A field of the service's answer that is true; anything else (absent, another type) is false.
bool flag(const json& body, std::string_view field) {
    if (!body.is_object()) {
        return false;
    }
    const auto found = body.find(field);
    return found != body.end() && found->is_boolean() && found->get<bool>();
}

// An absent or non-string stored user name gives an empty string, which the views never match as
// self.
Task<std::string> own_username(store::Store& store) {
    const json name = co_await store.get(Record::Account, account_keys::kUsername);
    co_return name.is_string() ? name.get<std::string>() : std::string();
}

// The digital ID of a verified user: the stored copy unless `fetch`, else element 0 of the
// service's list, then stored. Null when there is none; a failure only leaves it out.
Task<json> load_digital_id(ContactsServices& services, const std::string& username, bool fetch,
                           CancellationScope scope) {
    // The digital ID is stored under a key of its own per user name, apart from the profile
    // record.
    const std::string key = store::keys::account_user_digital_id_key(username);
    if (!fetch) {
        json stored = co_await services.api.store.get(Record::Account, key);
        // A stored value that is not an object, such as null when nothing was stored, falls
        // through to the service.
        if (stored.is_object()) {
            co_return stored;
        }
    }
    json args{{"username", username}};
    Result<json> answer = co_await net::call(services.api, kUserDigitalId, std::move(args), scope);
    if (!answer.has_value()) {
        // Only an error state is logged; any other answer without a value returns null without a
        // line.
        if (answer.is_error()) {
            log_failure(answer.error(), "users: loading a digital ID failed");
        }
        co_return nullptr;
    }
    const json list = net::response_list(answer.value());
    // An empty list or a first element that is not an object means no digital ID; nothing is
    // stored, so the next unfetched load asks the service again.
    if (list.empty() || !list[0].is_object()) {
        co_return nullptr;
    }
    // Only element 0 is kept; any further elements of the list are ignored.
    co_await services.api.store.set(Record::Account, key, list[0]);
    co_return list[0];
}

// Whether the user is blocked; false (and a debug line) when the service cannot say.
Task<bool> is_blocked(ContactsServices& services, const std::string& username,
                      CancellationScope scope) {
    json args{{"username", username}};
    Result<json> answer = co_await net::call(services.api, kIsBlocked, std::move(args), scope);
    // Any failure reads as not blocked, so the profile view still builds.
    if (!answer.has_value()) {
        if (answer.is_error()) {
            log_failure(answer.error(), "users: asking whether a user is blocked failed");
        }
        co_return false;
    }
    const json& body = answer.value();
    co_return flag(body, "is_blocked");
}

Task<std::vector<api::BlockedUser>> blocked_rows(ContactsServices& services, const json& records) {
    // The labels are read once per batch, so every row of one list uses the same labels.
    const dates::DateLabels labels = co_await dates::current_date_labels(services.api.store);
    std::vector<api::BlockedUser> rows;
    for (const auto& record : records) {
        if (auto row = blocked_user(record, labels)) {
            rows.push_back(std::move(*row));
        }
    }
    co_return rows;
}

// When the answer failed, the failure is passed on and the store is left untouched, so nothing is
// purged for a change the service did not make.
Task<Result<Done>> after_block_change(ContactsServices& services, Result<json> answer) {
    if (!answer.has_value()) {
        co_return failure(answer);
    }
    // Purging comes before removing the blocked list, and both run only after the service accepted
    // the change.
    co_await purge_blocked_content(services.api.store);
    // The stored list of blocked users is out of date: the next look fetches it.
    co_await services.api.store.remove(Record::Account, account_keys::kBlockedUsers);
    co_return Done{};
}

}  // namespace

// Clears the seven records one after another, each awaited before the next starts.
Task<> purge_blocked_content(store::Store& store) {
    for (const Record record : kBlockedContentRecords) {
        co_await store.clear_record(record);
    }
}

Task<Result<json>> load_profile_record(ContactsServices& services, std::string username, bool fetch,
                                       CancellationScope scope) {
    // An empty name is rejected before the store or the network is touched.
    if (username.empty()) {
        co_return bridge::invalid_param("username");
    }
    const std::string key = store::keys::account_user_key(username);
    if (!fetch) {
        json stored = co_await services.api.store.get(Record::Account, key);
        if (stored.is_object()) {
            co_return stored;
        }
    }
    json args{{"username", username}};
    Result<json> answer =
        co_await net::call(services.api, messages::kUserProfile, std::move(args), std::move(scope));
    // Checked before the generic failure so a caller can tell an unknown user apart by status 404
    // and the message "not found".
    if (answer.is_error() && answer.error().status == kNotFound) {
        co_return Error{.status = kNotFound, .message = "not found", .body = nullptr};
    }
    if (!answer.has_value()) {
        co_return failure(answer);
    }
    // A successful answer that is not a JSON object is refused with status 0 and not stored, so it
    // never replaces a stored copy.
    if (!answer.value().is_object()) {
        co_return Error{.status = 0, .message = "not a profile record", .body = nullptr};
    }
    co_await services.api.store.set(Record::Account, key, answer.value());
    co_return answer;
}

Task<Result<api::UsersGlobalSearch::Result>> global_search(ContactsServices& services,
                                                           std::string text,
                                                           CancellationScope scope) {
    api::UsersGlobalSearch::Result found;
    // An empty search term returns an empty result without calling the service.
    if (text.empty()) {
        co_return found;
    }
    json args{{"search_term", std::move(text)}};
    Result<json> answer =
        co_await net::call(services.api, kGlobalUserSearch, std::move(args), scope);
    if (!answer.has_value()) {
        co_return failure(answer);
    }
    // The own user name and the stored lists are read only after the search succeeded, so a failed
    // search reads nothing from the store.
    const std::string own = co_await own_username(services.api.store);
    const ContactLists lists = co_await stored_lists(services.api.store);
    for (const auto& record : net::response_list(answer.value())) {
        api::FoundUser user = found_user(record, own, lists.system);
        // Records whose user name is not a non-empty text are dropped from the results.
        if (!user.username.empty()) {
            found.users.push_back(std::move(user));
        }
    }
    co_return found;
}

Task<Result<api::UserProfileView>> user_profile(ContactsServices& services, std::string username,
                                                bool fetch, CancellationScope scope) {
    Result<json> record = co_await load_profile_record(services, username, fetch, scope);
    if (!record.has_value()) {
        co_return failure(record);
    }
    const json& profile = record.value();
    json digital_id;
    // The digital ID is loaded only when is_verified is true; otherwise it stays null and
    // verified_identity gives nothing.
    if (flag(profile, "is_verified")) {
        digital_id = co_await load_digital_id(services, username, fetch, scope);
    }
    // The blocked flag is always asked of the service, even when the profile came from the store;
    // fetch does not apply to it.
    const bool blocked = co_await is_blocked(services, username, scope);
    const ContactLists lists = co_await stored_lists(services.api.store);
    std::string own = co_await own_username(services.api.store);
    // in_contacts comes from the stored matched users, not from the address book the global search
    // uses.
    const ProfileFacts facts{.own_username = std::move(own),
                             .blocked = blocked,
                             .in_contacts = in_matched_users(lists.users, username),
                             .share_site = services.share_site};
    const dates::DateLabels labels = co_await dates::current_date_labels(services.api.store);
    api::UserProfileView view = profile_view(profile, facts, labels);
    // Set after profile_view, which leaves identity unset.
    view.identity = verified_identity(digital_id);
    co_return view;
}

Task<Result<Done>> block_user(ContactsServices& services, std::string username,
                              CancellationScope scope) {
    if (username.empty()) {
        co_return bridge::invalid_param("username");
    }
    // The block endpoint takes the user name under "blocked", while the unblock endpoint takes it
    // under "username".
    json args{{"blocked", std::move(username)}};
    Result<json> answer = co_await net::call(services.api, kBlockUser, std::move(args), scope);
    co_return co_await after_block_change(services, std::move(answer));
}

Task<Result<Done>> unblock_user(ContactsServices& services, std::string username,
                                CancellationScope scope) {
    if (username.empty()) {
        co_return bridge::invalid_param("username");
    }
    json args{{"username", std::move(username)}};
    Result<json> answer = co_await net::call(services.api, kUnblockUser, std::move(args), scope);
    co_return co_await after_block_change(services, std::move(answer));
}

Task<Result<api::BlockedList::Result>> blocked_users(ContactsServices& services, bool fetch,
                                                     CancellationScope scope) {
    // records stays null when fetch is set, so the array check below sends the call to the
    // service.
    json records;
    if (!fetch) {
        records = co_await services.api.store.get(Record::Account, account_keys::kBlockedUsers);
    }
    // A stored value that is not an array, including no value at all, counts as missing.
    if (!records.is_array()) {
        Result<json> answer = co_await net::call(services.api, kBlockedUsers, nullptr, scope);
        if (!answer.has_value()) {
            co_return failure(answer);
        }
        records = net::response_list(answer.value());
        // The list is stored as response_list returned it, before the rows are built, so later
        // unfetched reads skip the service.
        co_await services.api.store.set(Record::Account, account_keys::kBlockedUsers, records);
    }
    std::vector<api::BlockedUser> rows = co_await blocked_rows(services, records);
    co_return api::BlockedList::Result{.users = std::move(rows)};
}

Task<Result<api::BlockedSearch::Result>> search_blocked_users(ContactsServices& services,
                                                              std::string text,
                                                              CancellationScope scope) {
    // Unlike the global search there is no empty-term shortcut: an empty term is sent to the
    // service as it is.
    json args{{"search_term", std::move(text)}};
    Result<json> answer =
        co_await net::call(services.api, kSearchBlockedUsers, std::move(args), scope);
    if (!answer.has_value()) {
        co_return failure(answer);
    }
    // Search results are not stored; only the full blocked list is.
    std::vector<api::BlockedUser> rows =
        co_await blocked_rows(services, net::response_list(answer.value()));
    co_return api::BlockedSearch::Result{.users = std::move(rows)};
}

Task<Result<Done>> unblock_everyone(ContactsServices& services, CancellationScope scope) {
    Result<json> answer = co_await net::call(services.api, kUnblockEveryone, nullptr, scope);
    if (!answer.has_value()) {
        co_return failure(answer);
    }
    co_await purge_blocked_content(services.api.store);
    // An empty array is stored rather than the key removed, so the next unfetched list reads as
    // empty without calling the service.
    co_await services.api.store.set(Record::Account, account_keys::kBlockedUsers, json::array());
    co_return Done{};
}

}  // namespace corvexa::contacts
