// media.*: displayable media addresses and the media-cache index.
//
//   media.displayable {urls: [text]} -> {urls: [text]}
//       each address as it may be shown now (media_cache.h); never waits. When a background
//       check finishes, the update {"type": "media.reachability", url, reachable, displayable}
//       follows, so a screen can show the placeholder without asking again.
//   media.restoreIndex {}   the stored index replaces the one in memory (start, activation)
//   media.saveIndex {}      the index to the store (the window is hidden)
//   media.clearCache {}     no files are kept here: only the local-copy map is forgotten
#include "app/media/media_methods.h"

#include <memory>

#include "app/media/media_cache.h"
#include "app/params.h"

namespace corvexa::app {
namespace {

using json = nlohmann::json;
using Handler = bridge::MethodHandler;
using Cache = std::shared_ptr<media::MediaCache>;

Handler displayable(Cache cache) {
    return [cache](json params, CancellationScope) -> Task<Result<json>> {
        if (!params.is_object() || !params.contains("urls") || !params["urls"].is_array()) {
            co_return invalid_param("urls");
        }
        json shown = json::array();
        for (const json& url : params["urls"]) {
            shown.push_back(url.is_string() ? cache->displayable(url.get_ref<const std::string&>())
                                            : std::string());
        }
        co_return json{{"urls", std::move(shown)}};
    };
}

Handler restore_index(CoreContext& context, Cache cache) {
    return [&context, cache](json, CancellationScope) -> Task<Result<json>> {
        co_await cache->restore(context.store);
        co_return json::object();
    };
}

Handler save_index(CoreContext& context, Cache cache) {
    return [&context, cache](json, CancellationScope) -> Task<Result<json>> {
        co_await cache->save(context.store);
        co_return json::object();
    };
}

Handler clear_cache(Cache cache) {
    return [cache](json, CancellationScope) -> Task<Result<json>> {
        cache->clear_local_copies();
        co_return json::object();
    };
}

}  // namespace

std::shared_ptr<media::MediaCache> add_media_methods(bridge::MethodRegistry& registry,
                                                     CoreContext& context) {
    auto cache = std::make_shared<media::MediaCache>(media::MediaCacheParts{
        .loop = context.loop,
        .http = context.api.http,
        .sleep = context.api.sleep,
        .now = media::system_milliseconds(),
        .publish = [&updates = context.updates](const json& update) { updates.publish(update); },
    });
    registry.add("media.displayable", displayable(cache))
        .add("media.restoreIndex", restore_index(context, cache))
        .add("media.saveIndex", save_index(context, cache))
        .add("media.clearCache", clear_cache(cache));
    return cache;
}

}  // namespace corvexa::app
