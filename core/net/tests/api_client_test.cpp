/*
 * Drives the API client end to end against scripted HTTP servers from ApiFixture. Each test
 * replaces a server's script, calls an endpoint, and checks the result, the requests each server
 * counted, the stored records, the log lines and the journal of events. The cases cover server
 * faults and re-resolution, oversized or deeply nested bodies, status 500, repeats on the storage
 * servers, 401 handling with token refresh (including concurrent and failing refreshes), a custom
 * backend, cancellation and missing tokens. Parameterised suites run one scenario over several
 * ClientKind values and name each case after the kind.
 */
#include "net/api_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <vector>

#include "api_fixture.h"
#include "base/asio.h"
#include "net/server_selection.h"

namespace corvexa::net {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::answer;
using testing::kHealthPath;
using testing::kRefreshPath;
using testing::ScriptedRequest;
using testing::ScriptedResponse;
namespace account = store::keys::account;

// There is one endpoint per kind, and the three general-style kinds share a path template, so only
// the kind decides which client, base path and token are used. call_thing fills each "{id}" with
// 7.
constexpr Endpoint kGeneralThing{HttpMethod::Get, "/things/v1/{id}/", ClientKind::General};
constexpr Endpoint kCorvexaThing{HttpMethod::Get, "/things/v1/{id}/", ClientKind::Corvexa};
constexpr Endpoint kPublicThing{HttpMethod::Get, "/things/v1/{id}/", ClientKind::Public};
constexpr Endpoint kStorageThing{HttpMethod::Get, "/files/v1/{id}", ClientKind::Storage};
constexpr Endpoint kIpfsThing{HttpMethod::Get, "/files/v1/{id}", ClientKind::Ipfs};

const Endpoint& thing_of(ClientKind kind) {
    switch (kind) {
        case ClientKind::General:
            return kGeneralThing;
        case ClientKind::Corvexa:
            return kCorvexaThing;
        case ClientKind::Public:
            return kPublicThing;
        case ClientKind::Storage:
            return kStorageThing;
        case ClientKind::Ipfs:
            return kIpfsThing;
    }
    // Reached only for a value that no case names, since every listed kind returns from inside the
    // switch.
    return kGeneralThing;
}

// The path the thing's request reaches: below /api-general, /api-sfs or /api-dfs.
std::string thing_path(ClientKind kind) {
    // The multipart trait picks the files path, which has no trailing slash, matching the
    // templates above; a multipart kind gives its base path plus "/files/v1/7".
    return std::string(traits_of(kind).base_path) +
           (traits_of(kind).multipart ? "/files/v1/7" : "/things/v1/7/");
}

bool is_storage(ClientKind kind) {
    // The storage failure policy is what sends a kind's thing to files_ instead of the primary.
    return traits_of(kind).policy == FailurePolicy::Storage;
}

// "generalAPI", "storageAPI": names of parameterised cases.
std::string kind_name(ClientKind kind) {
    std::string name(traits_of(kind).name);
    // Cuts at the first "(", so "generalAPI()" becomes "generalAPI"; for a name without "(", find
    // returns npos and the whole name is kept.
    return name.substr(0, name.find('('));
}

class ApiClient : public testing::ApiFixture {
  protected:
    Result<json> call_thing(ClientKind kind, CancellationScope scope = {}) {
        // The id 7 fills "{id}", which gives the paths that thing_path expects.
        return call_endpoint(thing_of(kind), {{"id", 7}}, std::move(scope));
    }
    Task<Result<json>> general_thing_call() {
        // Returns the task without starting it, so a test can hand several to start() and run them
        // at the same time.
        return call(api_, kGeneralThing, {{"id", 7}}, CancellationScope());
    }

    // The server a kind's thing lives on (built-in kinds: the primary).
    testing::Script& thing_script(ClientKind kind) {
        // Assigning through the returned reference replaces the script of the server that actually
        // receives that kind's request.
        return is_storage(kind) ? files_script_ : primary_script_;
    }
    testing::ScriptedServer& thing_server(ClientKind kind) {
        return is_storage(kind) ? files_ : primary_;
    }

