/*
 * Decides whether a media address answers by sending requests to a probe address that is new for
 * each check. Each attempt sends HEAD first and falls back to a ranged GET, and failed attempts
 * are retried after growing waits. Cancellation of the scope, during a request or a wait, ends the
 * check with no result rather than a finding.
 */
#include "media/reachability_check.h"

#include <variant>

namespace corvexa::media {
namespace {

// Cancelled is kept apart from NotReachable so that a cancellation stops retrying at once.
enum class Answer { Reachable, NotReachable, Cancelled };

// Any 2xx or 3xx status counts as an answer.
bool answers(int status) {
    constexpr int kFirst = 200;
    constexpr int kLast = 399;
    return status >= kFirst && status <= kLast;
}

Task<Answer> ask(net::HttpClient& http, net::HttpRequest request, const CancellationScope& scope) {
    const net::HttpResult result = co_await http.send(std::move(request), scope);
    if (std::holds_alternative<net::HttpCancelled>(result)) {
        co_return Answer::Cancelled;
    }
    const auto* response = std::get_if<net::HttpResponse>(&result);
    // A result that is neither a cancellation nor a response, such as a failed connection, counts
    // as not reachable.
    co_return response != nullptr&& answers(response->status) ? Answer::Reachable
                                                              : Answer::NotReachable;
}

// Named requests: g++ 12 may destroy a temporary inside a co_await expression twice.
Task<Answer> attempt(net::HttpClient& http, const std::string& probe,
                     const CancellationScope& scope) {
    net::HttpRequest head{
        .method = net::HttpMethod::Head, .url = probe, .timeout = kProbeRequestTimeout};
    const Answer answer = co_await ask(http, std::move(head), scope);
    // Only NotReachable goes on to the GET; Reachable and Cancelled end the attempt.
    if (answer != Answer::NotReachable) {
        co_return answer;
    }
    net::HttpRequest first_byte{.method = net::HttpMethod::Get,
                                .url = probe,
                                .headers = {{"Range", "bytes=0-0"}},
                                .timeout = kProbeRequestTimeout};
    co_return co_await ask(http, std::move(first_byte), scope);
}

}  // namespace

bool is_remote_media(std::string_view address) {
    return address.starts_with("https://") || address.starts_with("http://");
}

std::string probe_address(std::string_view address, std::int64_t now_milliseconds) {
    std::string probe(address.substr(0, address.find('#')));
    // An address with a query of its own keeps it whole.
    probe += probe.find('?') == std::string::npos ? "?_=" : "&_=";
    probe += std::to_string(now_milliseconds);
    return probe;
}

std::chrono::milliseconds wait_after_failure(int failed) {
    constexpr int kUnitMilliseconds = 100;
    // failed 1, 2 and 3 give 200, 400 and 800 ms.
    return std::chrono::milliseconds((1 << failed) * kUnitMilliseconds);
}

Task<std::optional<bool>> check_reachable(net::HttpClient& http, net::Sleeper sleep,
                                          std::string address, std::int64_t now_milliseconds,
                                          CancellationScope scope) {
    const std::string probe = probe_address(address, now_milliseconds);
    // failed counts only failed attempts and is raised in the body, so there are at most
    // kCheckAttempts attempts.
    for (int failed = 0; failed < kCheckAttempts;) {
        const Answer answer = co_await attempt(http, probe, scope);
        if (answer == Answer::Cancelled) {
            co_return std::nullopt;
        }
        if (answer == Answer::Reachable) {
            co_return true;
        }
        ++failed;
        // A cancelled wait ends the check with no result, just like a cancelled request.
        if (co_await sleep(wait_after_failure(failed), scope) == SleepOutcome::Cancelled) {
            co_return std::nullopt;
        }
    }
    co_return false;
}

}  // namespace corvexa::media
