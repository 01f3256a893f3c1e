/*
 * Declares the function that registers the attachment calls on a registry, bound to one service.
 */
#pragma once

#include <memory>

#include "attachments/attachments_service.h"
#include "bridge/method_registry.h"

namespace corvexa::attachments {

void add_attachments_methods(bridge::MethodRegistry& registry,
                             std::shared_ptr<AttachmentsService> service);

}  // namespace corvexa::attachments
