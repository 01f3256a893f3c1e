// The endpoints of the messages service and the chat notifications.
#pragma once

#include <array>

#include "net/endpoint_row.h"

namespace corvexa::messages {

using net::ClientKind;
using net::Endpoint;
using net::HttpMethod;

// -> {data: [message record], oldest first; unread: number}
inline constexpr Endpoint kChatHistory{HttpMethod::Get, "/messages/v1/{chat_id}/all/",
                                       ClientKind::General};
// -> one message record
inline constexpr Endpoint kOneMessage{
    HttpMethod::Get, "/messages/v1/{chat_id}/message/{message_id}/", ClientKind::General};
// content: a message content, or {encrypt_data} -> the created message record
inline constexpr Endpoint kCreateMessage{
    HttpMethod::Post, "/messages/v1/message/{chat_id}/create/", ClientKind::General, {"content"}};
// Success only.
inline constexpr Endpoint kLastRead{HttpMethod::Patch,
                                    "/messages/v1/{chat_id}/last-read/",
                                    ClientKind::General,
                                    {"last_message_read"}};
// Clears the chat's in-app notifications. Success only.
inline constexpr Endpoint kDeleteChatNotifications{
    HttpMethod::Delete, "/notifications/v1/chat/{chat_id}/delete/", ClientKind::General};

// A user's profile (first and last name of a quoted author) -> user profile record
inline constexpr Endpoint kUserProfile{HttpMethod::Get, "/user/v1/{username}/profile/",
                                       ClientKind::Public};

// Every row above, for the check that the devserver routes each one.
inline constexpr std::array kEndpoints{
    kChatHistory, kOneMessage, kCreateMessage, kLastRead, kDeleteChatNotifications, kUserProfile};

}  // namespace corvexa::messages
