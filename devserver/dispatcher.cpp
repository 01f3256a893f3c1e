/*
 * Handles each HTTP request in two steps driven by the transport. admit() starts the clock and
 * takes one matching injected fault, skipping paths under /dev/ so the control routes are never
 * faulted. After the ticket's delay, answer() returns either the fault's status answer or the
 * result of serve_request, and upgrade() does the same for /ws/{name}/. Both end in record(),
 * which writes the one-line stderr log and, outside /dev/, adds an entry to the request log kept
 * in State. The route table is built once in the constructor and is only read after that.
 */
#include "devserver/dispatcher.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <string_view>

#include "devserver/dev_control.h"
#include "devserver/log.h"
#include "devserver/ops/services.h"
#include "devserver/state.h"

namespace corvexa::devserver {
namespace {

using std::chrono::steady_clock;

constexpr std::string_view kDevPrefix = "/dev/";

// Compares bytes after std::tolower, so "Multipart/Form-Data; boundary=x" starts with
// "multipart/"; a text shorter than the prefix is false before any substr is taken.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::ranges::equal(
               text.substr(0, prefix.size()), prefix,
               [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
}

// The JSON body; null when there is none or it is multipart (the handler reads the raw body).
// Any other content type is read as JSON, so that a plain `curl -d '{...}'` works (outside /dev/,
// whose POSTs must say application/json).
Json parse_body(const HttpRequest& request) {
    // A multipart body stays unparsed so its handler can split the parts itself; an empty body
    // gives null rather than a parse error.
    if (request.body.empty() || starts_with_ignoring_case(request.content_type, "multipart/")) {
        return nullptr;
    }
    // The non-throwing overload marks bad input as discarded instead of throwing, which lets it
    // become a 400 with the usual error body.
    auto body = Json::parse(request.body, nullptr, false);
    if (body.is_discarded()) {
        throw ApiError(400, non_field_error("JSON parse error.", "parse_error"));
    }
    return body;
}

// No header, a token unknown or expired at unix_now(), and a token whose account is gone all end
// in the same 401, so clients cannot tell these cases apart.
Account authenticate(State& state, const HttpRequest& request) {
    const auto token = bearer_token(request.authorization);
    const auto account_id =
        token ? access_token_account(state.db, *token, unix_now()) : std::nullopt;
    auto account = account_id ? find_account(state.db, *account_id) : std::nullopt;
    if (!account) {
        throw ApiError(401, token_not_valid());
    }
    return std::move(*account);
}

HttpResponse method_not_allowed(const HttpRequest& request, const std::vector<Method>& allowed) {
    auto response = json_response(
        405,
        detail_error("Method \"" + request.method_text + "\" not allowed.", "method_not_allowed"));
    std::string allow;
    for (const auto method : allowed) {
        // Joins with ", ", so allowed {GET, POST} gives "Allow: GET, POST".
        allow.append(allow.empty() ? "" : ", ").append(method_name(method));
    }
    response.headers.emplace_back("Allow", std::move(allow));
    return response;
}

// "GET /api-general/utils/v1/health-check/ 200 0.3 ms"
void log_request(const HttpRequest& request, int status, double milliseconds) {
    // Formats with one fixed decimal, so 0.34 ms prints "0.3" and 12.06 ms prints "12.1".
    std::array<char, 32> number{};
    auto* const end = std::to_chars(number.data(), number.data() + number.size(), milliseconds,
                                    std::chars_format::fixed, 1)
                          .ptr;
    log_line(request.method_text + " " + request.path + " " + std::to_string(status) + " " +
             std::string(number.data(), end) + " ms");
}

}  // namespace

Dispatcher::Dispatcher(State& state, bool dev_control) : state_(state) {
    add_service_routes(router_);
    add_service_channels(state_.channels);
    // Service routes are always added; the /dev/ routes and the test channels exist only when
    // dev_control is set.
    if (dev_control) {
        add_dev_routes(router_);
        add_dev_channels(state_.channels);
    }
}

Ticket Dispatcher::admit(const HttpRequest& request) {
    Ticket ticket{.start = steady_clock::now()};
    if (!request.path.starts_with(kDevPrefix)) {
        ticket.fault = state_.faults.take(request.method, request.path, request.query);
    }
    return ticket;
}

HttpResponse Dispatcher::answer(const HttpRequest& request, const Ticket& ticket) {
    // A fault with only a delay has no status: the transport has already waited, and the request
    // is then served normally.
    auto response = ticket.fault && ticket.fault->status ? fault_response(*ticket.fault)
                                                         : serve_request(router_, state_, request);
    record(request, response.status, ticket);
    return response;
}

Upgrade Dispatcher::upgrade(const HttpRequest& request, const Ticket& ticket) {
    static const PathPattern kChannelPath("/ws/{name}/");
    Upgrade upgrade;
    if (ticket.fault && ticket.fault->status) {
        upgrade.refusal = fault_response(*ticket.fault);
    } else if (auto params = kChannelPath.match(request.path)) {
        // The pattern has a single parameter, so the first captured pair is the channel name;
        // whether that channel exists is decided later by open_channel.
        upgrade.channel = std::move(params->front().second);
    } else {
        upgrade.refusal = json_response(404, not_found().body());
    }
    constexpr int kSwitchingProtocols = 101;
    // An accepted upgrade is logged as 101, a refused one with the status of its refusal.
    record(request, upgrade.refusal ? upgrade.refusal->status : kSwitchingProtocols, ticket);
    return upgrade;
}

std::unique_ptr<ChannelSession> Dispatcher::open_channel(
    const std::string& channel, std::shared_ptr<ChannelConnection> connection) {
    return devserver::open_channel(state_, channel, std::move(connection));
}

HttpResponse serve_request(const Router& router, State& state, const HttpRequest& request) {
    auto lookup = router.find(request.method, request.path);
    if (lookup.route == nullptr) {
        // An empty allowed list means no route has this path at all (404); otherwise the path
        // exists under other methods and the answer is 405 with an Allow header.
        return lookup.allowed.empty() ? json_response(404, not_found().body())
                                      : method_not_allowed(request, lookup.allowed);
    }
    const auto& route = *lookup.route;
    try {
        Call call{.state = state, .request = request, .params = std::move(lookup.params)};
        // Access is checked before the body is parsed, so a request without a valid token gets 401
        // even when its JSON is broken, and a non-loopback peer gets 403 before its content type
        // is looked at.
        if (route.access == Access::bearer) {
            call.account = authenticate(state, request);
        } else if (route.access == Access::local && !request.from_loopback) {
            return json_response(
                403, detail_error("Development control is local only.", "permission_denied"));
        } else if (route.access == Access::local && request.method == Method::post &&
                   !starts_with_ignoring_case(request.content_type, "application/json")) {
            // A web page open in the developer's browser may send a cross-origin POST without
            // asking first only as text/plain or a form; a JSON body needs the browser to ask
            // (CORS preflight), which is never granted here.
            return json_response(415, detail_error("Development control takes JSON bodies only "
                                                   "(Content-Type: application/json).",
                                                   "unsupported_media_type"));
        }
        // Parsed inside the try so that a JSON parse error becomes its 400 answer like any handler
        // error.
        call.body = parse_body(request);
        return route.handler(call);
    } catch (const ApiError& error) {
        return json_response(error.status(), error.body());
    } catch (const std::exception& error) {
        log_line(request.method_text + " " + request.path + " failed: " + error.what());
        return json_response(500, non_field_error("Internal server error.", "server_error"));
    }
}

void Dispatcher::record(const HttpRequest& request, int status, const Ticket& ticket) {
    // Measured from admit(), so the time includes any injected delay waited in between.
    const double milliseconds =
        std::chrono::duration<double, std::milli>(steady_clock::now() - ticket.start).count();
    log_request(request, status, milliseconds);
    if (request.path.starts_with(kDevPrefix)) {
        return;
    }
    // Only a hash prefix of the bearer token goes into the request log, never the token itself.
    const auto token = bearer_token(request.authorization);
    state_.requests.add(RequestRecord{
        .method = request.method_text,
        .path = request.path,
        .token_hash_prefix = token ? std::optional(token_hash_prefix(*token)) : std::nullopt,
        .status = status,
        .time = std::chrono::system_clock::now(),
        .duration_ms = milliseconds});
}

}  // namespace corvexa::devserver
