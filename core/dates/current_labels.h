// The date conventions the user has now, read from the store: the interface language, and the
// zone text (the account's zone when stored_settings_useCustomTimezone is on, otherwise empty).
// Read afresh on every call, so a changed setting shows on the next screen.
#pragma once

#include <string>

#include "base/task.h"
#include "dates/date_labels.h"
#include "store/store.h"

namespace corvexa::dates {

// stored_account_timezone when stored_settings_useCustomTimezone is true, otherwise "".
Task<std::string> read_user_zone_text(store::Store& store);

Task<DateConventions> read_date_conventions(store::Store& store);

// Labels in the user's current conventions, on the machine's clock.
Task<DateLabels> current_date_labels(store::Store& store);

}  // namespace corvexa::dates
