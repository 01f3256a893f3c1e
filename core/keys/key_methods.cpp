/*
 * Registers five keys.* bridge methods, each a lambda that captures one shared KeyMethodsState and
 * forwards to a coroutine that runs one key backup operation. Every method works on the same
 * services, and all except download also share the same KeyRecordMemo, so what status loads,
 * restore, set-backup and reissue can see and update. shown() turns a KeyBackupStatus result into
 * the contract's KeyStatus, and failures are handed on through failure() without conversion.
 * Reissue reports each step as a keys.reissueProgress update through the api's update publisher.
 */
#include "keys/key_methods.h"

#include <memory>

#include "base/failure.h"
#include "bridge/typed_method.h"
#include "contract/keys.h"
#include "keys/key_backup.h"

namespace corvexa::keys {
namespace {

namespace api = contract::keys;

// Held through a shared_ptr that every registered lambda copies, so it lives as long as any of
// those lambdas or a running method coroutine holds it.
struct KeyMethodsState {
    KeyServices services;
    // Passed by reference to load_key_status, restore_backup, set_backup_on_server and
    // reissue_keys; there is one memo per add_key_methods call.
    KeyRecordMemo memo;
};

using State = std::shared_ptr<KeyMethodsState>;

// A field-by-field copy into the contract's shape; set_backup_method copies the same fields, so a
// field added here must be added there too.
api::KeyStatus shown(const KeyBackupStatus& status) {
    return {.device_key = status.device_key,
            .public_key = status.public_jwk,
            .fingerprint = status.fingerprint,
            .private_key = status.private_key,
            .backup_on_server = status.backup_on_server,
            .last_updated = status.last_updated,
            .last_updated_label = status.last_updated_label};
}

// A failed load is handed on through failure() instead of being mapped, so only a value reaches
// the field copy.
Result<api::KeyStatus> shown(const Result<KeyBackupStatus>& status) {
    if (!status.has_value()) {
        return failure(status);
    }
    return shown(status.value());
}

Task<Result<api::KeyStatus>> status_method(State state, CancellationScope scope) {
    Result<KeyBackupStatus> status =
        co_await load_key_status(state->services, state->memo, std::move(scope));
    co_return shown(status);
}

// Takes no scope: its registration drops the CancellationScope, so a running download is not
// cancelled with the request.
Task<Result<api::KeysDownloadBackup::Result>> download_method(State state) {
    const Result<bool> saved = co_await download_backup(state->services);
    if (!saved.has_value()) {
        co_return failure(saved);
    }
    co_return api::KeysDownloadBackup::Result{.saved = saved.value()};
}

// Like download, the request's scope is dropped at registration; only the backup text is used.
Task<Result<api::KeyStatus>> restore_method(State state, api::KeysRestoreBackup::Params params) {
    Result<KeyBackupStatus> status =
        co_await restore_backup(state->services, state->memo, std::move(params.text));
    co_return shown(status);
}

Task<Result<api::KeysSetBackup::Result>> set_backup_method(State state,
                                                           api::KeysSetBackup::Params params,
                                                           CancellationScope scope) {
    Result<BackupSwitched> switched = co_await set_backup_on_server(
        state->services, state->memo, params.enabled, std::move(scope));
    if (!switched.has_value()) {
        co_return failure(switched);
    }
    const KeyBackupStatus& status = switched.value().status;
    // The same fields as shown(), plus saved_file from the switch result.
    co_return api::KeysSetBackup::Result{.device_key = status.device_key,
                                         .public_key = status.public_jwk,
                                         .fingerprint = status.fingerprint,
                                         .private_key = status.private_key,
                                         .backup_on_server = status.backup_on_server,
                                         .last_updated = status.last_updated,
                                         .last_updated_label = status.last_updated_label,
                                         .saved_file = switched.value().saved_file};
}

Task<Result<api::KeyStatus>> reissue_method(State state, CancellationScope scope) {
    // Taken by reference: the progress lambda below reaches the publisher through the state that
    // this coroutine's parameter keeps alive until reissue_keys is done.
    const net::UpdatePublisher& publish = state->services.api.publish_update;
    ReissueProgress progress = [&publish](int step) {
        // An empty publisher makes progress silent rather than failing the reissue.
        if (publish) {
            publish(api::KeysReissueProgressUpdate{.step = step, .steps = kReissueSteps});
        }
    };
    Result<KeyBackupStatus> status =
        co_await reissue_keys(state->services, state->memo, std::move(progress), std::move(scope));
    co_return shown(status);
}

}  // namespace

// The services are moved into one new state whose memo starts empty; a second call builds a
// separate state with its own memo.
void add_key_methods(bridge::MethodRegistry& registry, KeyServices services) {
    using bridge::add_method;
    const State state = std::make_shared<KeyMethodsState>(
        KeyMethodsState{.services = std::move(services), .memo = {}});
    add_method<api::KeysStatus>(registry,
                                [state](api::KeysStatus::Params, CancellationScope scope) {
                                    return status_method(state, std::move(scope));
                                });
    add_method<api::KeysDownloadBackup>(
        registry, [state](api::KeysDownloadBackup::Params, CancellationScope) {
            return download_method(state);
        });
    add_method<api::KeysRestoreBackup>(
        registry, [state](api::KeysRestoreBackup::Params params, CancellationScope) {
            return restore_method(state, std::move(params));
        });
    add_method<api::KeysSetBackup>(
        registry, [state](api::KeysSetBackup::Params params, CancellationScope scope) {
            return set_backup_method(state, params, std::move(scope));
        });
    add_method<api::KeysReissue>(registry,
                                 [state](api::KeysReissue::Params, CancellationScope scope) {
                                     return reissue_method(state, std::move(scope));
                                 });
}

}  // namespace corvexa::keys
