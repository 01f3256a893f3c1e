#pragma once

#include <memory>

#include "bridge/method_registry.h"
#include "calls/calls_service.h"
#include "messages/messages_service.h"

namespace corvexa::calls {

void add_calls_methods(bridge::MethodRegistry& registry, std::shared_ptr<CallsService> service);

// The app's calls area: the build's meeting server, "leave_call" sent through the conversations.
void add_calls_methods(bridge::MethodRegistry& registry, net::ApiContext& api, LoopExecutor loop,
                       std::weak_ptr<messages::MessagesService> conversations);

}  // namespace corvexa::calls
