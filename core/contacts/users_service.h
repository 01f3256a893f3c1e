// Other users (users.*) and the blocked users (blocked.*): the global search, a user's profile
// with their digital ID and whether they are blocked, blocking and unblocking. Blocking or
// unblocking removes the stored copies that may hold content of or without that user: blogs,
// bookmarks, events, chats, the timeline, notifications and calls.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "base/cancellation.h"
#include "base/result.h"
#include "base/task.h"
#include "contacts/contacts_services.h"
#include "contract/contacts.h"
#include "store/store.h"

namespace corvexa::contacts {

namespace api = contract::contacts;

// The profile record: the stored copy unless `fetch` (or there is none), else fetched and
// stored. A user the service does not know fails with "not found".
Task<Result<nlohmann::json>> load_profile_record(ContactsServices& services, std::string username,
                                                 bool fetch, CancellationScope scope);

Task<Result<api::UsersGlobalSearch::Result>> global_search(ContactsServices& services,
                                                           std::string text,
                                                           CancellationScope scope);
Task<Result<api::UserProfileView>> user_profile(ContactsServices& services, std::string username,
                                                bool fetch, CancellationScope scope);
Task<Result<Done>> block_user(ContactsServices& services, std::string username,
                              CancellationScope scope);
Task<Result<Done>> unblock_user(ContactsServices& services, std::string username,
                                CancellationScope scope);

Task<Result<api::BlockedList::Result>> blocked_users(ContactsServices& services, bool fetch,
                                                     CancellationScope scope);
Task<Result<api::BlockedSearch::Result>> search_blocked_users(ContactsServices& services,
                                                              std::string text,
                                                              CancellationScope scope);
Task<Result<Done>> unblock_everyone(ContactsServices& services, CancellationScope scope);

// The records a block or unblock empties.
Task<> purge_blocked_content(store::Store& store);

}  // namespace corvexa::contacts
