// media.*: displayable media addresses and the media-cache index.
#pragma once

#include <memory>

#include "bridge/method_registry.h"
#include "media/media_cache.h"
#include "store/store.h"

namespace corvexa::media {

// The cache is the media area's service: built once by the wiring and shared with the areas that
// put media addresses into what they show (the menus). Its index is kept in `store`.
void add_media_methods(bridge::MethodRegistry& registry, std::shared_ptr<media::MediaCache> cache,
                       store::Store& store);

}  // namespace corvexa::media
