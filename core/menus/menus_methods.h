// menus.*: the state behind the bottom menu and the side menu.
#pragma once

#include <memory>

#include "base/executor.h"
#include "bridge/method_registry.h"
#include "bridge/update_hub.h"
#include "media/media_cache.h"
#include "net/api_context.h"

namespace corvexa::menus {

struct MenusServices {
    LoopExecutor loop;
    net::ApiContext& api;
    // The counters area's "counters" updates move the badges.
    bridge::UpdateHub& updates;
    // Avatars in the menus' state go through the media cache (displayable addresses).
    std::shared_ptr<media::MediaCache> media;
};

void add_menus_methods(bridge::MethodRegistry& registry, MenusServices services);

}  // namespace corvexa::menus
