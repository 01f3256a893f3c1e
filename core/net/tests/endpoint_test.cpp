/*
 * Checks how build_request turns an Endpoint declaration and a JSON argument object, plus any file
 * parts, into a request's method, path, query, body and content type. An Endpoint lists a method,
 * a path template with {name} placeholders, a client kind, required fields, optional fields and,
 * in one case, query fields. A refused call yields an error with status 0 and no request. The
 * tests cover path encoding, optional-field rules, GET queries, multipart storage bodies, split
 * query and body fields, the token endpoints and response_list unwrapping.
 */
#include "net/endpoint.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "net/token_endpoints.h"

namespace corvexa::net {
namespace {

using nlohmann::json;

// Both {chat_id} and {kind} are filled from the arguments of the same name, so each test call must
// supply both.
constexpr Endpoint kChatMessages{HttpMethod::Get, "/chats/v1/{chat_id}/messages/{kind}/",
                                 ClientKind::General};

TEST(Endpoint, PathArgumentsArePercentEncodedAndMustBeScalars) {
    struct Case {
        json chat_id;
        std::optional<std::string> segment;  // nothing: the call fails before sending
    };
    const std::vector<Case> cases = {
        {"42", "42"},
        {42, "42"},
        {true, "true"},
        {1.5, "1%2E5"},
        {"a/b", "a%2Fb"},
        {"x?y=1", "x%3Fy%3D1"},
        {"#top", "%23top"},
        {"..", "%2E%2E"},
        {".", "%2E"},
        {"%2F", "%252F"},
        {"a b&c", "a%20b%26c"},
        {"é", "%C3%A9"},
        {"-_~", "-_~"},
        {"", std::nullopt},
        {nullptr, std::nullopt},
        {json::object({{"id", 1}}), std::nullopt},
        {json::array({1}), std::nullopt},
    };
    for (const auto& [chat_id, segment] : cases) {
        const auto request = build_request(kChatMessages, {{"chat_id", chat_id}, {"kind", "all"}});
        ASSERT_EQ(request.has_value(), segment.has_value()) << chat_id.dump();
        if (segment) {
            EXPECT_EQ(request.value().path, "/chats/v1/" + *segment + "/messages/all/");
        } else {
            // Status 0 marks a refusal made before any exchange, and the message must name the
            // offending argument.
            EXPECT_EQ(request.error().status, 0);
            EXPECT_NE(request.error().message.find("chat_id"), std::string::npos);
        }
    }
    // A placeholder with no argument is an error too.
    EXPECT_TRUE(build_request(kChatMessages, {{"chat_id", "1"}}).is_error());  // {kind} missing
}

// Positional fields after the kind: the required list ({"title"}), then the optional list.
constexpr Endpoint kCreateNote{HttpMethod::Post,
                               "/notes/v1/",
                               ClientKind::General,
                               {"title"},
                               {"text", "pinned", "count", "tags"}};

// A null optional field is dropped, but the falsy values "", false, 0 and [] are sent as given. A
// required field may be empty but not null or absent. An undeclared key such as the misspelt
// "titel" is refused, as is an argument array instead of an object.
TEST(Endpoint, OptionalFieldsAreSentOnlyWhenPresent) {
    struct Case {
        json args;
        std::optional<json> body;  // nothing: refused before sending
    };
    const std::vector<Case> cases = {
        {{{"title", "t"}}, json{{"title", "t"}}},
        {{{"title", "t"}, {"text", nullptr}}, json{{"title", "t"}}},
        {{{"title", "t"}, {"text", ""}}, json{{"title", "t"}, {"text", ""}}},
        {{{"title", "t"}, {"pinned", false}}, json{{"title", "t"}, {"pinned", false}}},
        {{{"title", "t"}, {"count", 0}}, json{{"title", "t"}, {"count", 0}}},
        {{{"title", "t"}, {"tags", json::array()}}, json{{"title", "t"}, {"tags", json::array()}}},
        {{{"title", ""}}, json{{"title", ""}}},
        {json::object(), std::nullopt},                  // required field missing
        {{{"title", nullptr}}, std::nullopt},            // required field null
        {{{"title", "t"}, {"titel", 1}}, std::nullopt},  // not a declared field
        {json::array({1}), std::nullopt},                // arguments are not an object
    };
    for (const auto& [args, body] : cases) {
        const auto request = build_request(kCreateNote, args);
        ASSERT_EQ(request.has_value(), body.has_value()) << args.dump();
        if (body) {
            EXPECT_EQ(request.value().method, HttpMethod::Post);
            EXPECT_EQ(request.value().path, "/notes/v1/");
            EXPECT_EQ(json::parse(request.value().body), *body) << args.dump();
        }
    }
}

// Both fields of a GET endpoint go into the query string; search_term is required and the
// kSearchFlags fields are optional.
constexpr Endpoint kSearchPosts{
    HttpMethod::Get, "/posts/v1/search/", ClientKind::General, {"search_term"}, kSearchFlags};

TEST(Endpoint, SearchesSendTheTermAndOnlyTheFlagsGiven) {
    struct Case {
        json args;
        std::string path;
    };
    // A default nlohmann::json object iterates its keys sorted, which would put most_commented
    // first. The expected query has oldest_first first, so the order follows the endpoint rather
    // than the arguments. A false flag is sent as "false", while a null flag is left out.
    const std::vector<Case> cases = {
        {{{"search_term", "cats & dogs"}}, "/posts/v1/search/?search_term=cats%20%26%20dogs"},
        {{{"search_term", "x"}, {"most_liked", true}},
         "/posts/v1/search/?search_term=x&most_liked=true"},
        {{{"search_term", "x"}, {"most_commented", true}, {"oldest_first", false}},
         "/posts/v1/search/?search_term=x&oldest_first=false&most_commented=true"},
        {{{"search_term", "x"}, {"oldest_first", nullptr}}, "/posts/v1/search/?search_term=x"},
    };
    for (const auto& [args, path] : cases) {
        const auto request = build_request(kSearchPosts, args);
        ASSERT_TRUE(request.has_value()) << args.dump();
        EXPECT_EQ(request.value().path, path);
        // Fields travel only in the address, so a GET request carries no body.
        EXPECT_TRUE(request.value().body.empty());
    }
    // Query values must be scalars, just as path arguments must.
    EXPECT_TRUE(build_request(kSearchPosts, {{"search_term", json::array({"a"})}}).is_error());
}

// A Storage endpoint gets a multipart/form-data body. Each field becomes a part named after it
// (chat_id 42 gives the value 42), and each file part carries its file name and an
// application/octet-stream type. The body ends with the closing delimiter, the boundary taken from
// the content type wrapped in "--" on both sides.
TEST(Endpoint, FileStorageBodiesAreMultipart) {
    constexpr Endpoint kUpload{
        HttpMethod::Post, "/files/v1/upload", ClientKind::Storage, {"chat_id"}, {"caption"}};
    const auto request = build_request(kUpload, {{"chat_id", 42}},
                                       {{.field = "file", .file_name = "a.txt", .bytes = "hello"}});
    ASSERT_TRUE(request.has_value());
    const std::string& content_type = request.value().content_type;
    ASSERT_TRUE(content_type.starts_with("multipart/form-data; boundary="));
    const std::string boundary = content_type.substr(content_type.find('=') + 1);
    const std::string& body = request.value().body;
    EXPECT_NE(body.find("name=\"chat_id\"\r\n\r\n42\r\n"), std::string::npos);
    EXPECT_NE(
        body.find("filename=\"a.txt\"\r\nContent-Type: application/octet-stream\r\n\r\nhello"),
        std::string::npos);
    EXPECT_TRUE(body.ends_with("--" + boundary + "--\r\n"));

    // File parts need a multipart kind.
    EXPECT_TRUE(build_request(kCreateNote, {{"title", "t"}}, {{.field = "file"}}).is_error());
}

// The sixth list names query fields. Listed fields go into the address, percent-encoded like path
// segments, so "a b&c.png" gives a%20b%26c%2Epng. Unlisted fields such as note stay in the
// multipart body. The optional query field id is left out when absent and appended after the
// required ones when present.
TEST(Endpoint, QueryFieldsOfARequestWithABodyGoInTheAddress) {
    constexpr Endpoint kChunk{HttpMethod::Post,    "/v1/app-media/upload-chunks/",
                              ClientKind::Storage, {"filename", "chunk_num", "total_chunks"},
                              {"id", "note"},      {"filename", "chunk_num", "total_chunks", "id"}};
    const auto first = build_request(
        kChunk, {{"filename", "a b&c.png"}, {"chunk_num", 0}, {"total_chunks", 3}, {"note", "x"}},
        {{.field = "uploadfile", .file_name = "a.png", .bytes = "data"}});
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first.value().path,
              "/v1/app-media/upload-chunks/?filename=a%20b%26c%2Epng&chunk_num=0&total_chunks=3");
    EXPECT_NE(first.value().body.find("name=\"note\"\r\n\r\nx\r\n"), std::string::npos);
    // A query field is not also written into the multipart body.
    EXPECT_EQ(first.value().body.find("chunk_num"), std::string::npos) << "not in the body too";

