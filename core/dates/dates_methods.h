// dates.*: the user's zone and date labels for the UI.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bridge/method_registry.h"
#include "store/store.h"

namespace corvexa::dates {

// What the dates methods read: the stored zone, language and week start, and the web view's
// preferred languages (the first day of the week by location).
struct DatesServices {
    store::Store& store;
    std::function<std::vector<std::string>()> preferred_languages;
};

void add_dates_methods(bridge::MethodRegistry& registry, DatesServices services);

}  // namespace corvexa::dates
