// The first-run defaults of the store: for every key of the settings list, then the account
// list, then stored_system_backend_ip, in that order, a key that reads as null gets its default;
// a present key never changes. The caller then marks the defaults applied.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "base/task.h"
#include "store/record.h"

namespace corvexa::store {

class Store;
class SyncStore;

struct DefaultsInput {
    // The web view's preferred languages (navigator.languages), most preferred first.
    std::vector<std::string> preferred_languages;
    // The service's resource host (a build setting), e.g. "https://res.example.com".
    std::string resource_host;
};

struct DefaultValue {
    Record record;
    std::string_view key;
    nlohmann::json value;
};

// True for the address the defaults give a user without an avatar of their own (any host).
[[nodiscard]] bool is_default_avatar(std::string_view address);

// Every default, in the order they are applied.
[[nodiscard]] std::vector<DefaultValue> first_run_defaults(const DefaultsInput& input);

void apply_first_run_defaults(SyncStore& store, const DefaultsInput& input);
Task<> apply_first_run_defaults(Store& store, DefaultsInput input);

// Applies the defaults, then marks them applied. A default that cannot be written is logged and
// the mark is stored all the same, so that the next start does not try again and again; false then.
bool apply_and_mark_first_run_defaults(SyncStore& store, const DefaultsInput& input);
Task<bool> apply_and_mark_first_run_defaults(Store& store, DefaultsInput input);

// What apply_first_run_defaults_once did.
enum class FirstRunOutcome {
    AlreadyApplied,
    Applied,
    // A default could not be written; the defaults are marked applied all the same, so that the
    // next start does not try again and again.
    Failed,
};

// Unless they are marked applied already: applies the defaults, then marks them applied. One
// store job, so two callers at the same time never both apply them.
FirstRunOutcome apply_first_run_defaults_once(SyncStore& store, const DefaultsInput& input);
Task<FirstRunOutcome> apply_first_run_defaults_once(Store& store, DefaultsInput input);

// Stores stored_system_are_default_settings_applied = true.
void mark_first_run_defaults_applied(SyncStore& store);
Task<> mark_first_run_defaults_applied(Store& store);

}  // namespace corvexa::store