    const auto later = build_request(
        kChunk, {{"filename", "a"}, {"chunk_num", 2}, {"total_chunks", 3}, {"id", "u7"}}, {});
    ASSERT_TRUE(later.has_value());
    EXPECT_TRUE(later.value().path.ends_with("&total_chunks=3&id=u7"));
    EXPECT_TRUE(
        build_request(kChunk, {{"filename", json::array()}, {"chunk_num", 0}, {"total_chunks", 1}})
            .is_error());
}

// The endpoint paths are relative; the devserver test sees the same routes served under
// /api-general/.
TEST(Endpoint, TokenEndpointsAreDeclared) {
    const auto refresh = build_request(kRefreshToken, {{"refresh", "r"}});
    ASSERT_TRUE(refresh.has_value());
    EXPECT_EQ(refresh.value().path, "/auth/v1/token/refresh/");
    EXPECT_EQ(json::parse(refresh.value().body), (json{{"refresh", "r"}}));
    // A null argument value is accepted as "no arguments", whereas an array is refused.
    EXPECT_EQ(build_request(kValidateToken, nullptr).value().path, "/auth/v1/token/validate/");
    // The health-check endpoint uses the Public client kind, unlike the token endpoints.
    EXPECT_EQ(kHealthCheck.kind, ClientKind::Public);
}

// An array body is returned as is, and an object's "data" is returned when it is an array. A
// "data" of another type, or a null body, gives an empty array.
TEST(Endpoint, ResponseListIsTheBodyOrItsData) {
    const json list = json::array({1, 2});
    EXPECT_EQ(response_list(list), list);
    EXPECT_EQ(response_list(json{{"data", list}, {"count", 2}}), list);
    EXPECT_EQ(response_list(json{{"data", "x"}}), json::array());
    EXPECT_EQ(response_list(nullptr), json::array());
}

}  // namespace
}  // namespace corvexa::net
