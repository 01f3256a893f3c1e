// media.*: displayable media addresses and the media-cache index.
#pragma once

#include <memory>

#include "app/core_runtime.h"
#include "app/media/media_cache.h"
#include "bridge/method_registry.h"

namespace corvexa::app {

// Returns the cache, for other areas that put media addresses into what they show.
std::shared_ptr<media::MediaCache> add_media_methods(bridge::MethodRegistry& registry,
                                                     CoreContext& context);

}  // namespace corvexa::app
