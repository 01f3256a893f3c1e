/*
 * Each premium load currently answers the same status-0 error with the message kNotAvailableYet.
 * is_not_available_yet recognises exactly that pair, so the refresh can pass over these loads.
 */
#include "account/premium_loads.h"

namespace corvexa::account {
namespace {

Error not_available_yet() {
    return Error{.status = 0, .message = std::string(kNotAvailableYet), .body = nullptr};
}

}  // namespace

bool is_not_available_yet(const Error& error) {
    // Both parts must match, so another status-0 error, such as an invalid-param one, is not
    // treated as not available yet.
    return error.status == 0 && error.message == kNotAvailableYet;
}

Task<Result<Done>> load_digital_id(net::ApiContext& /*api*/, CancellationScope /*scope*/) {
    co_return not_available_yet();
}

Task<Result<Done>> load_enterprises(net::ApiContext& /*api*/, CancellationScope /*scope*/) {
    co_return not_available_yet();
}

Task<Result<Done>> load_specialist_card(net::ApiContext& /*api*/, CancellationScope /*scope*/) {
    co_return not_available_yet();
}

}  // namespace corvexa::account
