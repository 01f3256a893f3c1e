// The request pipeline without sockets: access rules, bodies and error answers, with a route
// table of its own whose handlers count their runs.
#include <gtest/gtest.h>

#include <stdexcept>

#include "devserver/dispatcher.h"
#include "devserver/schema.h"
#include "devserver/state.h"

namespace corvexa::devserver {
namespace {

// Tests serve_request, which takes an HttpRequest through a Router to a handler and back to an
// HttpResponse, without any socket. The fixture builds a State over an in-memory database, creates
// the account ann and keeps its access token. It then fills its own router with five test routes,
// each wrapped so that every run increments runs_. serve assembles a request whose defaults
// describe a JSON body sent from loopback, so each test changes only what it probes. runs_ lets a
// test show that a refused request never reached its handler.
class ServeRequest : public ::testing::Test {
  protected:
    ServeRequest() {
        // The schema must exist before the account is written.
        create_schema(state_.db);
        const auto account = create_account(state_.db, {.username = "ann"}, unix_now());
        // The tokens are issued with the state's own lifetimes at the current time, so the access
        // token is valid on the bearer route.
        access_ = issue_tokens(state_.db, account.id, state_.lifetimes, unix_now()).access;
        // The wrapper increments runs_ and then calls the handler, which is copied into the
        // returned lambda. Because this is captured, the lambdas must not outlive the fixture.
        const auto counted = [this](const Handler& handler) {
            return [this, handler](Call& call) {
                ++runs_;
                return handler(call);
            };
        };
        // The broken route throws so the test can check that a handler failure becomes a 500 JSON
        // answer. /dev/thing takes both GET and POST, so the content-type rule can be tested on a
        // local POST.
        router_.add({
            {Method::get, "/api-general/test/v1/me/", Access::bearer, counted([](Call& call) {
                 // The handler answers with the signed-in user's name, which shows the token was
                 // resolved to ann.
                 return ok({{"username", call.signed_in().username}});
             })},
            {Method::post, "/api-general/test/v1/names/", Access::open, counted([](Call& call) {
                 // required_string produces the field errors checked in
                 // AnswersBadBodiesInTheServiceShape.
                 return ok({{"name", required_string(call, "name")}});
             })},
            {Method::post, "/api-general/test/v1/broken/", Access::open,
             counted([](Call&) -> HttpResponse { throw std::runtime_error("broken"); })},
            {Method::get, "/dev/thing", Access::local, counted([](Call&) { return ok({}); })},
            {Method::post, "/dev/thing", Access::local, counted([](Call&) { return ok({}); })},
        });
    }

    HttpResponse serve(Method method, std::string path, std::string body = {},
                       std::string authorization = {}, bool from_loopback = true,
                       std::string content_type = "application/json") {
        // method_text is filled from method, so the two always agree.
        const HttpRequest request{.method = method,
                                  .method_text = std::string(method_name(method)),
                                  .path = std::move(path),
                                  .authorization = std::move(authorization),
                                  .content_type = std::move(content_type),
                                  .body = std::move(body),
                                  .from_loopback = from_loopback};
        return serve_request(router_, state_, request);
    }

