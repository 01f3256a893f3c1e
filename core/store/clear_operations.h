// The store's clearing operations beyond clear():
//  - clear application cache: clears every record but storedAccount, in a fixed order, so the
//    user stays signed in; storedSystemData goes too, so the next start applies the first-run
//    defaults again (the caller reloads);
//  - remove every key: lists all keys and removes them one at a time (sign-out, session end,
//    reset of all application data).
#pragma once

#include <array>

#include "base/task.h"
#include "store/record.h"

namespace corvexa::store {

class Store;
class SyncStore;

inline constexpr std::array<Record, 15> kApplicationCacheRecords = {
    Record::Attachments,   Record::Blogs,     Record::Bookmarks,  Record::Calls,    Record::Chats,
    Record::Contacts,      Record::ApiServer, Record::Events,     Record::Files,    Record::Market,
    Record::Notifications, Record::Settings,  Record::SystemData, Record::Timeline, Record::Wallet,
};

void clear_application_cache(SyncStore& store);
Task<> clear_application_cache(Store& store);

void remove_every_key(SyncStore& store);
Task<> remove_every_key(Store& store);

}  // namespace corvexa::store
