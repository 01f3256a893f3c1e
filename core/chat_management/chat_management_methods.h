// chatManagement.*: the screens around one chat (chat_management.contract.json declares them).
#pragma once

#include <memory>

#include "bridge/method_registry.h"
#include "chat_management/chat_management_service.h"

namespace corvexa::chat_management {

void add_chat_management_methods(bridge::MethodRegistry& registry,
                                 std::shared_ptr<ManagementServices> services);

}  // namespace corvexa::chat_management
