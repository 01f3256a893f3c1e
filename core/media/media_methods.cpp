// media.*: displayable media addresses and the media-cache index (media.contract.json declares
// them). media.displayable never waits: when a background check finishes, the update
// media.reachability follows, so a screen can show the placeholder without asking again. No files
// are kept here: media.clearCache only forgets the local-copy map.
#include "media/media_methods.h"

#include <memory>

#include "bridge/typed_method.h"
#include "contract/media.h"
#include "media/media_cache.h"

namespace corvexa::media {
namespace {

using json = nlohmann::json;
namespace api = contract::media;
using Cache = std::shared_ptr<media::MediaCache>;

auto displayable(Cache cache) {
    return [cache](api::MediaDisplayable::Params params,
                   CancellationScope) -> Task<Result<api::MediaDisplayable::Result>> {
        api::MediaDisplayable::Result shown;
        for (const json& url : params.urls) {
            shown.urls.push_back(url.is_string()
                                     ? cache->displayable(url.get_ref<const std::string&>())
                                     : std::string());
        }
        co_return shown;
    };
}

auto restore_index(store::Store& store, Cache cache) {
    return
        [&store, cache](api::MediaRestoreIndex::Params, CancellationScope) -> Task<Result<Done>> {
            co_await cache->restore(store);
            co_return Done{};
        };
}

auto save_index(store::Store& store, Cache cache) {
    return [&store, cache](api::MediaSaveIndex::Params, CancellationScope) -> Task<Result<Done>> {
        co_await cache->save(store);
        co_return Done{};
    };
}

auto clear_cache(Cache cache) {
    return [cache](api::MediaClearCache::Params, CancellationScope) -> Task<Result<Done>> {
        cache->clear_local_copies();
        co_return Done{};
    };
}

}  // namespace

void add_media_methods(bridge::MethodRegistry& registry, std::shared_ptr<media::MediaCache> cache,
                       store::Store& store) {
    bridge::add_method<api::MediaDisplayable>(registry, displayable(cache));
    bridge::add_method<api::MediaRestoreIndex>(registry, restore_index(store, cache));
    bridge::add_method<api::MediaSaveIndex>(registry, save_index(store, cache));
    bridge::add_method<api::MediaClearCache>(registry, clear_cache(std::move(cache)));
}

}  // namespace corvexa::media
