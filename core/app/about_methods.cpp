// about.info: the about screen's version and "Last updated", the build's date (never today's).
#include "app/about_date.h"
#include "app/build_date.h"
#include "app/methods.h"
#include "app/settings_readers.h"
#include "base/build_settings.h"
#include "bridge/typed_method.h"
#include "contract/app.h"
#include "store/keys/settings.h"

namespace corvexa::app {
namespace {

namespace api = contract::app;

// Reads the stored interface language, passes it through catalogue_language and formats the
// compiled-in build date in that language's locale. The version also comes from the build
// settings.
Task<Result<api::AboutInfo::Result>> about_info(store::Store& store) {
    const nlohmann::json stored =
        co_await store.get(store::Record::Settings, store::keys::settings::kLanguage);
    // A missing or non-string setting becomes an empty string, because get<std::string>() on any
    // other JSON type throws.
    const std::string language =
        catalogue_language(stored.is_string() ? stored.get<std::string>() : std::string());
    co_return api::AboutInfo::Result{
        .version = std::string(settings::kClientVersion),
        .last_updated = long_build_date(settings::kBuildDate, language)};
}

}  // namespace

// The handler keeps a reference to the store, so the store must outlive the registry. The call's
// params and cancellation scope are ignored.
void add_about_methods(bridge::MethodRegistry& registry, store::Store& store) {
    bridge::add_method<api::AboutInfo>(
        registry,
        [&store](api::AboutInfo::Params, CancellationScope) { return about_info(store); });
}

}  // namespace corvexa::app
