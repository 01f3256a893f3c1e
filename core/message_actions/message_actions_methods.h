// The bridge methods of the actions on a message and the in-chat search.
#pragma once

#include <memory>

#include "bridge/method_registry.h"
#include "message_actions/message_actions_service.h"

namespace corvexa::message_actions {

void add_message_actions_methods(bridge::MethodRegistry& registry,
                                 std::shared_ptr<MessageActionsServices> services);

}  // namespace corvexa::message_actions
