// push.*: the push service's settings for the UI, notification clicks, and the backend's push
// operations.
#pragma once

#include "bridge/method_registry.h"
#include "net/api_context.h"
#include "push/push_click.h"

namespace corvexa::push {

void add_push_methods(bridge::MethodRegistry& registry, net::ApiContext& api,
                      push::RoomNameSource room = push::real_room_name_source());

}  // namespace corvexa::push
