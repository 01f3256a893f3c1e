// chats.*: the chat list, search, the chat screen and the chat operations
// (chats.contract.json declares them).
#pragma once

#include "bridge/method_registry.h"
#include "chats/chats_service.h"

namespace corvexa::chats {

void add_chats_methods(bridge::MethodRegistry& registry, std::shared_ptr<ChatsServices> services);

}  // namespace corvexa::chats
