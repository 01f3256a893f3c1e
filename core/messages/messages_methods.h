// messages.*: the conversation (messages.contract.json declares the methods).
#pragma once

#include <memory>

#include "bridge/method_registry.h"
#include "messages/messages_service.h"

namespace corvexa::messages {

void add_messages_methods(bridge::MethodRegistry& registry,
                          std::shared_ptr<MessagesService> service);

}  // namespace corvexa::messages
