// Messages the bridge must refuse, with the error each one gets. Shared by the dispatcher's tests
// and the tests over the real WebSocket.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/json_rpc.h"

namespace corvexa::bridge::test_support {

// One refusal case: the raw text sent to the bridge, the JSON-RPC error code it must get back, and
// the id that error must echo.
struct MalformedMessage {
    // Short label for the case, pointing at a string literal so it needs no storage of its own.
    std::string_view name;
    std::string text;
    int code;
    // A null id is expected whenever the text does not parse, is not an object, or carries an id
    // that is not a string or a 64-bit integer; otherwise the request's own id comes back even
    // when another field is wrong.
    nlohmann::json id;  // the id the error response must carry
    // A WebSocket refuses text that is not UTF-8 by itself (closing with 1007), so such
    // messages only reach a dispatcher through other transports.
    bool utf8 = true;
};

// Builds a fresh list on each call, grouped by code: parse errors, then invalid requests, then an
// unknown method, then bad params. The id beyond 64 bits is 2^64, one past the largest unsigned
// 64-bit value, and 1e400 is past a double's range, so each must be refused rather than rounded.
inline std::vector<MalformedMessage> malformed_messages() {
    using nlohmann::json;
    namespace code = error_code;
    // Only the invalid UTF-8 entry gives the fifth field, false; every other entry keeps utf8 at
    // true.
    return {
        {"empty text", "", code::parse_error, nullptr},
        {"truncated object", "{", code::parse_error, nullptr},
        {"not JSON at all", "hello core", code::parse_error, nullptr},
        {"lone surrogate in a string", R"({"jsonrpc":"2.0","id":"\ud800","method":"bridge.ping"})",
         code::parse_error, nullptr},
        {"invalid UTF-8", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"\xff\"}", code::parse_error,
         nullptr, false},
        {"number too large for a double", R"({"jsonrpc":"2.0","id":1e400,"method":"bridge.ping"})",
         code::parse_error, nullptr},
        {"a string", R"("bridge.ping")", code::invalid_request, nullptr},
        {"a number", "42", code::invalid_request, nullptr},
        {"null", "null", code::invalid_request, nullptr},
        {"empty batch", "[]", code::invalid_request, nullptr},
        {"batch", R"([{"jsonrpc":"2.0","id":1,"method":"bridge.ping"}])", code::invalid_request,
         nullptr},
        {"nesting too deep", std::string(100000, '['), code::invalid_request, nullptr},
        {"no jsonrpc", R"({"id":1,"method":"bridge.ping"})", code::invalid_request, 1},
        {"jsonrpc 1.0", R"({"jsonrpc":"1.0","id":2,"method":"bridge.ping"})", code::invalid_request,
         2},
        {"jsonrpc as a number", R"({"jsonrpc":2.0,"id":"three","method":"bridge.ping"})",
         code::invalid_request, "three"},
        {"no method", R"({"jsonrpc":"2.0","id":4})", code::invalid_request, 4},
        {"method not a string", R"({"jsonrpc":"2.0","id":5,"method":["bridge.ping"]})",
         code::invalid_request, 5},
        {"fractional id", R"({"jsonrpc":"2.0","id":8.5,"method":"bridge.ping"})",
         code::invalid_request, nullptr},
        {"id beyond 64 bits",
         R"({"jsonrpc":"2.0","id":18446744073709551616,"method":"bridge.ping"})",
         code::invalid_request, nullptr},
        {"object id", R"({"jsonrpc":"2.0","id":{"n":1},"method":"bridge.ping"})",
         code::invalid_request, nullptr},
        {"array id", R"({"jsonrpc":"2.0","id":[1],"method":"bridge.ping"})", code::invalid_request,
         nullptr},
        {"boolean id", R"({"jsonrpc":"2.0","id":true,"method":"bridge.ping"})",
         code::invalid_request, nullptr},
        {"null id", R"({"jsonrpc":"2.0","id":null,"method":"bridge.ping"})", code::invalid_request,
         nullptr},
        {"unknown method", R"({"jsonrpc":"2.0","id":6,"method":"nothing.here"})",
         code::method_not_found, 6},
        {"params a string", R"({"jsonrpc":"2.0","id":7,"method":"bridge.ping","params":"x"})",
         code::invalid_params, 7},
        {"params a number", R"({"jsonrpc":"2.0","id":"8","method":"bridge.ping","params":8})",
         code::invalid_params, "8"},
        {"params null", R"({"jsonrpc":"2.0","id":9,"method":"bridge.ping","params":null})",
         code::invalid_params, 9},
    };
}

}  // namespace corvexa::bridge::test_support
