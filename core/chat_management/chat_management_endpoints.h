// The endpoints of the screens around one chat: editing, deletion, safe mode, participants,
// statistics, the gallery and chat invitations. The chat record, creation and the participant
// list are the chats area's rows; public keys are the keys area's, owned backgrounds the
// account area's.
#pragma once

#include <array>

#include "net/endpoint_row.h"

namespace corvexa::chat_management {

using net::ClientKind;
using net::Endpoint;
using net::HttpMethod;

// participants_keys (secure chats): user name -> {fingerprint: wrapped chat key}; sent when the
// chat key is replaced -> the chat record
inline constexpr Endpoint kUpdateChat{
    HttpMethod::Patch,
    "/chats/v1/chat/{chat_id}/update/",
    ClientKind::General,
    {},
    {"chat_avatar", "chat_description", "chat_name", "participants_keys"}};
// Success only.
inline constexpr Endpoint kDeleteChat{HttpMethod::Delete, "/chats/v1/chat/{chat_id}/delete/",
                                      ClientKind::General};
// Success only: show the chat in safe mode, or stop showing it.
inline constexpr Endpoint kApproveChat{HttpMethod::Get, "/chats/v1/chat/{chat_id}/approve/",
                                       ClientKind::General};
inline constexpr Endpoint kRemoveChatApproval{
    HttpMethod::Get, "/chats/v1/chat/{chat_id}/approve/remove/", ClientKind::General};
// Success only.
inline constexpr Endpoint kDeleteParticipant{
    HttpMethod::Delete, "/chats/v1/chat/{chat_id}/participant/{username}/delete/",
    ClientKind::General};
// -> {chat_avatar, chat_messages, chat_polls, participants, is_public, creation_datetime}
inline constexpr Endpoint kChatStatistics{HttpMethod::Get, "/chats/v1/chat/{chat_id}/statistics/",
                                          ClientKind::General};
// type: image, video, audio or file -> [{id, file, poster, creation_datetime}]
inline constexpr Endpoint kChatGallery{
    HttpMethod::Get, "/chats/v1/chat/{chat_id}/gallery/{type}/list/", ClientKind::General};
// participants: user names; participants_keys only for a secure chat. Success only.
inline constexpr Endpoint kSendInvitations{HttpMethod::Post,
                                           "/invites/v1/chat/{chat_id}/send/batch/",
                                           ClientKind::General,
                                           {"participants"},
                                           {"participants_keys"}};
// -> [{invite_id, user, user_data: {fullname, avatar}}]
inline constexpr Endpoint kSentInvitations{HttpMethod::Get, "/invites/v1/chat/{chat_id}/sent/",
                                           ClientKind::General};
// The invitation's id comes first. Success only.
inline constexpr Endpoint kCancelInvitation{
    HttpMethod::Delete, "/invites/v1/chat/{invite_id}/cancel/{chat_id}/", ClientKind::General};
// By the invitation's id, not the chat's. Success only.
inline constexpr Endpoint kAcceptInvitation{HttpMethod::Get, "/invites/v1/chat/{invite_id}/accept/",
                                            ClientKind::General};
inline constexpr Endpoint kRejectInvitation{HttpMethod::Get, "/invites/v1/chat/{invite_id}/reject/",
                                            ClientKind::General};

// Every row above, for the check that the devserver routes each one.
inline constexpr std::array kEndpoints{kUpdateChat,         kDeleteChat,        kApproveChat,
                                       kRemoveChatApproval, kDeleteParticipant, kChatStatistics,
                                       kChatGallery,        kSendInvitations,   kSentInvitations,
                                       kCancelInvitation,   kAcceptInvitation,  kRejectInvitation};

}  // namespace corvexa::chat_management
