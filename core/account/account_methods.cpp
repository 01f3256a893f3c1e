/*
 * Registers the account bridge methods in four groups. data_dir and the api reference are read out
 * before services is moved into the sign-in group.
 */
#include "account/account_methods.h"

namespace corvexa::account {

void add_account_methods(bridge::MethodRegistry& registry, AccountServices services) {
    net::ApiContext& api = services.api;
    std::filesystem::path data_dir = services.data_dir;
    add_sign_in_methods(registry, std::move(services));
    add_signed_in_methods(registry, api);
    add_session_methods(registry, api, std::move(data_dir));
    add_profile_methods(registry, api);
}

}  // namespace corvexa::account
