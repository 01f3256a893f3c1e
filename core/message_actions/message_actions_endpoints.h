// The endpoints of the actions on one message (edit and its history, delete, reactions, tags,
// bookmarks) and of the search in one chat.
#pragma once

#include <array>

#include "net/endpoint_row.h"

namespace corvexa::message_actions {

using net::ClientKind;
using net::Endpoint;
using net::HttpMethod;

// content: the new content (or {encrypt_data}) -> the updated message record
inline constexpr Endpoint kUpdateMessage{HttpMethod::Patch,
                                         "/messages/v1/{chat_id}/message/{message_id}/update/",
                                         ClientKind::General,
                                         {"content"},
                                         {"not_update", "gallery_list"}};
// previous_content: the content before the change (encrypted in a secure chat). Success only.
inline constexpr Endpoint kAddHistory{HttpMethod::Post,
                                      "/messages/v1/{chat_id}/message/{message_id}/history/add/",
                                      ClientKind::General,
                                      {"previous_content"}};
// -> [{change_datetime, previous_content}]
inline constexpr Endpoint kHistory{
    HttpMethod::Get, "/messages/v1/{chat_id}/message/{message_id}/history/", ClientKind::General};
// Success only.
inline constexpr Endpoint kDeleteMessage{
    HttpMethod::Delete, "/messages/v1/{chat_id}/message/{message_id}/delete/", ClientKind::General};
// reaction: a catalogue id -> {reactions}
inline constexpr Endpoint kAddReaction{HttpMethod::Post,
                                       "/messages/v1/{chat_id}/message/{message_id}/reaction/add/",
                                       ClientKind::General,
                                       {"reaction"}};
// -> {reactions}; the word "message" comes first in this one.
inline constexpr Endpoint kDeleteReaction{
    HttpMethod::Delete, "/messages/v1/message/{chat_id}/reaction/{message_id}/delete/",
    ClientKind::General};
// -> [{reaction_id, reaction_name, reaction_data: {emoji}}]
inline constexpr Endpoint kReactionCatalogue{HttpMethod::Get, "/reactions/v1/get/all/",
                                             ClientKind::General};
// -> [{tag_name}]
inline constexpr Endpoint kMessageTags{
    HttpMethod::Get, "/messages/v1/message/{message_id}/tags/all/", ClientKind::General};
// Success; 400 with detail "This tag has already been assigned" when it is.
inline constexpr Endpoint kAddTag{
    HttpMethod::Get, "/messages/v1/message/{message_id}/tag/{tag}/add/", ClientKind::General};
// Success only.
inline constexpr Endpoint kRemoveTag{
    HttpMethod::Delete, "/messages/v1/message/{message_id}/tag/{tag}/remove/", ClientKind::General};
// query search_term, oldest_first (0 or 1) -> {data: [message record]}
inline constexpr Endpoint kSearchChat{HttpMethod::Get,
                                      "/messages/v1/chat/{chat_id}/search/",
                                      ClientKind::General,
                                      {"search_term"},
                                      net::kSearchFlags};
// Success only.
inline constexpr Endpoint kAddBookmark{
    HttpMethod::Post, "/bookmarks/v1/message/{chat_id}/{message_id}/add/", ClientKind::General};
inline constexpr Endpoint kRemoveBookmark{HttpMethod::Delete,
                                          "/bookmarks/v1/message/{chat_id}/{message_id}/remove/",
                                          ClientKind::General};

// Every row above, for the check that the devserver routes each one.
inline constexpr std::array kEndpoints{
    kUpdateMessage,  kAddHistory,        kHistory,       kDeleteMessage, kAddReaction,
    kDeleteReaction, kReactionCatalogue, kMessageTags,   kAddTag,        kRemoveTag,
    kSearchChat,     kAddBookmark,       kRemoveBookmark};

}  // namespace corvexa::message_actions