    // A refresh endpoint on the primary that hands out access-N / refresh-N, N counting up.
    void serve_refreshes(std::chrono::milliseconds delay = 0ms) {
        // Copies the current script before replacing it, so every path except the refresh path
        // still reaches it. Set the thing script first, because assigning it later would drop the
        // refresh handler.
        const testing::Script thing = primary_script_;
        primary_script_ = [this, thing, delay](const ScriptedRequest& request) {
            if (request.path() != kRefreshPath) {
                return thing(request);
            }
            const json body = json::parse(request.body);
            // Records the bearer sent with the refresh and the body's "refresh" field ("?" when
            // absent), so tests can see which tokens each refresh used.
            journal_.add("refresh " + request.bearer() + " " + body.value("refresh", "?"));
            // Pre-increment makes the first refresh hand out access-1 and refresh-1; the atomic
            // keeps the numbers distinct when answers overlap.
            const int next = ++refreshes_;
            ScriptedResponse response =
                answer(200, json{{"access", "access-" + std::to_string(next)},
                                 {"refresh", "refresh-" + std::to_string(next)}}
                                .dump());
            // A non-zero delay keeps the refresh answer pending for that long.
            response.delay = delay;
            return response;
        };
    }

    // A thing that refuses the first access token and tells which token it accepted.
    static ScriptedResponse refuse_first_token(testing::Journal& journal,
                                               const ScriptedRequest& request) {
        // Health checks pass, so server selection picks this server.
        if (request.path() == kHealthPath) {
            return answer(200);
        }
        journal.add("op " + request.bearer());
        // Only "access-0", the token the first call carries in these tests, is refused; any other
        // bearer succeeds and is echoed back.
        return request.bearer() == "access-0"
                   ? answer(401, R"({"detail":"expired"})")
                   : answer(200, json{{"token", request.bearer()}}.dump());
    }

    // Counts the refreshes served, so tests can assert that none, or several, happened.
    std::atomic<int> refreshes_{0};
};

// --- server faults ---------------------------------------------------------------------------

struct ServerFaultCase {
    // Holds the kind under test, the status the secondary answers after the primary's 503, and the
    // kind's retry log text.
    ClientKind kind;
    int second_status;
    std::string retry_log;

    // Gives gtest a readable description of the case instead of raw bytes.
    friend void PrintTo(const ServerFaultCase& c, std::ostream* out) {
        *out << kind_name(c.kind) << " then " << c.second_status;
    }
};

class ApiServerFault : public ApiClient, public ::testing::WithParamInterface<ServerFaultCase> {};

TEST_P(ApiServerFault, ForgetsTheServerResolvesAgainAndRepeatsOnce) {
    const auto& [kind, second_status, retry_log] = GetParam();
    sign_in();
    use_production_build(true);
    std::atomic<bool> primary_failed = false;
    primary_script_ = [&](const ScriptedRequest& request) {
        if (request.path() == kHealthPath) {
            // The first health check passes; after the thing's 503 the primary fails its checks,
            // so re-resolution must pick the secondary.
            return answer(primary_failed ? 503 : 200);
        }
        primary_failed = true;
        return answer(503);
    };
    secondary_script_ = [&](const ScriptedRequest& request) {
        return request.path() == kHealthPath ? answer(200)
                                             : answer(second_status, R"({"ok":true})");
    };

    // Expected flow: the primary is health-checked, the thing gets 503, the server is forgotten,
    // the servers are checked again, and the thing is repeated once on the secondary.
    const auto result = call_thing(kind);

    // One thing request per server proves the request was repeated exactly once, and on the new
    // server.
    EXPECT_EQ(primary_.count(thing_path(kind)), 1U);
    EXPECT_EQ(secondary_.count(thing_path(kind)), 1U);
    EXPECT_EQ(remembered_server(), secondary_address(true));
    // The repeat logs the kind's retry text followed by the first status, 503.
    EXPECT_TRUE(contains(logs_.debug(), "|" + retry_log + "503"));
    if (second_status == 200) {
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result.value(), (json{{"ok", true}}));
    } else {
        // A failing repeat is not repeated again: its status and parsed body reach the caller, and
        // the kind's unhandled-error log records it.
        ASSERT_TRUE(result.is_error());
        EXPECT_EQ(result.error().status, second_status);
        EXPECT_EQ(result.error().body, (json{{"ok", true}}));
        EXPECT_TRUE(contains(logs_.errors(), std::string(traits_of(kind).unhandled_log) +
                                                 "|Request failed with status code " +
                                                 std::to_string(second_status)));
    }
}

