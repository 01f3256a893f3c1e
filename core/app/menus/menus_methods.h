// menus.*: the state behind the bottom menu and the side menu.
#pragma once

#include <memory>

#include "app/core_runtime.h"
#include "app/media/media_cache.h"
#include "bridge/method_registry.h"

namespace corvexa::app {

// Avatars in the menus' state go through `media` (displayable addresses).
void add_menus_methods(bridge::MethodRegistry& registry, CoreContext& context,
                       std::shared_ptr<media::MediaCache> media);

}  // namespace corvexa::app
