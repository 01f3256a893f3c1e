// The chats service: the chat lists (stored copies first, then fetched), the chat record and its
// participants, search, membership, favourites, mutes, read marks, starting a call and creating
// chats. Flags change only after the service accepted the call, in every stored list.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/cancellation.h"
#include "base/result.h"
#include "base/task.h"
#include "base/thread_pool.h"
#include "chats/chat_keys.h"
#include "chats/chat_rows.h"
#include "net/api_context.h"

namespace corvexa::chats {

// Posts an action message ("join_chat", "left_chat", "start_call") into a chat; the messages
// area provides it.
using ActionSender = std::function<Task<Result<Done>>(std::string chat_id, std::string action,
                                                      CancellationScope scope)>;

struct ChatsServices {
    net::ApiContext& api;
    ThreadPool& pool;
    std::shared_ptr<ChatKeys> keys;
    ActionSender send_action;
    // Called when the chat list loads: the messages area delivers what its outbox holds.
    std::function<void()> on_list_loaded;
    std::string share_site;
};

// The chat record: the stored copy unless `fetch` (or there is none), else fetched and stored.
Task<Result<nlohmann::json>> load_chat(net::ApiContext& api, std::string chat_id, bool fetch,
                                       CancellationScope scope);
// The participants, the same way.
Task<Result<nlohmann::json>> load_participants(net::ApiContext& api, std::string chat_id,
                                               bool fetch, CancellationScope scope);

Task<Result<api::ChatList>> list_chats(ChatsServices& services, bool fetch, bool tab,
                                       CancellationScope scope);
Task<Result<api::ChatsSearch::Result>> search_chats(ChatsServices& services, std::string term,
                                                    CancellationScope scope);
Task<Result<api::ChatScreen>> chat_screen(ChatsServices& services, std::string chat_id, bool fetch,
                                          CancellationScope scope);

Task<Result<api::ChatRow>> join_chat(ChatsServices& services, std::string chat_id,
                                     CancellationScope scope);
Task<Result<api::ChatsLeave::Result>> leave_chat(ChatsServices& services, std::string chat_id,
                                                 CancellationScope scope);
Task<Result<api::ChatRow>> set_favorite(ChatsServices& services, std::string chat_id, bool favorite,
                                        CancellationScope scope);
Task<Result<api::ChatRow>> set_muted(ChatsServices& services, std::string chat_id, bool muted,
                                     CancellationScope scope);
Task<Result<Done>> mark_as_read(ChatsServices& services, std::string chat_id,
                                CancellationScope scope);
Task<Result<Done>> mark_all_as_read(ChatsServices& services, CancellationScope scope);
Task<Result<api::ChatsShare::Result>> share_chat(ChatsServices& services, std::string chat_id,
                                                 CancellationScope scope);
Task<Result<api::CallStart>> start_call(ChatsServices& services, std::string chat_id,
                                        CancellationScope scope);
Task<Result<api::ChatsCreate::Result>> create_chat(ChatsServices& services,
                                                   api::ChatsCreate::Params params,
                                                   CancellationScope scope);
Task<Result<api::ChatsCreateDirect::Result>> create_direct_chat(ChatsServices& services,
                                                                std::string username,
                                                                CancellationScope scope);

}  // namespace corvexa::chats
