// Refreshing and validating the session tokens: ApiContext's refresh_all_tokens and
// validate_access_token.
#include <chrono>
#include <utility>

#include "base/log.h"
#include "net/api_context.h"
#include "net/endpoint.h"
#include "net/token_endpoints.h"
#include "store/keys/account.h"

namespace corvexa::net {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kRefreshPollInterval = 500ms;
constexpr std::chrono::milliseconds kValidateAgainDelay = 500ms;

// Clears the refresh-in-progress flag when the refresh ends, by whichever path.
class RefreshInProgress {
  public:
    explicit RefreshInProgress(ApiContext& api) : api_(api) { api_.refresh_in_progress = true; }
    RefreshInProgress(const RefreshInProgress&) = delete;
    RefreshInProgress& operator=(const RefreshInProgress&) = delete;
    RefreshInProgress(RefreshInProgress&&) = delete;
    RefreshInProgress& operator=(RefreshInProgress&&) = delete;
    ~RefreshInProgress() { api_.refresh_in_progress = false; }

  private:
    ApiContext& api_;
};

// Both tokens go; the UI goes to /out. The enterprise token is the organisation's and stays.
Task<> end_session(ApiContext& api) {
    co_await api.store.remove(store::Record::Account, store::keys::account::kAccessToken);
    co_await api.store.remove(store::Record::Account, store::keys::account::kRefreshToken);
    if (api.publish_update) {
        api.publish_update(json{{"type", "navigate"}, {"path", "/out"}, {"mode", "replace"}});
    }
}

// POSTs the stored refresh token through corvexaAPI. A 401 answer fails the refresh instead of
// starting another one. The request is not tied to the caller's scope: once sent, the service
// may already have replaced the refresh token, so the answer must be kept.
Task<Result<json>> post_refresh(ApiContext& api) {
    json refresh =
        co_await api.store.get(store::Record::Account, store::keys::account::kRefreshToken);
    const json args = {{"refresh", std::move(refresh)}};
    Result<ApiRequest> built = build_request(kRefreshToken, args);
    if (!built.has_value()) {
        co_return built.error();
    }
    ApiRequest request = std::move(built).value();
    request.retry = true;
    const CancellationScope unbound;
    co_return co_await send_api(api, kRefreshToken.kind, std::move(request), unbound);
}

// Stores the answer's `access`, and its `refresh` when the service sent a new one.
Task<Result<Done>> store_tokens(ApiContext& api, const json& answer) {
    const json* access =
        answer.is_object() && answer.contains("access") ? &answer["access"] : nullptr;
    if (access == nullptr || !access->is_string() ||
        access->get_ref<const std::string&>().empty()) {
        co_return Error{
            .status = 0, .message = "the token refresh gave no access token", .body = nullptr};
    }
    json access_token = *access;
    co_await api.store.set(store::Record::Account, store::keys::account::kAccessToken,
                           std::move(access_token));
    if (const auto refresh = answer.find("refresh");
        refresh != answer.end() && refresh->is_string()) {
        json refresh_token = *refresh;
        co_await api.store.set(store::Record::Account, store::keys::account::kRefreshToken,
                               std::move(refresh_token));
    }
    co_return Done{};
}

}  // namespace

Task<Result<Done>> ApiContext::refresh_all_tokens(CancellationScope scope) {
    // One refresh at a time: a caller that finds one running waits for it to end, then makes
    // its own.
    while (refresh_in_progress) {
        const SleepOutcome waited = co_await sleep(kRefreshPollInterval, scope);
        if (waited == SleepOutcome::Cancelled) {
            co_return NoResult{};
        }
    }
    const RefreshInProgress in_progress(*this);
    const Result<json> answer = co_await post_refresh(*this);
    if (answer.is_no_result()) {
        co_return NoResult{};
    }
    Result<Done> stored = answer.is_error() ? Result<Done>(answer.error()) : Result<Done>(Done{});
    if (answer.has_value()) {
        stored = co_await store_tokens(*this, answer.value());
    }
    if (stored.is_error()) {
        co_await end_session(*this);
    }
    co_return stored;
}

Task<Result<Done>> ApiContext::validate_access_token(CancellationScope scope) {
    for (int refreshes = 0;; ++refreshes) {
        const json no_args = json::object();
        const Result<json> validated = co_await call(*this, kValidateToken, no_args, scope);
        if (validated.has_value()) {
            co_return Done{};
        }
        if (validated.is_no_result()) {
            co_return NoResult{};
        }
        const Error& error = validated.error();
        if (error.status != 401) {
            debug_log(error.message, "Access token validation failed:");
            co_return error;
        }
        if (refreshes == kMaxValidateRefreshRounds) {
            co_await end_session(*this);
            co_return Error{.status = 401,
                            .message = "the service refused every refreshed access token",
                            .body = error.body};
        }
        // A failed refresh has already removed the tokens and sent the UI to /out.
        const Result<Done> refreshed = co_await refresh_all_tokens(scope);
        if (!refreshed.has_value()) {
            co_return refreshed;
        }
        const SleepOutcome waited = co_await sleep(kValidateAgainDelay, scope);
        if (waited == SleepOutcome::Cancelled) {
            co_return NoResult{};
        }
    }
}

}  // namespace corvexa::net
