#include "account/account_methods.h"

namespace corvexa::account {

void add_account_methods(bridge::MethodRegistry& registry, AccountServices services) {
    net::ApiContext& api = services.api;
    add_sign_in_methods(registry, std::move(services));
    add_signed_in_methods(registry, api);
}

}  // namespace corvexa::account
