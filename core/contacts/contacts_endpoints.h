// The endpoints of the address book, the global user search, other users' digital IDs and the
// blocked users. Every contact list travels encrypted for the user's own key pair: the service
// keeps only cipher text. A user's profile is messages::kUserProfile.
#pragma once

#include <array>

#include "net/endpoint_row.h"

namespace corvexa::contacts {

using net::ClientKind;
using net::Endpoint;
using net::HttpMethod;

// -> {data: [{device_id, data: encrypted device list}]}
inline constexpr Endpoint kDeviceContactLists{HttpMethod::Get, "/contacts/v1/devices-contacts/",
                                              ClientKind::Corvexa};
// device_id: user name, platform, OS version and this installation's device id. Success only.
inline constexpr Endpoint kSaveDeviceContacts{HttpMethod::Post,
                                              "/contacts/v1/device-contacts/save/",
                                              ClientKind::Corvexa,
                                              {"device_id", "data"}};
// -> {data: encrypted combined list}
inline constexpr Endpoint kCombinedContacts{HttpMethod::Get, "/contacts/v1/combined-contacts/",
                                            ClientKind::Corvexa};
inline constexpr Endpoint kSaveCombinedContacts{
    HttpMethod::Post, "/contacts/v1/combined-contacts/save/", ClientKind::Corvexa, {"data"}};
// phones, emails -> {phones: {phone: user name | null}, emails: {email: user name | null}}
inline constexpr Endpoint kDetectUsers{
    HttpMethod::Post, "/contacts/v1/detect-user/", ClientKind::Corvexa, {"phones", "emails"}};
// Every device list and the combined list. Success only.
inline constexpr Endpoint kDeleteAllContacts{HttpMethod::Delete, "/contacts/v1/delete-all/",
                                             ClientKind::Corvexa};

// query search_term -> {data: [user profile record]}
inline constexpr Endpoint kGlobalUserSearch{
    HttpMethod::Get, "/user/v1/global-search/", ClientKind::Corvexa, {"search_term"}};
// -> [digital ID record] (element 0 is the user's)
inline constexpr Endpoint kUserDigitalId{HttpMethod::Get, "/user/v1/{username}/digital-id/",
                                         ClientKind::General};

// -> [{blocked, creation_datetime}]
inline constexpr Endpoint kBlockedUsers{HttpMethod::Get, "/blocked-users/v1/all/",
                                        ClientKind::Corvexa};
// blocked: the user name. Success only.
inline constexpr Endpoint kBlockUser{
    HttpMethod::Post, "/blocked-users/v1/add/", ClientKind::Corvexa, {"blocked"}};
inline constexpr Endpoint kUnblockUser{HttpMethod::Delete, "/blocked-users/v1/{username}/delete/",
                                       ClientKind::Corvexa};
inline constexpr Endpoint kUnblockEveryone{HttpMethod::Delete, "/blocked-users/v1/delete-all/",
                                           ClientKind::Corvexa};
// query search_term -> [{blocked, creation_datetime}]
inline constexpr Endpoint kSearchBlockedUsers{
    HttpMethod::Get, "/blocked-users/v1/search/", ClientKind::Corvexa, {"search_term"}};
// -> {is_blocked}
inline constexpr Endpoint kIsBlocked{HttpMethod::Get, "/blocked-users/v1/is-blocked/{username}/",
                                     ClientKind::Corvexa};

// Every row above, for the check that the devserver routes each one.
inline constexpr std::array kEndpoints{
    kDeviceContactLists, kSaveDeviceContacts, kCombinedContacts, kSaveCombinedContacts,
    kDetectUsers,        kDeleteAllContacts,  kGlobalUserSearch, kUserDigitalId,
    kBlockedUsers,       kBlockUser,          kUnblockUser,      kUnblockEveryone,
    kSearchBlockedUsers, kIsBlocked,
};

}  // namespace corvexa::contacts
