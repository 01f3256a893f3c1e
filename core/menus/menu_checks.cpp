/*
 * Answers the menus' two service questions with results that may be absent. A value is to be
 * applied, while none leaves the flag unchanged.
 */
#include "menus/menu_checks.h"

#include "menus/version_compare.h"
#include "store/keys/blogs.h"

namespace corvexa::menus {

using json = nlohmann::json;

Task<std::optional<bool>> newer_version_known(net::ApiContext& api, std::string client_version,
                                              CancellationScope scope) {
    const Result<json> answer = co_await net::call(api, kClientVersion, nullptr, scope);
    if (!answer.has_value() || !answer.value().is_object()) {
        co_return std::nullopt;
    }
    const auto version = answer.value().find("version");
    if (version == answer.value().end() || !(version->is_string() || version->is_number())) {
        co_return std::nullopt;
    }
    // A numeric version is compared as its JSON text, so 2 is compared as "2".
    const std::string server_version =
        version->is_string() ? version->get<std::string>() : version->dump();
    co_return is_newer_version(server_version, client_version);
}

Task<std::optional<bool>> moments_available(net::ApiContext& api, CancellationScope scope) {
    // Stored moments settle the question without a request.
    const json stored = co_await api.store.get(store::Record::Blogs, store::keys::blogs::kMoments);
    if (!stored.is_null()) {
        co_return true;
    }
    const Result<json> answer = co_await net::call(api, kMomentsFeed, nullptr, scope);
    // Only a cancelled call gives none; any other failure or malformed answer counts as
    // unavailable.
    if (answer.is_no_result() && scope.cancelled()) {
        co_return std::nullopt;
    }
    if (!answer.has_value() || !answer.value().is_object()) {
        co_return false;
    }
    const auto data = answer.value().find("data");
    // Empty data, or data that is neither an array nor an object, means no moments.
    co_return data != answer.value().end() && (data->is_array() || data->is_object()) &&
        !data->empty();
}

}  // namespace corvexa::menus
