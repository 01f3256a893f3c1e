// The endpoints of the chats service.
#pragma once

#include <array>

#include "net/endpoint_row.h"

namespace corvexa::chats {

using net::ClientKind;
using net::Endpoint;
using net::HttpMethod;

// The three lists and the favourites -> [chat record]
inline constexpr Endpoint kPersonalChats{HttpMethod::Get, "/chats/v1/private/",
                                         ClientKind::General};
// fetch_public uses this list and sorts it with sort_public before storing it under the public
// key.
inline constexpr Endpoint kPublicChats{HttpMethod::Get, "/chats/v1/public/", ClientKind::General};
// fetch_events splits this answer into future, past and repeatable parts. It stores both the whole
// list and each part.
inline constexpr Endpoint kEventChats{HttpMethod::Get, "/chats/v1/events/", ClientKind::General};
// fetch_favorites splits this answer into personal, public and event favourites and stores all
// four lists.
inline constexpr Endpoint kFavoriteChats{HttpMethod::Get, "/chats/v1/favorites/",
                                         ClientKind::General};
// query search_term -> {data: [chat record]}
inline constexpr Endpoint kSearchChats{
    HttpMethod::Get, "/chats/v1/search/", ClientKind::General, {"search_term"}};
// -> the chat record
inline constexpr Endpoint kChat{HttpMethod::Get, "/chats/v1/chat/{chat_id}/", ClientKind::General};
// -> a chat summary for in-app notifications
inline constexpr Endpoint kChatInfo{HttpMethod::Get, "/chats/v1/chat/{chat_id}/info/",
                                    ClientKind::General};
// -> the personal chats shared with that user
inline constexpr Endpoint kSharedPersonalChats{HttpMethod::Get, "/chats/v1/private/{username}/",
                                               ClientKind::General};
// -> the chat record
inline constexpr Endpoint kJoinChat{HttpMethod::Post, "/chats/v1/chat/{chat_id}/join/",
                                    ClientKind::General};
// leave_chat keeps this answer as the chat record only when it is an object with a chat_id.
// Otherwise it falls back to the record loaded before the request.
inline constexpr Endpoint kLeaveChat{HttpMethod::Delete, "/chats/v1/chat/{chat_id}/leave/",
                                     ClientKind::General};
// Success only.
inline constexpr Endpoint kAddToFavorites{
    HttpMethod::Get, "/chats/v1/chat/{chat_id}/add-to-favorites/", ClientKind::General};
// Adding is a Get while removing is a Delete. set_favorite picks between the two by its flag and
// ignores the answer body.
inline constexpr Endpoint kRemoveFromFavorites{
    HttpMethod::Delete, "/chats/v1/chat/{chat_id}/remove-from-favorites/", ClientKind::General};
// Mute is a Get and unmute a Delete. set_muted chooses by its flag and only checks for success.
inline constexpr Endpoint kMuteChat{HttpMethod::Get, "/chats/v1/chat/{chat_id}/mute/",
                                    ClientKind::General};
// After either call succeeds, set_muted writes is_muted into every stored list and into the stored
// record.
inline constexpr Endpoint kUnmuteChat{HttpMethod::Delete, "/chats/v1/chat/{chat_id}/unmute/",
                                      ClientKind::General};
// mark_as_read calls this with the chat id and then removes the stored lists that hold the chat.
// The next list load then fetches them again.
inline constexpr Endpoint kMarkChatAsRead{HttpMethod::Get, "/chats/v1/chat/{chat_id}/mark-as-read/",
                                          ClientKind::General};
// Takes no arguments; mark_all_as_read sends a null body and publishes a change with an empty chat
// id.
inline constexpr Endpoint kMarkAllChatsAsRead{HttpMethod::Get, "/chats/v1/mark-as-read/",
                                              ClientKind::General};
// participants_keys: user name -> key map (secure chats only) -> {chat_id}
inline constexpr Endpoint kCreateChat{HttpMethod::Post,
                                      "/chats/v1/chat/create/",
                                      ClientKind::General,
                                      {"chat_name"},
                                      {"chat_description", "chat_avatar", "participants",
                                       "is_public", "is_secure", "participants_keys"}};
// -> {chat_id}
inline constexpr Endpoint kCreateDirectChat{
    HttpMethod::Post, "/chats/v1/chat/create/direct/", ClientKind::General, {"participant"}};
// -> [participant record]
inline constexpr Endpoint kChatParticipants{
    HttpMethod::Get, "/chats/v1/chat/{chat_id}/participants/", ClientKind::General};
// -> [chat record] a message may be forwarded to
inline constexpr Endpoint kAllAvailableChats{HttpMethod::Get, "/chats/v1/all-available-chats/",
                                             ClientKind::General};

// Every row above, for the check that the devserver routes each one.
inline constexpr std::array kEndpoints{
    kPersonalChats,      kPublicChats,         kEventChats,
    kFavoriteChats,      kSearchChats,         kChat,
    kChatInfo,           kSharedPersonalChats, kJoinChat,
    kLeaveChat,          kAddToFavorites,      kRemoveFromFavorites,
    kMuteChat,           kUnmuteChat,          kMarkChatAsRead,
    kMarkAllChatsAsRead, kCreateChat,          kCreateDirectChat,
    kChatParticipants,   kAllAvailableChats};

}  // namespace corvexa::chats
