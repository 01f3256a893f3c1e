// dates.*: the user's zone, date labels and the first day of the week (dates.contract.json
// declares them). dates.reloadTimeZone reads the zone text and language as stored now; labels
// always use the current ones. dates.weekStart is 1 (Monday) or 7 (Sunday): from the location
// when stored_settings_useFirstDayOfTheWeekBasedOnCurrentLocation is on, otherwise
// stored_account_week_start.
#include "dates/dates_methods.h"

#include <string>

#include "bridge/typed_method.h"
#include "contract/dates.h"
#include "dates/current_labels.h"
#include "dates/label_items.h"
#include "dates/zone_offset.h"
#include "store/keys/account.h"
#include "store/keys/settings.h"
#include "store/week_start.h"

namespace corvexa::dates {
namespace {

using json = nlohmann::json;
namespace api = contract::dates;
using bridge::invalid_param;

// Answers with the stored zone text, its offset in minutes when it has one, and the stored
// language, or "en" when the language is not a string.
auto reload_time_zone(const DatesServices& services) {
    // The services are copied into the lambda; they hold a reference to the store, so the store
    // must outlive the registered method.
    return [services](api::DatesReloadTimeZone::Params,
                      CancellationScope) -> Task<Result<api::DatesReloadTimeZone::Result>> {
        const std::string zone_text = co_await dates::read_user_zone_text(services.store);
        const json language =
            co_await services.store.get(store::Record::Settings, store::keys::settings::kLanguage);
        const auto offset = dates::zone_offset_minutes(zone_text);
        co_return api::DatesReloadTimeZone::Result{
            .zone_text = zone_text,
            .offset_minutes = offset ? std::optional<std::int64_t>(*offset) : std::nullopt,
            .language = language.is_string() ? language : json("en")};
    };
}

auto format_labels(const DatesServices& services) {
    return [services](api::DatesFormat::Params params,
                      CancellationScope) -> Task<Result<api::DatesFormat::Result>> {
        const std::vector<api::LabelItem>& items = params.items;
        std::vector<dates::LabelKind> kinds;
        // Every item's kind is checked before the store is read. A bad kind fails the whole call
        // with no labels and names the first bad index, such as "items[2].kind".
        for (std::size_t i = 0; i < items.size(); ++i) {
            const auto known = dates::label_kind_named(items[i].kind);
            if (!known) {
                co_return invalid_param("items[" + std::to_string(i) + "].kind");
            }
            kinds.push_back(*known);
        }
        // One DateLabels serves the whole list, so its cached formatters are reused across items.
        const dates::DateLabels labels = co_await dates::current_date_labels(services.store);
        api::DatesFormat::Result answer;
        for (std::size_t i = 0; i < items.size(); ++i) {
            // Labels come back in item order; a missing pattern is passed as an empty string.
            answer.labels.push_back(
                dates::label_of(labels, kinds[i], items[i].value, items[i].pattern.value_or("")));
        }
        co_return answer;
    };
}

// Returns the stored week start only when the location setting is not exactly true and the stored
// value is the Monday or Sunday value. Otherwise the first preferred language of the web view
// decides.
auto week_start(const DatesServices& services) {
    return [services](api::DatesWeekStart::Params,
                      CancellationScope) -> Task<Result<api::DatesWeekStart::Result>> {
        const json from_location = co_await services.store.get(
            store::Record::Settings,
            store::keys::settings::kUseFirstDayOfTheWeekBasedOnCurrentLocation);
        const json stored =
            co_await services.store.get(store::Record::Account, store::keys::account::kWeekStart);
        // Any other stored value, a missing one included, falls through to the location.
        const bool stored_is_valid =
            stored == store::kWeekStartsMonday || stored == store::kWeekStartsSunday;
        if (from_location != true && stored_is_valid) {
            co_return api::DatesWeekStart::Result{.week_start = stored};
        }
        const std::vector<std::string> languages = services.preferred_languages();
        // No preferred languages gives an empty tag.
        const std::string tag = languages.empty() ? "" : languages.front();
        co_return api::DatesWeekStart::Result{.week_start = store::first_day_of_week(tag)};
    };
}

}  // namespace

// Registers three methods, each built around its own copy of services.
void add_dates_methods(bridge::MethodRegistry& registry, DatesServices services) {
    bridge::add_method<api::DatesReloadTimeZone>(registry, reload_time_zone(services));
    bridge::add_method<api::DatesFormat>(registry, format_labels(services));
    bridge::add_method<api::DatesWeekStart>(registry, week_start(services));
}

}  // namespace corvexa::dates
