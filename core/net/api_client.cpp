/*
 * Sends one API request through the client of a given kind and applies that kind's rules for
 * failures. make_client reads the custom backend at most once and uses it to pick both the token
 * key and the server, then joins the server with the kind's base path. send_api loops, building an
 * HTTP request from that target and the ApiRequest on each turn. A success gives the parsed body,
 * a cancellation gives NoResult, and a 500 fails at once. A status above 500 and a 401 may each
 * repeat the request once, tracked by the request's server_retry and retry flags; anything else is
 * logged and returned as an Error.
 */
#include "net/api_client.h"
#include "base/bounded_json.h"
#include "base/clipped_text.h"

#include <optional>
#include <utility>
#include <variant>

#include "base/log.h"
#include "net/api_context.h"
#include "net/server_selection.h"
#include "store/keys/account.h"

namespace corvexa::net {
namespace {

using nlohmann::json;

constexpr std::string_view kCancelledLog = "🧼 Request was cancelled, it's OK";
constexpr std::string_view kServerErrorLog = "💥 Received 500 Internal Server Error. Not retrying.";

// One kind's client: where its requests go and the token they carry.
struct ClientTarget {
    // The base path is already in base_url, so request paths are appended to it directly.
    std::string base_url;  // server + base path
    std::optional<std::string> token;
};

// Only a non-empty JSON string counts as a token; null, an empty string or a value of another type
// gives nullopt.
std::optional<std::string> text_of(const json& value) {
    if (value.is_string() && !value.get_ref<const std::string&>().empty()) {
        return value.get<std::string>();
    }
    return std::nullopt;
}

// The token of `choice`; `custom_backend` tells whether one is set (Chosen: the enterprise token).
Task<std::optional<std::string>> read_token(ApiContext& api, TokenChoice choice,
                                            bool custom_backend) {
    // Chosen with a custom backend reads the enterprise token. Every other case reads the access
    // token, including Chosen without a custom backend.
    const std::string_view key = choice == TokenChoice::Chosen && custom_backend
                                     ? store::keys::account::kEnterpriseToken
                                     : store::keys::account::kAccessToken;
    const json token = co_await api.store.get(store::Record::Account, key);
    co_return text_of(token);
}

// Reads the custom backend again, because ClientTarget keeps only the URL and token. For choices
// other than Chosen the backend is not read at all.
Task<std::optional<std::string>> read_token(ApiContext& api, TokenChoice choice) {
    bool custom_backend = false;
    if (choice == TokenChoice::Chosen) {
        custom_backend = (co_await read_custom_backend(api)).has_value();
    }
    co_return co_await read_token(api, choice, custom_backend);
}

// The custom backend is read once and serves both the token choice and the server.
Task<Result<std::string>> server_of(ApiContext& api, ServerChoice choice,
                                    const std::optional<std::string>& custom_backend,
                                    const CancellationScope& scope) {
    // Resolved prefers the custom backend and falls back to the default server. BuiltIn always
    // resolves the default and ignores any custom backend, and the two storage choices come
    // straight from settings.
    switch (choice) {
        case ServerChoice::Resolved:
            if (custom_backend) {
                co_return *custom_backend;
            }
            co_return co_await resolve_default_server(api, scope);
        case ServerChoice::BuiltIn:
            co_return co_await resolve_default_server(api, scope);
        case ServerChoice::FileStorage:
            co_return api.settings.file_storage_server;
        case ServerChoice::DistributedFileStorage:
            co_return api.settings.distributed_file_storage_server;
    }
    // Reached only with a ServerChoice value outside the four handled enumerators.
    co_return NoResult{};
}

// Reads the custom backend only for Resolved, the one choice that uses it. send_api calls this
// after forgetting a server, so the backend is read afresh.
Task<Result<std::string>> server_of(ApiContext& api, ServerChoice choice,
                                    const CancellationScope& scope) {
    std::optional<std::string> custom_backend;
    if (choice == ServerChoice::Resolved) {
        custom_backend = co_await read_custom_backend(api);
    }
    co_return co_await server_of(api, choice, custom_backend, scope);
}

// The error, or no result, of a call that gave no value, as the result of another type.
template <class To, class From>
Result<To> passed_on(const Result<From>& failed) {
    // Used only after has_value() was false: the Error is kept if there is one, otherwise the
    // empty result becomes NoResult of the new type.
    if (failed.is_error()) {
        return failed.error();
    }
    return NoResult{};
}

Task<Result<ClientTarget>> make_client(ApiContext& api, const ClientKindTraits& traits,
                                       const CancellationScope& scope) {
    std::optional<std::string> custom_backend;
    // The backend is read when either the server or the token needs it, and that one value serves
    // both.
    if (traits.server == ServerChoice::Resolved || traits.token == TokenChoice::Chosen) {
        custom_backend = co_await read_custom_backend(api);
    }
    std::optional<std::string> token;
    // A kind with TokenChoice::None gets no token and no Authorization header. A kind that needs a
    // token and finds none stops with NoResult before any server is resolved.
    if (traits.token != TokenChoice::None) {
        token = co_await read_token(api, traits.token, custom_backend.has_value());
        if (!token) {
            debug_log(traits.no_token_log);
            co_return NoResult{};
        }
    }
    const Result<std::string> server =
        co_await server_of(api, traits.server, custom_backend, scope);
    if (!server.has_value()) {
        co_return passed_on<ClientTarget>(server);
    }
    // For example, server "host" with base path "/b" gives base_url "host/b", to which each
    // request path is appended.
    co_return ClientTarget{.base_url = server.value() + std::string(traits.base_path),
                           .token = std::move(token)};
}

HttpRequest http_request_of(const ClientTarget& client, const ApiRequest& request) {
    HttpRequest http{.method = request.method, .url = client.base_url + request.path};
    http.headers.push_back({"Accept", "application/json"});
    if (client.token) {
        http.headers.push_back({"Authorization", "Bearer " + *client.token});
    }
    // A GET with no body gets neither Content-Type nor body. Any other method gets both even when
    // its body is empty, with application/json as the default type.
    if (request.method != HttpMethod::Get || !request.body.empty()) {
        http.headers.push_back({"Content-Type", request.content_type.empty()
                                                    ? "application/json"
                                                    : request.content_type});
        http.body = request.body;
    }
    return http;
}

// An error body goes on to the UI, and parts of it into notices: past this size it is kept as
// clipped text only.
constexpr std::size_t kMaxErrorBodyBytes = 64U * 1024U;
// Bodies above kMaxErrorBodyBytes are not parsed at all; they are kept only as text clipped by
// clipped_text to this size.
constexpr std::size_t kClippedErrorBodyBytes = 4U * 1024U;

// An empty body gives JSON null, and a body that fails the untrusted parse comes back as its raw
// text string.
json parsed_body(const std::string& body) {
    if (body.empty()) {
        return nullptr;
    }
    json parsed = parse_untrusted_json_or_discarded(body);
    if (parsed.is_discarded()) {
        return body;
    }
    return parsed;
}

bool is_success(int status) {
    return status >= 200 && status < 300;
}

// Api kinds refresh on any 401 and PublicApi never does. Storage refreshes only when the path
// lacks "login/", so a failed login is not answered with a refresh.
bool refreshes_on_401(const ClientKindTraits& traits, const ApiRequest& request) {
    switch (traits.policy) {
        case FailurePolicy::Api:
            return true;
        case FailurePolicy::PublicApi:
            return false;
        case FailurePolicy::Storage:
            return request.path.find("login/") == std::string::npos;
    }
    return false;
}

}  // namespace

// A body within the limit is parsed the same way as a success body; a larger one becomes a JSON
// string of clipped text.
Error http_error(const HttpResponse& response) {
    json body = response.body.size() <= kMaxErrorBodyBytes
                    ? parsed_body(response.body)
                    : json(clipped_text(response.body, kClippedErrorBodyBytes));
    return Error{.status = response.status,
                 .message = "Request failed with status code " + std::to_string(response.status),
                 .body = std::move(body)};
}

Task<Result<json>> send_api(ApiContext& api, ClientKind kind, ApiRequest request,
                            CancellationScope scope) {
    const ClientKindTraits traits = traits_of(kind);
    // Only Storage-policy kinds keep their remembered server after a 500 or above; every other
    // kind forgets it.
    const bool forgets_servers = traits.policy != FailurePolicy::Storage;

    Result<ClientTarget> made = co_await make_client(api, traits, scope);
    if (!made.has_value()) {
        co_return passed_on<json>(made);
    }
    // A server fault may replace base_url and a 401 may replace token, and the next turn of the
    // loop builds its request from the new values.
    ClientTarget client = std::move(made).value();

    for (;;) {
        HttpRequest http = http_request_of(client, request);
        const HttpResult outcome = co_await api.http.send(std::move(http), scope);
        const auto* response = std::get_if<HttpResponse>(&outcome);
        // Any 2xx ends the call with the parsed body, even if the scope was cancelled meanwhile.
        if (response != nullptr && is_success(response->status)) {
            co_return parsed_body(response->body);
        }
        // Checked before an Error is built, so a failed outcome after cancellation gives NoResult
        // rather than an Error.
        if (std::holds_alternative<HttpCancelled>(outcome) || scope.cancelled()) {
            debug_log(kCancelledLog);
            co_return NoResult{};
        }
        // A transport failure has no status, and status 0 keeps it out of the 500, above-500 and
        // 401 branches, so it falls through to the unhandled log.
        Error error =
            response != nullptr
                ? http_error(*response)
                : Error{.status = 0,
                        .message = "Network Error: " + std::get<TransportError>(outcome).message,
                        .body = nullptr};

        // A 500 is never repeated; kinds other than Storage forget the remembered server first.
        if (error.status == 500) {
            if (forgets_servers) {
                co_await forget_server(api);
            }
            debug_log(kServerErrorLog);
            co_return error;
        }

        // server_retry allows one repeat per request. For example, a 502 followed by a 503 repeats
        // once and then fails through the unhandled branch with the 503.
        if (error.status > 500 && !request.server_retry) {
            request.server_retry = true;
            if (forgets_servers) {
                co_await forget_server(api);
                // The server is resolved afresh, custom backend included. Storage kinds skip this
                // and repeat on the same base_url.
                const Result<std::string> server = co_await server_of(api, traits.server, scope);
                if (!server.has_value()) {
                    co_return passed_on<json>(server);
                }
                client.base_url = server.value() + std::string(traits.base_path);
            }
            debug_log(std::string(traits.retry_log) + std::to_string(error.status));
            continue;
        }

        // retry is checked first, so a request built with retry already set, and any request after
        // its first 401 repeat, gets no refresh. The retry flag is separate from server_retry.
        if (error.status == 401 && !request.retry && refreshes_on_401(traits, request)) {
            request.retry = true;
            // A failed refresh is only logged, and the request still repeats with whatever token
            // the store holds afterwards.
            const Result<Done> refreshed = co_await api.refresh_all_tokens(scope);
            if (refreshed.is_error()) {
                debug_log(refreshed.error().message, traits.refresh_error_log);
            }
            // Only Api-policy kinds wait kRepeatAfterRefreshDelay before repeating; a cancellation
            // during the wait ends the call with NoResult.
            if (traits.policy == FailurePolicy::Api) {
                const SleepOutcome waited = co_await api.sleep(kRepeatAfterRefreshDelay, scope);
                if (waited == SleepOutcome::Cancelled) {
                    debug_log(kCancelledLog);
                    co_return NoResult{};
                }
            }
            // The token is read again from the store rather than taken from the refresh, and a
            // missing token ends the call with NoResult.
            client.token = co_await read_token(api, traits.token);
            if (!client.token) {
                debug_log(traits.no_token_log);
                co_return NoResult{};
            }
            if (!traits.repeat_log.empty()) {
                debug_log(traits.repeat_log);
            }
            continue;
        }

        // Reached for other 4xx codes, a second 401, a second fault above 500, and transport
        // errors.
        log_error(traits.unhandled_log, error.message);
        co_return error;
    }
}

}  // namespace corvexa::net
