// The records of the local store. Every stored key belongs to one record; a record can be cleared
// as a whole.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace corvexa::store {

// Adding a Record needs a matching pair in kRecordNames and a larger array size there. Without the
// pair, record_name returns an empty view and record_from_name cannot find it.
enum class Record {
    Account,
    Settings,
    SystemData,
    ApiServer,
    Chats,
    Blogs,
    Events,
    Timeline,
    Contacts,
    Calls,
    Bookmarks,
    Attachments,
    Market,
    Files,
    Notifications,
    Wallet,
};

// These names are what the table stores. Renaming one orphans rows saved under the old name:
// SyncStore::keys() skips such rows, and only clear() removes them.
inline constexpr std::array<std::pair<Record, std::string_view>, 16> kRecordNames = {{
    {Record::Account, "storedAccount"},
    {Record::Settings, "storedSettings"},
    {Record::SystemData, "storedSystemData"},
    {Record::ApiServer, "storedApiServer"},
    {Record::Chats, "storedChats"},
    {Record::Blogs, "storedBlogs"},
    {Record::Events, "storedEvents"},
    {Record::Timeline, "storedTimeline"},
    {Record::Contacts, "storedContacts"},
    {Record::Calls, "storedCalls"},
    {Record::Bookmarks, "storedBookmarks"},
    {Record::Attachments, "storedAttachments"},
    {Record::Market, "storedMarket"},
    {Record::Files, "storedFiles"},
    {Record::Notifications, "storedNotifications"},
    {Record::Wallet, "storedWallet"},
}};

// A linear search over the 16 pairs; the order of the pairs does not matter.
[[nodiscard]] constexpr std::string_view record_name(Record record) {
    for (const auto& [known, name] : kRecordNames) {
        if (known == record) {
            return name;
        }
    }
    return {};
}

// Matching is exact and case-sensitive, so "storedaccount" gives nullopt.
[[nodiscard]] constexpr std::optional<Record> record_from_name(std::string_view name) {
    for (const auto& [record, known] : kRecordNames) {
        if (known == name) {
            return record;
        }
    }
    return std::nullopt;
}

}  // namespace corvexa::store
