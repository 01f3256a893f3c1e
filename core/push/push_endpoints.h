// The backend's push operations, and the chat read mark a notification's button makes.
#pragma once

#include <array>

#include "net/endpoint_row.h"

namespace corvexa::push {

// {external_id: [user names], room_name}: an incoming-call notification to those users.
inline constexpr net::Endpoint kNewCall{net::HttpMethod::Post,
                                        "/push/v1/new-call/",
                                        net::ClientKind::General,
                                        {"external_id", "room_name"}};
// A test notification to the signed-in user.
inline constexpr net::Endpoint kTestReceiving{net::HttpMethod::Get, "/push/v1/test-receiving/",
                                              net::ClientKind::General};
// Marks every message of a chat read (a GET, as the service has it).
inline constexpr net::Endpoint kMarkChatRead{
    net::HttpMethod::Get, "/chats/v1/chat/{chat_id}/mark-as-read/", net::ClientKind::General};

// Every row above, for the check that the devserver routes each one.
inline constexpr std::array kEndpoints{
    kNewCall,
    kTestReceiving,
    kMarkChatRead,
};

}  // namespace corvexa::push
