// contentCheck.*: the content check of message texts, for the composer.
#pragma once

#include <memory>

#include "bridge/method_registry.h"
#include "content_check/content_checker.h"

namespace corvexa::content_check {

// contentCheck.contract.json declares the methods.
void add_content_check_methods(bridge::MethodRegistry& registry,
                               std::shared_ptr<ContentChecker> checker);

}  // namespace corvexa::content_check
