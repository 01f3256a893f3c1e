/*
 * Registers the content check method with the bridge: each call hands the text to the shared
 * ContentChecker and answers with the request's id and "deny" or "allow", or passes the checker's
 * failure on.
 */
#include "content_check/content_check_methods.h"

#include "base/failure.h"
#include "bridge/typed_method.h"
#include "contract/contentCheck.h"

namespace corvexa::content_check {

void add_content_check_methods(bridge::MethodRegistry& registry,
                               std::shared_ptr<ContentChecker> checker) {
    using Check = contract::contentCheck::ContentCheckCheck;
    bridge::add_method<Check>(
        registry,
        [checker](Check::Params params, CancellationScope) -> Task<Result<Check::Result>> {
            const auto verdict = co_await checker->check(std::move(params.text));
            if (!verdict.has_value()) {
                co_return failure(verdict);
            }
            // Any verdict other than Deny is reported as "allow".
            co_return Check::Result{.id = params.id,
                                    .verdict = verdict.value() == Verdict::Deny ? "deny" : "allow"};
        });
}

}  // namespace corvexa::content_check