// The storage kinds are left out because they repeat on the same server instead; they are tested
// separately below.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ApiServerFault,
    ::testing::Values(
        ServerFaultCase{ClientKind::General, 200, "🔁 Retrying request after server error "},
        ServerFaultCase{ClientKind::General, 503, "🔁 Retrying request after server error "},
        ServerFaultCase{ClientKind::Corvexa, 200, "🔁 Retrying request after server error "},
        ServerFaultCase{ClientKind::Public, 200,
                        "🔁 Retrying publicAPI request after server error "},
        ServerFaultCase{ClientKind::Public, 502,
                        "🔁 Retrying publicAPI request after server error "}),
    [](const auto& info) {
        // For example, General with 503 is named "generalAPI_then_503".
        return kind_name(info.param.kind) + "_then_" + std::to_string(info.param.second_status);
    });

// --- hostile answers ---------------------------------------------------------------------------

// Bodies no caller can use safely: nested without bound, or far too large to go on to the UI or
// into a notice. Each fails cleanly; what is kept of an error body is small.
TEST_F(ApiClient, HostileBodiesAreKeptAsBoundedText) {
    sign_in();
    // Valid JSON text nested 100,000 levels deep, 200,000 bytes in all.
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    const std::string huge(5 * 1024 * 1024, 'x');
    struct Case {
        std::string name;
        int status;
        std::string body;
        std::size_t max_kept_bytes;
    };
    // The deep success body may be kept whole, and the deep and 5 MB error bodies are limited to 4
    // * 1024 + 3 = 4,099 bytes. The 40,000-byte error body may be kept in full.
    const std::vector<Case> cases = {
        {"deep success body", 200, deep, deep.size()},
        {"deep error body", 400, deep, 4 * 1024 + 3},
        {"5 MB error body", 400, huge, 4 * 1024 + 3},
        {"deep error body within 64 KB", 400, std::string(20'000, '[') + std::string(20'000, ']'),
         40'000},
    };
    for (const auto& [name, status, body, max_kept_bytes] : cases) {
        // Init-captures copy status and body into the script, so each iteration's script owns its
        // own values.
        primary_script_ = [status = status, body = body](const ScriptedRequest& request) {
            return request.path() == kHealthPath ? answer(200) : answer(status, body);
        };
        const auto result = call_thing(ClientKind::General);
        // Every case must come back as a JSON string, not a parsed structure: the result value for
        // 200, otherwise the error body.
        const json& kept = status == 200 ? result.value() : result.error().body;
        ASSERT_TRUE(kept.is_string()) << name;
        EXPECT_LE(kept.get_ref<const std::string&>().size(), max_kept_bytes) << name;
        // Serializing the kept value must succeed.
        EXPECT_NO_THROW((void)kept.dump()) << name;
    }
}

class ApiStatus500 : public ApiClient, public ::testing::WithParamInterface<ClientKind> {};

TEST_P(ApiStatus500, IsNeverRetriedAndForgetsOnlyAnApiServer) {
    const ClientKind kind = GetParam();
    sign_in();
    use_production_build(true);
    // The primary is remembered under its production address, so no health check comes before the
    // call.
    put(store::Record::ApiServer, store::keys::api_server::kApiServer, primary_address(true));
    // Whichever server the kind uses answers 500 to every request, health checks included.
    thing_script(kind) = [](const ScriptedRequest&) { return answer(500, R"({"detail":"boom"})"); };

    const auto result = call_thing(kind);

    ASSERT_TRUE(result.is_error());
    EXPECT_EQ(result.error().status, 500);
    EXPECT_EQ(result.error().body, (json{{"detail", "boom"}}));
    // There is one request in all: no health check, no repeat and no re-resolution after the 500.
    EXPECT_EQ(all_requests(), 1U);
    EXPECT_TRUE(contains(logs_.debug(), "|💥 Received 500 Internal Server Error. Not retrying."));
    // The storage kinds keep the remembered server, while the others clear the record.
    if (is_storage(kind)) {
        EXPECT_EQ(remembered_server(), primary_address(true));
    } else {
        EXPECT_TRUE(remembered_server().is_null());
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ApiStatus500,
                         ::testing::Values(ClientKind::General, ClientKind::Corvexa,
                                           ClientKind::Public, ClientKind::Storage,
                                           ClientKind::Ipfs),
                         [](const auto& info) { return kind_name(info.param); });

TEST_F(ApiClient, StorageKindsRepeatAServerFaultOnceOnTheSameServer) {
    sign_in();
    // A test server is remembered; the storage kinds still send to files_, and the record must
    // survive their faults.
    put(store::Record::ApiServer, store::keys::api_server::kApiServer, "http://test-api.example");
    files_script_ = [](const ScriptedRequest&) { return answer(503); };
    for (const ClientKind kind : {ClientKind::Storage, ClientKind::Ipfs}) {
        const auto failed = call_thing(kind);
        ASSERT_TRUE(failed.is_error());
        EXPECT_EQ(failed.error().status, 503);
        // Two requests per kind: the original and one repeat on the same server.
        EXPECT_EQ(files_.count(thing_path(kind)), 2U);
        EXPECT_TRUE(contains(logs_.debug(), "|" + std::string(traits_of(kind).retry_log) + "503"));
    }
    // storageAPI's own words.
    EXPECT_TRUE(contains(logs_.debug(), "|🔁 Retrying request after server error 503"));
    std::atomic<int> answered = 0;
    // The first request gets 502 and the repeat 200, so one repeat turns the fault into success.
    files_script_ = [&](const ScriptedRequest&) { return answer(++answered == 1 ? 502 : 200); };
    EXPECT_TRUE(call_thing(ClientKind::Storage).has_value());
    // Neither built-in server saw any request, which means no health check and no re-resolution.
    EXPECT_EQ(primary_.requests().size() + secondary_.requests().size(), 0U);
    EXPECT_EQ(remembered_server(), "http://test-api.example");
}

// --- 401 and token refresh -------------------------------------------------------------------

class ApiUnauthorized : public ApiClient, public ::testing::WithParamInterface<ClientKind> {};

TEST_P(ApiUnauthorized, RefreshesAndRepeatsWithTheNewToken) {
    const ClientKind kind = GetParam();
    sign_in();
    // An enterprise token is stored to show that refreshing leaves it alone.
    put(store::Record::Account, account::kEnterpriseToken, "enterprise-0");
    thing_script(kind) = [this](const ScriptedRequest& request) {
        return refuse_first_token(journal_, request);
    };
    // Called after the thing script is set, so the refresh handler wraps it.
    serve_refreshes();

    const auto result = call_thing(kind);

    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result.value(), (json{{"token", "access-1"}}));
    // The expected order: the call with access-0 is refused, a refresh is sent with access-0 and
    // refresh-0, a 2000 ms pause follows, and then the call is repeated with the new token.
    std::vector<std::string> expected = {"op access-0", "refresh access-0 refresh-0", "sleep 2000",
                                         "op access-1"};
    if (is_storage(kind)) {
        expected.erase(expected.begin() + 2);  // repeated at once
    }
    EXPECT_EQ(events(), expected);
    if (kind == ClientKind::Storage) {
        EXPECT_TRUE(
            contains(logs_.debug(), "|storageAPI() originalRequest is going to be repeated"));
    }
    EXPECT_EQ(read(store::Record::Account, account::kAccessToken), "access-1");
    EXPECT_EQ(read(store::Record::Account, account::kRefreshToken), "refresh-1");
    EXPECT_EQ(read(store::Record::Account, account::kEnterpriseToken), "enterprise-0");
    // The in-progress flag must be back to false once the refresh has finished.
    EXPECT_FALSE(api_.refresh_in_progress);
}

// Public is left out because it never refreshes; the next test covers it.
INSTANTIATE_TEST_SUITE_P(Kinds, ApiUnauthorized,
                         ::testing::Values(ClientKind::General, ClientKind::Corvexa,
                                           ClientKind::Storage, ClientKind::Ipfs),
                         [](const auto& info) { return kind_name(info.param); });

TEST_F(ApiClient, UnauthorizedIsNotRefreshedForPublicApiOrStorageLogins) {
    sign_in();
    serve_refreshes();
    // Wraps the refresh server set up above: refresh and health requests reach it, and everything
    // else gets 401.
    primary_script_ = [inner = primary_script_](const ScriptedRequest& request) {
        return request.path() == kRefreshPath || request.path() == kHealthPath ? inner(request)
                                                                               : answer(401);
    };
    files_script_ = [](const ScriptedRequest&) { return answer(401); };
    // A storage endpoint on a login path, which must not trigger a refresh either.
    constexpr Endpoint kStorageLogin{HttpMethod::Post, "/auth/login/check", ClientKind::Storage};

    const auto public_result = call_thing(ClientKind::Public);
    const auto login_result = call_endpoint(kStorageLogin);

    ASSERT_TRUE(public_result.is_error());
    EXPECT_EQ(public_result.error().status, 401);
    ASSERT_TRUE(login_result.is_error());
    EXPECT_EQ(login_result.error().status, 401);
    // No refresh happens at all: both 401s go straight to the caller and to the kinds'
    // unhandled-error logs.
    EXPECT_EQ(refreshes_, 0);
    EXPECT_TRUE(contains(logs_.errors(),
                         "❌ Non-handled error in publicAPI interceptor:|Request "
                         "failed with status code 401"));
    EXPECT_TRUE(contains(logs_.errors(),
                         "❌ Non-handled error in storageAPI interceptor:|Request "
                         "failed with status code 401"));
}

TEST_F(ApiClient, ConcurrentUnauthorizedRequestsRefreshOneAfterAnother) {
    sign_in();
    primary_script_ = [this](const ScriptedRequest& request) {
        return refuse_first_token(journal_, request);
    };
    serve_refreshes(30ms);  // long enough for the others to find it running

    std::vector<std::future<Result<json>>> calls;
    for (int call = 0; call < 3; ++call) {
        // Three calls start together, each carrying access-0 and each refused.
        calls.push_back(start(general_thing_call()));
    }
    for (auto& call : calls) {
        const auto result = call.get();
        ASSERT_TRUE(result.has_value());
        EXPECT_NE(result.value()["token"], "access-0");
    }

    EXPECT_EQ(primary_.count(kRefreshPath), 3U);  // each waiter refreshes after the one before
    // The server never has more than one refresh request in flight at a time.
    EXPECT_EQ(primary_.max_in_flight(kRefreshPath), 1U);
    const auto waits = sleeper_.requested();
    // Waiting for a refresh that is already running must go through the sleeper with 500 ms.
    EXPECT_NE(std::find(waits.begin(), waits.end(), 500ms), waits.end());
    // Three refreshes count up to access-3, the token stored at the end.
    EXPECT_EQ(read(store::Record::Account, account::kAccessToken), "access-3");
    EXPECT_FALSE(api_.refresh_in_progress);
}

TEST_F(ApiClient, AFailedRefreshRemovesBothTokensAndSendsTheUiOut) {
    sign_in();
    put(store::Record::Account, account::kEnterpriseToken, "enterprise-0");
    // Every request except the health check answers 401, including the refresh itself.
    primary_script_ = [](const ScriptedRequest& request) {
        if (request.path() == kHealthPath) {
            return answer(200);
        }
        return answer(401, R"({"detail":"Token is invalid or expired."})");
    };

    const auto result = call_thing(ClientKind::General);

    // A failed refresh ends the call with no result instead of an error.
    EXPECT_TRUE(result.is_no_result());
    EXPECT_EQ(primary_.count(kRefreshPath), 1U);  // its own 401 starts no second refresh
    EXPECT_EQ(primary_.count(thing_path(ClientKind::General)), 1U);
    // Both account tokens are removed, the enterprise token is kept, and a single navigate message
    // to /out in replace mode is published.
    EXPECT_TRUE(read(store::Record::Account, account::kAccessToken).is_null());
    EXPECT_TRUE(read(store::Record::Account, account::kRefreshToken).is_null());
    EXPECT_EQ(read(store::Record::Account, account::kEnterpriseToken), "enterprise-0");
    EXPECT_EQ(published_,
              (std::vector<json>{{{"type", "navigate"}, {"path", "/out"}, {"mode", "replace"}}}));
    EXPECT_FALSE(api_.refresh_in_progress);
}

TEST_F(ApiClient, StorageLogsAFailedRefreshInItsOwnWords) {
    sign_in();
    primary_script_ = [](const ScriptedRequest& request) {
        return request.path() == kHealthPath ? answer(200) : answer(401);
    };
    // The storage thing and the refresh both meet 401.
    files_script_ = [](const ScriptedRequest&) { return answer(401); };

    const auto result = call_thing(ClientKind::Storage);

    EXPECT_TRUE(result.is_no_result());
    // The thing is not repeated after the failed refresh.
    EXPECT_EQ(files_.count(thing_path(ClientKind::Storage)), 1U);
    // Matches only the start of the line, since the refresh error text follows the separator.
    const bool logged = std::ranges::any_of(logs_.debug(), [](const std::string& line) {
        return line.starts_with("storageAPI() refreshAllTokens() error:|");
    });
    EXPECT_TRUE(logged);
    EXPECT_TRUE(contains(logs_.debug(), "|Access token is not available for storageAPI()"));
}

// --- clients and tokens ----------------------------------------------------------------------

TEST_F(ApiClient, ACustomBackendServesGeneralApiWithTheEnterpriseToken) {
    sign_in();
    put(store::Record::Account, account::kEnterpriseToken, "enterprise-0");
    // With a custom backend set, General goes there with the enterprise token, while Corvexa still
    // uses the built-in primary and the access token.
    put(store::Record::SystemData, store::keys::system::kBackendIp, custom_address());
    // The same script on both servers echoes the bearer, so each result shows which token its kind
    // sent.
    const testing::Script tell_token = [](const ScriptedRequest& request) {
        return request.path() == kHealthPath
                   ? answer(200)
                   : answer(200, json{{"token", request.bearer()}}.dump());
    };
    custom_script_ = tell_token;
    primary_script_ = tell_token;

    const auto general = call_thing(ClientKind::General);
    const auto personal = call_thing(ClientKind::Corvexa);

    ASSERT_TRUE(general.has_value());
    EXPECT_EQ(general.value(), (json{{"token", "enterprise-0"}}));
    ASSERT_TRUE(personal.has_value());
    EXPECT_EQ(personal.value(), (json{{"token", "access-0"}}));
    EXPECT_EQ(custom_.requests().size(), 1U);  // no health check of a custom backend
    EXPECT_EQ(primary_.count(thing_path(ClientKind::Corvexa)), 1U);
    // Only Corvexa needed server selection, which took one health check of the primary.
    EXPECT_EQ(primary_.count(kHealthPath), 1U);
}

TEST_F(ApiClient, ACancelledRequestEndsQuietly) {
    sign_in();
    CancellationScope scope;
    // The script cancels the caller's scope from the event loop and leaves the request unanswered,
    // so only cancellation can end the call.
    primary_script_ = [this, scope](const ScriptedRequest& request) {
        if (request.path() == kHealthPath) {
            return answer(200);
        }
        asio::post(loop_.executor(), [scope]() mutable { scope.cancel(); });
        return ScriptedResponse{.never_answer = true};
    };

    const auto result = call_thing(ClientKind::General, scope);

    // A cancellation yields no result and is logged at debug level, with no error log.
    EXPECT_TRUE(result.is_no_result());
    EXPECT_TRUE(contains(logs_.debug(), "|🧼 Request was cancelled, it's OK"));
    EXPECT_TRUE(logs_.errors().empty());
}

struct NoTokenCase {
    ClientKind kind;
    bool custom_backend;  // then the enterprise token is the one missing
    // The debug text expected for the missing token.
    std::string log;

    friend void PrintTo(const NoTokenCase& c, std::ostream* out) {
        *out << kind_name(c.kind) << (c.custom_backend ? " with a custom backend" : "");
    }
};

class ApiWithoutToken : public ApiClient, public ::testing::WithParamInterface<NoTokenCase> {};

TEST_P(ApiWithoutToken, MakesNoClientAndSendsNothing) {
    const auto& [kind, custom_backend, log] = GetParam();
    // Without a custom backend nothing is signed in, so the access token is missing; with one,
    // sign_in supplies the access token but no enterprise token is stored.
    if (custom_backend) {
        sign_in();
        put(store::Record::SystemData, store::keys::system::kBackendIp, custom_address());
    }

    const auto result = call_thing(kind);

    EXPECT_TRUE(result.is_no_result());
    EXPECT_TRUE(contains(logs_.debug(), "|" + log));
    // Not even a health check is sent.
    EXPECT_EQ(all_requests(), 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ApiWithoutToken,
    ::testing::Values(
        NoTokenCase{ClientKind::General, false, "Access token is not available for generalAPI()"},
        NoTokenCase{ClientKind::General, true, "Access token is not available for generalAPI()"},
        NoTokenCase{ClientKind::Corvexa, false, "Access token is not available for corvexaAPI()"},
        NoTokenCase{ClientKind::Storage, false, "Access token is not available for storageAPI()"},
        NoTokenCase{ClientKind::Ipfs, false, "Access token is not available for ipfsAPI()"}),
    [](const auto& info) {
        // For example, "generalAPI_custom_backend".
        return kind_name(info.param.kind) + (info.param.custom_backend ? "_custom_backend" : "");
    });

}  // namespace
}  // namespace corvexa::net
