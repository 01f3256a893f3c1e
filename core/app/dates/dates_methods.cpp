// dates.*: the user's zone, date labels and the first day of the week.
//
//   dates.reloadTimeZone {} -> {zoneText, offsetMinutes, language}
//       the zone text and language as stored now (offsetMinutes null: machine time). Labels
//       always use the current ones; the UI calls this before each navigation.
//   dates.format {items: [{kind, value, pattern?}]} -> {labels: [...]}
//       one label per item, null where the value is not one the kind takes (label_items.h)
//   dates.weekStart {} -> {weekStart}
//       1 (Monday) or 7 (Sunday): from the location when
//       stored_settings_useFirstDayOfTheWeekBasedOnCurrentLocation is on, otherwise
//       stored_account_week_start
#include "app/dates/dates_methods.h"

#include <string>

#include "app/dates/current_labels.h"
#include "app/dates/label_items.h"
#include "app/dates/zone_offset.h"
#include "app/params.h"
#include "store/keys/account.h"
#include "store/keys/settings.h"
#include "store/week_start.h"

namespace corvexa::app {
namespace {

using json = nlohmann::json;
using Handler = bridge::MethodHandler;

Handler reload_time_zone(CoreContext& context) {
    return [&context](json, CancellationScope) -> Task<Result<json>> {
        const std::string zone_text = co_await dates::read_user_zone_text(context.store);
        const json language =
            co_await context.store.get(store::Record::Settings, store::keys::settings::kLanguage);
        const auto offset = dates::zone_offset_minutes(zone_text);
        co_return json{{"zoneText", zone_text},
                       {"offsetMinutes", offset ? json(*offset) : json(nullptr)},
                       {"language", language.is_string() ? language : json("en")}};
    };
}

Handler format_labels(CoreContext& context) {
    return [&context](json params, CancellationScope) -> Task<Result<json>> {
        if (!params.is_object() || !params.contains("items") || !params["items"].is_array()) {
            co_return invalid_param("items");
        }
        const json& items = params["items"];
        std::vector<dates::LabelKind> kinds;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const auto kind = text_param(items[i], "kind");
            const auto known = kind ? dates::label_kind_named(*kind) : std::nullopt;
            if (!known) {
                co_return invalid_param("items[" + std::to_string(i) + "].kind");
            }
            kinds.push_back(*known);
        }
        const dates::DateLabels labels = co_await dates::current_date_labels(context.store);
        json out = json::array();
        for (std::size_t i = 0; i < items.size(); ++i) {
            const std::string pattern = text_param(items[i], "pattern").value_or("");
            out.push_back(
                dates::label_of(labels, kinds[i], items[i].value("value", json()), pattern));
        }
        co_return json{{"labels", std::move(out)}};
    };
}

Handler week_start(CoreContext& context) {
    return [&context](json, CancellationScope) -> Task<Result<json>> {
        const json from_location = co_await context.store.get(
            store::Record::Settings,
            store::keys::settings::kUseFirstDayOfTheWeekBasedOnCurrentLocation);
        const json stored =
            co_await context.store.get(store::Record::Account, store::keys::account::kWeekStart);
        const bool stored_is_valid =
            stored == store::kWeekStartsMonday || stored == store::kWeekStartsSunday;
        if (from_location != true && stored_is_valid) {
            co_return json{{"weekStart", stored}};
        }
        const std::string tag =
            context.ui.preferred_languages.empty() ? "" : context.ui.preferred_languages.front();
        co_return json{{"weekStart", store::first_day_of_week(tag)}};
    };
}

}  // namespace

void add_dates_methods(bridge::MethodRegistry& registry, CoreContext& context) {
    registry.add("dates.reloadTimeZone", reload_time_zone(context))
        .add("dates.format", format_labels(context))
        .add("dates.weekStart", week_start(context));
}

}  // namespace corvexa::app
