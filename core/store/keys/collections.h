// Keys of the small records: storedContacts, storedCalls, storedBookmarks, storedAttachments and
// storedMarket. (storedFiles, storedNotifications and storedWallet hold no keys; they are only
// cleared.)
#pragma once

#include <string_view>

namespace corvexa::store::keys::contacts {
inline constexpr std::string_view kCorvexa = "stored_contacts_corvexa";
inline constexpr std::string_view kSystem = "stored_contacts_system";
}  // namespace corvexa::store::keys::contacts

namespace corvexa::store::keys::calls {
inline constexpr std::string_view kHistory = "stored_calls_history";
}  // namespace corvexa::store::keys::calls

namespace corvexa::store::keys::bookmarks {
inline constexpr std::string_view kAll = "stored_bookmarks_all";
}  // namespace corvexa::store::keys::bookmarks

namespace corvexa::store::keys::attachments {
inline constexpr std::string_view kAttachments = "stored_attachments";
inline constexpr std::string_view kChunk = "stored_attachments_chunk";
}  // namespace corvexa::store::keys::attachments

namespace corvexa::store::keys::market {
inline constexpr std::string_view kDigitalOwnedBackgrounds =
    "stored_market_digital_owned_backgrounds";
}  // namespace corvexa::store::keys::market
