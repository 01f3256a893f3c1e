#include "keys/key_methods.h"

#include <memory>

#include "keys/key_backup.h"

namespace corvexa::keys {
namespace {

using nlohmann::json;

struct KeyMethodsState {
    KeyServices services;
    KeyRecordMemo memo;
};

using State = std::shared_ptr<KeyMethodsState>;

Error invalid_param(std::string_view name) {
    return Error{.status = 0, .message = "invalid params: " + std::string(name), .body = nullptr};
}

Result<json> as_json(Result<KeyBackupStatus> status) {
    if (status.has_value()) {
        return status_json(status.value());
    }
    if (status.is_no_result()) {
        return NoResult{};
    }
    return status.error();
}

Task<Result<json>> status_method(State state, CancellationScope scope) {
    Result<KeyBackupStatus> status =
        co_await load_key_status(state->services, state->memo, std::move(scope));
    co_return as_json(std::move(status));
}

Task<Result<json>> download_method(State state) {
    const Result<bool> saved = co_await download_backup(state->services);
    if (!saved.has_value()) {
        co_return saved.is_error() ? Result<json>(saved.error()) : NoResult{};
    }
    co_return json{{"saved", saved.value()}};
}

Task<Result<json>> restore_method(State state, json params) {
    if (!params.is_object() || !params.contains("text") || !params["text"].is_string()) {
        co_return invalid_param("text");
    }
    std::string text = params["text"].get<std::string>();
    Result<KeyBackupStatus> status =
        co_await restore_backup(state->services, state->memo, std::move(text));
    co_return as_json(std::move(status));
}

Task<Result<json>> set_backup_method(State state, json params, CancellationScope scope) {
    if (!params.is_object() || !params.contains("enabled") || !params["enabled"].is_boolean()) {
        co_return invalid_param("enabled");
    }
    const bool enabled = params["enabled"].get<bool>();
    Result<BackupSwitched> switched =
        co_await set_backup_on_server(state->services, state->memo, enabled, std::move(scope));
    if (!switched.has_value()) {
        co_return switched.is_error() ? Result<json>(switched.error()) : NoResult{};
    }
    json answer = status_json(switched.value().status);
    answer["savedFile"] = switched.value().saved_file;
    co_return answer;
}

Task<Result<json>> reissue_method(State state, CancellationScope scope) {
    const net::UpdatePublisher& publish = state->services.api.publish_update;
    ReissueProgress progress = [&publish](int step) {
        if (publish) {
            publish(
                json{{"type", "keys.reissueProgress"}, {"step", step}, {"steps", kReissueSteps}});
        }
    };
    Result<KeyBackupStatus> status =
        co_await reissue_keys(state->services, state->memo, std::move(progress), std::move(scope));
    co_return as_json(std::move(status));
}

}  // namespace

void add_key_methods(bridge::MethodRegistry& registry, KeyServices services) {
    const State state = std::make_shared<KeyMethodsState>(
        KeyMethodsState{.services = std::move(services), .memo = {}});
    registry.add("keys.status", [state](json /*params*/, CancellationScope scope) {
        return status_method(state, std::move(scope));
    });
    registry.add("keys.downloadBackup", [state](json /*params*/, CancellationScope /*scope*/) {
        return download_method(state);
    });
    registry.add("keys.restoreBackup", [state](json params, CancellationScope /*scope*/) {
        return restore_method(state, std::move(params));
    });
    registry.add("keys.setBackup", [state](json params, CancellationScope scope) {
        return set_backup_method(state, std::move(params), std::move(scope));
    });
    registry.add("keys.reissue", [state](json /*params*/, CancellationScope scope) {
        return reissue_method(state, std::move(scope));
    });
}

}  // namespace corvexa::keys
