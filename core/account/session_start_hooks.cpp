/*
 * Builds the hooks run when a session starts: publishing the push sign-in update, restoring or
 * creating the key pair, ensuring a key pair and choosing the first day of the week. The
 * KeyServices are moved into one shared_ptr that the three key and push hooks share, so copies of
 * the hooks all use the same services. progress is left empty.
 */
#include "account/session_start_hooks.h"

#include <memory>

#include "keys/key_calls.h"
#include "keys/key_pair.h"
#include "store/week_start.h"

namespace corvexa::account {

// A server record that has a public_jwk is adopted into the store. No record, or one without
// public_jwk, leads to creating, storing and saving a new key pair. An error or no result from the
// fetch ends the call before either step.
Task<Result<Done>> restore_or_create_key_pair(keys::KeyServices& keys, CancellationScope scope) {
    Result<std::optional<keys::ServerKeyRecord>> record =
        co_await keys::fetch_server_key_record(keys.api, scope);
    if (record.is_error()) {
        co_return record.error();
    }
    if (record.is_no_result()) {
        co_return NoResult{};
    }
    if (record.value() && record.value()->public_jwk) {
        co_await keys::adopt_server_key_record(keys.api.store, std::move(*record.value()));
        co_return Done{};
    }
    co_return co_await keys::create_store_and_save_key_pair(keys, std::move(scope));
}

SessionStartHooks session_start_hooks(
    keys::KeyServices keys, std::function<std::vector<std::string>()> preferred_languages) {
    auto shared_keys = std::make_shared<keys::KeyServices>(std::move(keys));
    return SessionStartHooks{
        .push_sign_in =
            [shared_keys](const std::string& username) {
                // With no publish_update set, the push sign-in update is dropped.
                if (shared_keys->api.publish_update) {
                    shared_keys->api.publish_update(
                        {{"type", kPushSignInUpdate}, {"username", username}});
                }
            },
        .restore_or_create_key_pair =
            [shared_keys](CancellationScope scope) {
                return restore_or_create_key_pair(*shared_keys, std::move(scope));
            },
        .ensure_key_pair =
            [shared_keys](CancellationScope scope) {
                return keys::ensure_key_pair(*shared_keys, std::move(scope));
            },
        .first_day_of_week =
            [preferred_languages = std::move(preferred_languages)] {
                const auto languages =
                    preferred_languages ? preferred_languages() : std::vector<std::string>{};
                // Only the first preferred language counts; with no provider or an empty list,
                // "en-US" is used.
                return store::first_day_of_week(languages.empty() ? "en-US" : languages.front());
            },
        .progress = nullptr,
    };
}

}  // namespace corvexa::account
