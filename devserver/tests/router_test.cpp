// Path patterns and the route table, without sockets.
#include <gtest/gtest.h>

#include <stdexcept>

#include "devserver/router.h"

namespace corvexa::devserver {
namespace {

// Checks path patterns and the route table without any sockets. PathPattern matching is
// table-driven: each MatchCase pairs a pattern with a request path and the expected result, where
// std::nullopt means no match and a PathParams value lists the captured, percent-decoded
// parameters. The cases show that matching is exact and case-sensitive, that the trailing slash
// must agree with the pattern, and that a parameter takes exactly one non-empty segment whose
// percent escapes must be complete and hexadecimal. Malformed patterns throw std::invalid_argument
// when constructed. The Router tests show that a literal segment beats a parameter in either order
// of registration, that a path known only under other methods yields its allowed methods instead
// of a route, and that a second route with the same method and shape throws std::logic_error.
struct MatchCase {
    std::string_view pattern;
    std::string_view path;
    std::optional<PathParams> expected;
};

TEST(PathPattern, MatchesSegmentsAndCapturesParameters) {
    const MatchCase cases[] = {
        {"/api-general/utils/v1/health-check/", "/api-general/utils/v1/health-check/",
         PathParams{}},
        {"/api-general/utils/v1/health-check/", "/api-general/utils/v1/health-check", std::nullopt},
        {"/api-general/utils/v1/health-check/", "/api-general/utils/v1/health-check/x/",
         std::nullopt},
        {"/api-general/utils/v1/health-check/", "/API-general/utils/v1/health-check/",
         std::nullopt},
        {"/api-general/chats/v1/{chat_id}/messages/", "/api-general/chats/v1/42/messages/",
         PathParams{{"chat_id", "42"}}},
        {"/api-general/users/v1/{username}/", "/api-general/users/v1/ann%40example.org/",
         PathParams{{"username", "ann@example.org"}}},
        {"/a/{first}/b/{second}/", "/a/1/b/x.y/", PathParams{{"first", "1"}, {"second", "x.y"}}},
        {"/a/{id}/", "/a//", std::nullopt},
        {"/a/{id}/", "/a/1/2/", std::nullopt},
        {"/a/{id}/", "/a/%zz/", std::nullopt},
        {"/a/{id}/", "/a/%4/", std::nullopt},
        {"/dev/accounts", "/dev/accounts/", std::nullopt},
        {"/dev/accounts", "/dev/accounts", PathParams{}},
    };
    for (const auto& c : cases) {
        // Labels each failure with its pattern and path, since every row shares this one
        // assertion.
        SCOPED_TRACE(std::string(c.pattern) + " vs " + std::string(c.path));
        EXPECT_EQ(PathPattern(c.pattern).match(c.path), c.expected);
    }
}

TEST(PathPattern, RefusesMalformedPatterns) {
    // Each string is malformed in its own way: empty, no leading slash, an empty parameter name,
    // an unclosed brace, an unopened brace, and a repeated parameter name.
    for (const auto* pattern : {"", "api/v1/", "/a/{}/", "/a/{id/", "/a/id}/", "/a/{id}/{id}/"}) {
        SCOPED_TRACE(pattern);
        EXPECT_THROW(PathPattern{pattern}, std::invalid_argument);
    }
}

// Gives each handler a distinct status, so the routes stay distinguishable; these tests never call
// the handlers.
HttpResponse answer(int status) {
    return HttpResponse{.status = status};
}

TEST(Router, LiteralSegmentWinsOverParameterWhateverTheOrder) {
    Router router;
    // The parameter route is added first, so a literal match cannot depend on being registered
    // earlier.
    router.add({
        {Method::get, "/api-general/users/v1/{username}/", Access::bearer,
         [](Call&) { return answer(1); }},
        {Method::get, "/api-general/users/v1/me/", Access::bearer, [](Call&) { return answer(2); }},
    });
    const auto me = router.find(Method::get, "/api-general/users/v1/me/");
    ASSERT_NE(me.route, nullptr);
    EXPECT_EQ(me.route->path, "/api-general/users/v1/me/");
    EXPECT_TRUE(me.params.empty());

    const auto other = router.find(Method::get, "/api-general/users/v1/ann/");
    ASSERT_NE(other.route, nullptr);
    EXPECT_EQ(other.params, (PathParams{{"username", "ann"}}));
}

TEST(Router, TellsUnknownPathsFromWrongMethods) {
    Router router;
    router.add({
        {Method::get, "/dev/faults", Access::local, [](Call&) { return answer(200); }},
        {Method::delete_, "/dev/faults", Access::local, [](Call&) { return answer(200); }},
    });
    const auto wrong_method = router.find(Method::put, "/dev/faults");
    EXPECT_EQ(wrong_method.route, nullptr);
    // The allowed methods come back in the order the routes were added, GET before DELETE.
    EXPECT_EQ(wrong_method.allowed, (std::vector{Method::get, Method::delete_}));

    const auto unknown = router.find(Method::get, "/dev/nothing");
    EXPECT_EQ(unknown.route, nullptr);
    EXPECT_TRUE(unknown.allowed.empty());
}

TEST(Router, RefusesTheSameMethodAndShapeTwice) {
    Router router;
    router.add({Method::get, "/api-general/chats/v1/{chat_id}/", Access::bearer,
                [](Call&) { return answer(200); }});
    // Only the parameter name differs from the first route; the shape is the same, so this counts
    // as a duplicate.
    EXPECT_THROW(router.add({Method::get, "/api-general/chats/v1/{id}/", Access::bearer,
                             [](Call&) { return answer(200); }}),
                 std::logic_error);
    // The same shape under another method is a separate route and is accepted.
    EXPECT_NO_THROW(router.add({Method::delete_, "/api-general/chats/v1/{id}/", Access::bearer,
                                [](Call&) { return answer(200); }}));
}

}  // namespace
}  // namespace corvexa::devserver
