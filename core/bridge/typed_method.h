// Registering a bridge method declared in an area's contract (core/<area>/<area>.contract.json).
// The handler takes the method's typed params and answers Result<Method::Result>:
//
//   add_method<contract::keys::KeysRestoreBackup>(
//       registry, [state](KeysRestoreBackup::Params params, CancellationScope scope)
//                     -> Task<Result<KeysRestoreBackup::Result>> { ... });
//
// The name comes from the contract, so a method the contract does not declare cannot be added
// this way. Params that do not decode answer the error "invalid params: <field>" and the handler
// never runs.
#pragma once

#include <concepts>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/task.h"
#include "base/cancellation.h"
#include "base/failure.h"
#include "base/result.h"
#include "bridge/contract_codec.h"
#include "bridge/method_registry.h"

namespace corvexa::bridge {

// The answer of a handler whose params are not what the contract says, and of one that finds a
// param's value unacceptable (a key that is no setting, a link that is no route).
[[nodiscard]] inline Error invalid_param(std::string_view field) {
    return Error{.status = 0, .message = "invalid params: " + std::string(field), .body = nullptr};
}

template <class Method, class Handler>
concept TypedHandler = std::invocable<Handler&, typename Method::Params, CancellationScope> &&
    std::same_as<std::invoke_result_t<Handler&, typename Method::Params, CancellationScope>,
                 Task<Result<typename Method::Result>>>;

namespace detail {

template <class Method, class Handler>
Task<Result<nlohmann::json>> run_typed(std::shared_ptr<Handler> handler, nlohmann::json params,
                                       CancellationScope scope) {
    typename Method::Params typed{};
    if (auto field = codec::decode(params, typed)) {
        co_return invalid_param(*field);
    }
    Result<typename Method::Result> outcome =
        co_await (*handler)(std::move(typed), std::move(scope));
    if (!outcome.has_value()) {
        co_return failure(outcome);
    }
    nlohmann::json answer = std::move(outcome).value();
    co_return answer;
}

}  // namespace detail

template <class Method, class Handler>
requires TypedHandler<Method, Handler>
void add_method(MethodRegistry& registry, Handler handler) {
    auto shared = std::make_shared<Handler>(std::move(handler));
    registry.add(std::string(Method::name),
                 [shared](nlohmann::json params, CancellationScope scope) {
                     return detail::run_typed<Method>(shared, std::move(params), std::move(scope));
                 });
}

}  // namespace corvexa::bridge
