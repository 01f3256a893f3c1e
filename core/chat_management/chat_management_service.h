// The screens around one chat: its details (the members' key fingerprints of a secure chat
// included), editing, deletion, safe mode, participants and invitations, statistics, the
// gallery, the local background and the contact picker. A member removed from a secure chat
// leaves the chat key behind: a new one is wrapped for everyone who stays. Lives on the loop;
// RSA work runs on the pool.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/cancellation.h"
#include "base/result.h"
#include "base/task.h"
#include "base/thread_pool.h"
#include "chats/chat_keys.h"
#include "contract/chat_management.h"
#include "net/api_context.h"

namespace corvexa::chat_management {

namespace api = contract::chat_management;

// Posts the "removed_user" notice into a chat, naming the removed member ({username, fullname,
// avatar}); the messages area provides it.
using RemovedNoticeSender = std::function<Task<Result<Done>>(
    std::string chat_id, nlohmann::json member, CancellationScope scope)>;

struct ManagementServices {
    net::ApiContext& api;
    ThreadPool& pool;
    std::shared_ptr<chats::ChatKeys> keys;
    RemovedNoticeSender send_removed_notice;
    // Told after this device replaced a chat's key (the stored record holds the new map), so
    // that what is sent next is encrypted with the new key.
    std::function<void(const std::string& chat_id)> key_replaced;
    // chat id -> member -> fingerprint -> whether it came after the member's first keys shown
    // on this device (marked new).
    std::map<std::string, std::map<std::string, std::map<std::string, bool>>> seen_fingerprints;
};

Task<Result<api::ChatDetails>> details(ManagementServices& services, std::string chat_id,
                                       bool fetch, CancellationScope scope);
Task<Result<api::ChatDetails>> edit(ManagementServices& services,
                                    api::ChatManagementEdit::Params params,
                                    CancellationScope scope);
Task<Result<Done>> delete_chat(ManagementServices& services, std::string chat_id,
                               CancellationScope scope);
Task<Result<api::ChatManagementSetSafeMode::Result>> set_safe_mode(ManagementServices& services,
                                                                   std::string chat_id, bool shown,
                                                                   CancellationScope scope);
Task<Result<api::ChatManagementParticipants::Result>> participants(ManagementServices& services,
                                                                   std::string chat_id, bool fetch,
                                                                   CancellationScope scope);
Task<Result<api::ChatManagementRemoveParticipant::Result>> remove_participant(
    ManagementServices& services, std::string chat_id, std::string username,
    CancellationScope scope);
Task<Result<api::ChatManagementInvite::Result>> invite(ManagementServices& services,
                                                       std::string chat_id,
                                                       std::vector<std::string> usernames,
                                                       CancellationScope scope);
Task<Result<api::ChatManagementCancelInvitation::Result>> cancel_invitation(
    ManagementServices& services, std::string chat_id, nlohmann::json invite_id,
    CancellationScope scope);
Task<Result<api::ChatManagementAcceptInvitation::Result>> accept_invitation(
    ManagementServices& services, nlohmann::json invite_id, CancellationScope scope);
Task<Result<Done>> reject_invitation(ManagementServices& services, nlohmann::json invite_id,
                                     CancellationScope scope);
Task<Result<api::Statistics>> statistics(ManagementServices& services, std::string chat_id,
                                         bool fetch, CancellationScope scope);
Task<Result<api::ChatManagementGallery::Result>> gallery(ManagementServices& services,
                                                         std::string chat_id, std::string type,
                                                         bool fetch, CancellationScope scope);
Task<Result<api::ChatManagementCustomization::Result>> customization(ManagementServices& services,
                                                                     std::string chat_id,
                                                                     CancellationScope scope);
Task<Result<Done>> set_background(ManagementServices& services, std::string chat_id,
                                  std::string value);
Task<Result<api::ChatManagementPickContacts::Result>> pick_contacts(
    ManagementServices& services, std::string term, std::vector<std::string> excluded);

}  // namespace corvexa::chat_management