    // Only db is set, so other State members, including the lifetimes used in the constructor,
    // keep their defaults; the constructor body runs after every member here is initialised.
    State state_{.db = Database::open_in_memory()};
    Router router_;
    std::string access_;
    // This counts handler runs across all five routes and starts at zero in each new fixture.
    int runs_ = 0;
};

TEST_F(ServeRequest, BearerRoutesRunOnlyWithAValidAccessToken) {
    // The refused headers are: no header, an empty bearer, a bogus bearer, another scheme with a
    // real token, and a bare token with no scheme.
    const std::vector<std::string> refused = {"", "Bearer ", "Bearer not-a-token",
                                              "Basic " + access_, access_};
    for (const auto& authorization : refused) {
        SCOPED_TRACE(authorization);
        const auto response = serve(Method::get, "/api-general/test/v1/me/", {}, authorization);
        EXPECT_EQ(response.status, 401);
        // Every refusal gets the same body, token_not_valid(), whatever the cause.
        EXPECT_EQ(Json::parse(response.body), token_not_valid());
    }
    // None of the refused requests reached the handler.
    EXPECT_EQ(runs_, 0);

    // The scheme name matches regardless of case, so a lower-case bearer is accepted.
    const auto response = serve(Method::get, "/api-general/test/v1/me/", {}, "bearer " + access_);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(Json::parse(response.body), (Json{{"username", "ann"}}));
    EXPECT_EQ(runs_, 1);
}

TEST_F(ServeRequest, LocalRoutesRefuseOtherPeers) {
    // With from_loopback false, the local route answers 403 without running its handler.
    EXPECT_EQ(serve(Method::get, "/dev/thing", {}, {}, false).status, 403);
    EXPECT_EQ(runs_, 0);
    EXPECT_EQ(serve(Method::get, "/dev/thing").status, 200);
}

// A web page in the developer's browser can POST to the loopback port without asking only as a
// "simple" request (text/plain, a form); development control takes JSON bodies only.
TEST_F(ServeRequest, LocalPostsNeedAJsonBody) {
    // Each of these types, including no content type at all, is refused with 415 before the
    // handler runs.
    for (const std::string content_type :
         {"", "text/plain", "text/plain;charset=UTF-8", "application/x-www-form-urlencoded",
          "multipart/form-data; boundary=x"}) {
        EXPECT_EQ(serve(Method::post, "/dev/thing", "{}", {}, true, content_type).status, 415)
            << content_type;
    }
    EXPECT_EQ(runs_, 0);
    EXPECT_EQ(serve(Method::post, "/dev/thing", "{}", {}, true, "application/json").status, 200);
    // The media type matches regardless of case and of any parameters.
    EXPECT_EQ(
        serve(Method::post, "/dev/thing", "{}", {}, true, "Application/JSON; charset=utf-8").status,
        200);
    // A GET needs no content type.
    EXPECT_EQ(serve(Method::get, "/dev/thing", {}, {}, true, "").status, 200);
}

TEST_F(ServeRequest, AnswersBadBodiesInTheServiceShape) {
    struct Case {
        std::string body;
        Json expected;
    };
    // An empty body counts as a missing field, the same as an explicit null. A top-level array is
    // refused as a whole, before any field is read.
    const std::vector<Case> cases = {
        {"{\"name\": ", non_field_error("JSON parse error.", "parse_error")},
        {"", field_error("name", "This field is required.")},
        {R"({"name": null})", field_error("name", "This field is required.")},
        {R"({"name": ""})", field_error("name", "This field may not be blank.")},
        {R"({"name": 7})", field_error("name", "Not a valid string.")},
        {"[1]", non_field_error("Invalid data. Expected a dictionary, but got array.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto response = serve(Method::post, "/api-general/test/v1/names/", c.body);
        EXPECT_EQ(response.status, 400);
        EXPECT_EQ(Json::parse(response.body), c.expected);
    }
    // A valid name passes on the same route, so the failures above come from the bodies alone.
    EXPECT_EQ(serve(Method::post, "/api-general/test/v1/names/", R"({"name": "x"})").status, 200);
}

TEST_F(ServeRequest, UnknownPathsWrongMethodsAndFailuresAnswerJson) {
    const auto unknown = serve(Method::get, "/api-general/test/v1/nothing/");
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(Json::parse(unknown.body)["ERR_CODE"], "not_found");

    // DELETE on a path that exists only for POST gives 405 rather than 404, with an Allow header
    // that lists POST.
    const auto wrong_method = serve(Method::delete_, "/api-general/test/v1/names/");
    EXPECT_EQ(wrong_method.status, 405);
    EXPECT_EQ(Json::parse(wrong_method.body)["ERR_CODE"], "method_not_allowed");
    EXPECT_EQ(wrong_method.headers,
              (std::vector<std::pair<std::string, std::string>>{{"Allow", "POST"}}));

    // The handler's exception becomes a 500 carrying the server_error code.
    const auto broken = serve(Method::post, "/api-general/test/v1/broken/");
    EXPECT_EQ(broken.status, 500);
    EXPECT_EQ(Json::parse(broken.body)["ERR_CODE"], "server_error");
}

}  // namespace
}  // namespace corvexa::devserver
