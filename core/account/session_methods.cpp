// The bridge methods of the session's end, the onboarding's end and the signed-in user's display
// (account.contract.json declares them): session.*, onboarding.finish and account.display.
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "account/account_endpoints.h"
#include "account/account_methods.h"
#include "base/failure.h"
#include "bridge/typed_method.h"
#include "contract/account.h"
#include "net/endpoint.h"
#include "store/clear_operations.h"
#include "store/device_id.h"
#include "store/keys/account.h"
#include "store/secret_keys.h"

namespace corvexa::account {
namespace {

using json = nlohmann::json;
namespace api = contract::account;
namespace keys = store::keys::account;

// What screens show of the signed-in user.
constexpr std::array kAccountDisplayKeys = {
    keys::kUsername,
    keys::kFirstName,
    keys::kLastName,
    keys::kThirdName,
    keys::kAvatar,
    keys::kCustomStatus,
    keys::kType,
    keys::kMainEmail,
    keys::kExtraEmails,
    keys::kMainPhone,
    keys::kExtraPhones,
    keys::kTimezone,
    keys::kWeekStart,
    keys::kIsPremium,
    keys::kIsEnterprise,
    keys::kHasDigitalId,
    keys::kIsSpecialist,
    keys::kIsSpecialistApproved,
    keys::kBackground,
    keys::kDateJoined,
    keys::kIsPublicAccount,
    keys::kIsAllowedDirectChats,
    keys::kRealPhoto,
    keys::kRealFirstName,
    keys::kRealLastName,
    keys::kRealThirdName,
};

// Reads the display keys one at a time from the Account record into one object keyed by each key's
// name.
Task<Result<json>> account_display(store::Store& store) {
    json values = json::object();
    for (const auto key : kAccountDisplayKeys) {
        values[std::string(key)] = co_await store.get(store::Record::Account, key);
    }
    co_return values;
}

Task<Result<Done>> sign_out(net::ApiContext& api, CancellationScope scope) {
    Result<json> outcome = co_await net::call(api, kSignOut, nullptr, std::move(scope));
    // Both an error and no result are passed on through failure; the answer's body is not used.
    if (!outcome.has_value()) {
        co_return failure(outcome);
    }
    co_return Done{};
}

Task<Result<Done>> remove_stored_keys(store::Store& store) {
    co_await store::remove_every_key(store);
    co_return Done{};
}

Task<Result<Done>> clear_store(store::Store& store) {
    // Clears the whole store, unlike remove_stored_keys, which goes through
    // store::remove_every_key.
    co_await store.clear();
    co_return Done{};
}

Task<Result<Done>> forget_device(store::Store& store, std::filesystem::path data_dir) {
    // A named work item: g++ 12 destroys a lambda temporary inside co_await twice.
    const auto forget = [data_dir = std::move(data_dir)](store::SyncStore&) {
        store::forget_device_uuid(data_dir);
    };
    // The device uuid is forgotten as a work item run by the store, which hands it its SyncStore.
    co_await store.run(forget);
    co_return Done{};
}

Task<Result<api::OnboardingFinish::Result>> finish_onboarding(net::ApiContext& api,
                                                              CancellationScope scope) {
    json edit;
    edit["showed_onboarding"] = true;
    Result<json> answer = co_await net::call(api, kEditAccountInfo, std::move(edit), scope);
    if (!answer.has_value()) {
        co_return failure(answer);
    }
    // Takes the answer's own showed_onboarding, or true when the answer is not an object or lacks
    // that field. Example: an answer of {} stores and returns true.
    json finished = answer.value().is_object()
                        ? answer.value().value("showed_onboarding", json(true))
                        : json(true);
    // Stored only after the call gives a value, so a failed edit leaves kFinishedOnboarding as it
    // was.
    co_await api.store.set(store::Record::Account, keys::kFinishedOnboarding, finished);
    co_return api::OnboardingFinish::Result{.finished_onboarding = std::move(finished)};
}

}  // namespace

void add_session_methods(bridge::MethodRegistry& registry, net::ApiContext& api,
                         std::filesystem::path data_dir) {
    // Throws while registering, before any method is added, if is_secret_key reports one of the
    // display keys for the Account record.
    for (const auto key : kAccountDisplayKeys) {
        if (store::is_secret_key(store::Record::Account, key)) {
            throw std::logic_error("a secret key is listed for display");
        }
    }
    using bridge::add_method;
    // Every handler captures api by reference, so api must outlive the registered methods.
    add_method<api::AccountDisplay>(registry,
                                    [&api](api::AccountDisplay::Params, CancellationScope) {
                                        return account_display(api.store);
                                    });
    add_method<api::SessionSignOut>(registry,
                                    [&api](api::SessionSignOut::Params, CancellationScope scope) {
                                        return sign_out(api, std::move(scope));
                                    });
    add_method<api::SessionRemoveEveryKey>(
        registry, [&api](api::SessionRemoveEveryKey::Params, CancellationScope) {
            return remove_stored_keys(api.store);
        });
    add_method<api::SessionClearStore>(registry,
                                       [&api](api::SessionClearStore::Params, CancellationScope) {
                                           return clear_store(api.store);
                                       });
    add_method<api::SessionForgetDevice>(
        registry, [&api, data_dir = std::move(data_dir)](api::SessionForgetDevice::Params,
                                                         CancellationScope) {
            // data_dir is moved into the handler once and copied into each forget_device call.
            return forget_device(api.store, data_dir);
        });
    add_method<api::OnboardingFinish>(
        registry, [&api](api::OnboardingFinish::Params, CancellationScope scope) {
            return finish_onboarding(api, std::move(scope));
        });
}

}  // namespace corvexa::account
