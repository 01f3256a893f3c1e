/*
 * Declares the function that registers the polls calls in a bridge method registry, given the
 * shared PollsServices they use.
 */
#pragma once

#include <memory>

#include "bridge/method_registry.h"
#include "polls/polls_service.h"

namespace corvexa::polls {

void add_polls_methods(bridge::MethodRegistry& registry, std::shared_ptr<PollsServices> services);

}  // namespace corvexa::polls
