// The store's clearing operations beyond clear():
//  - clear application cache: the per-screen copies of server data go, in a fixed order; the
//    account (sign-in and profile), the user's preferences (storedSettings) and the selected
//    backend (storedApiServer, and stored_system_backend_ip with the first-run flag, so the next
//    start does not write the first-run values over the preferences) stay; the rest of
//    storedSystemData goes (the caller reloads);
//  - remove every key: lists all keys and removes them one at a time (sign-out, session end,
//    reset of all application data).
#pragma once

#include <array>

#include "base/task.h"
#include "store/record.h"

namespace corvexa::store {

class Store;
class SyncStore;

inline constexpr std::array<Record, 12> kApplicationCacheRecords = {
    Record::Attachments, Record::Blogs,         Record::Bookmarks, Record::Calls,
    Record::Chats,       Record::Contacts,      Record::Events,    Record::Files,
    Record::Market,      Record::Notifications, Record::Timeline,  Record::Wallet,
};
// Kept by the application cache's clearing: whole records, and storedSystemData's keys.
inline constexpr std::array<Record, 3> kApplicationCacheKeptRecords = {
    Record::Account, Record::Settings, Record::ApiServer};

void clear_application_cache(SyncStore& store);
Task<> clear_application_cache(Store& store);

void remove_every_key(SyncStore& store);
Task<> remove_every_key(Store& store);

}  // namespace corvexa::store
