// profile.*: the account panel, the profile editor and its changes, the background, the activity
// score and the deactivation (account.contract.json declares them), answered by ProfileService.
#include "account/account_methods.h"
#include "account/profile_service.h"
#include "base/build_settings.h"
#include "bridge/typed_method.h"

namespace corvexa::account {
namespace {

namespace api = contract::account;
using Service = std::shared_ptr<ProfileService>;

// Any kind other than the exact text phone becomes Email, so a misspelt kind is handled as an
// e-mail address.
ContactRef contact_ref(const std::string& kind, bool main, std::string value) {
    return {.kind = kind == "phone" ? ContactKind::Phone : ContactKind::Email,
            .main = main,
            .value = std::move(value)};
}

}  // namespace

void add_profile_methods(bridge::MethodRegistry& registry, net::ApiContext& api) {
    using bridge::add_method;
    // One ProfileService is shared by every handler below. Its in-memory challenges must outlive
    // each call, because the add or resend and the later confirm arrive as separate calls.
    auto service = std::make_shared<ProfileService>(api, std::string(settings::kShareSite));
    // The panel and editor handlers drop the cancellation scope; both only read the store and send
    // no request.
    add_method<api::ProfilePanel>(
        registry,
        [service](api::ProfilePanel::Params, CancellationScope) { return service->panel(); });
    add_method<api::ProfileEditor>(
        registry,
        [service](api::ProfileEditor::Params, CancellationScope) { return service->editor(); });
    add_method<api::ProfileUpdate>(
        registry, [service](api::ProfileUpdate::Params params, CancellationScope scope) {
            return service->update(std::move(params), std::move(scope));
        });
    // The four contact handlers build the ContactRef the same way, so one contact gives the same
    // challenge key in add, resend, confirm and delete.
    add_method<api::ProfileAddContact>(
        registry, [service](api::ProfileAddContact::Params params, CancellationScope scope) {
            return service->add_contact(
                contact_ref(params.kind, params.main, std::move(params.value)), std::move(scope));
        });
    add_method<api::ProfileResendContact>(
        registry, [service](api::ProfileResendContact::Params params, CancellationScope scope) {
            return service->resend_contact(
                contact_ref(params.kind, params.main, std::move(params.value)), std::move(scope));
        });
    add_method<api::ProfileConfirmContact>(
        registry, [service](api::ProfileConfirmContact::Params params, CancellationScope scope) {
            return service->confirm_contact(
                contact_ref(params.kind, params.main, std::move(params.value)),
                std::move(params.code), std::move(scope));
        });
    add_method<api::ProfileDeleteContact>(
        registry, [service](api::ProfileDeleteContact::Params params, CancellationScope scope) {
            return service->delete_contact(
                contact_ref(params.kind, params.main, std::move(params.value)), std::move(scope));
        });
    // set_privacy writes both flags to the store before the request and restores them if it yields
    // no value.
    add_method<api::ProfileSetPrivacy>(
        registry, [service](api::ProfileSetPrivacy::Params params, CancellationScope scope) {
            return service->set_privacy(params.is_public_account, params.is_allowed_direct_chats,
                                        std::move(scope));
        });
    add_method<api::ProfileBackgrounds>(
        registry, [service](api::ProfileBackgrounds::Params, CancellationScope scope) {
            return service->backgrounds(std::move(scope));
        });
    // Only the local store changes, so the scope is unused.
    add_method<api::ProfileSetBackground>(
        registry, [service](api::ProfileSetBackground::Params params, CancellationScope) {
            return service->set_background(std::move(params.value));
        });
    add_method<api::ProfileStats>(
        registry, [service](api::ProfileStats::Params params, CancellationScope scope) {
            // Without fetch, a cached activity record is used when an object is stored.
            return service->stats(params.fetch.value_or(false), std::move(scope));
        });
    // On success the stored tokens are removed and the answer sends the UI to /out.
    add_method<api::ProfileDeactivate>(
        registry, [service](api::ProfileDeactivate::Params, CancellationScope scope) {
            return service->deactivate(std::move(scope));
        });
}

}  // namespace corvexa::account
