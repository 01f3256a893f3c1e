// The API client kinds: where each sends its requests, with which token, and how it treats a
// failed request.
#pragma once

#include <string_view>

namespace corvexa::net {

enum class ClientKind {
    General,  // generalAPI: resolved server (a custom backend honoured), chosen token
    Corvexa,  // corvexaAPI: built-in servers only, personal access token
    Public,   // publicAPI: resolved server, no token
    Storage,  // storageAPI: file-storage server, multipart, chosen token
    Ipfs,     // ipfsAPI: distributed file-storage server, multipart, chosen token
};

enum class ServerChoice {
    Resolved,                // the custom backend when there is one, else a built-in server
    BuiltIn,                 // a built-in server, never the custom backend
    FileStorage,             // the build's file-storage server
    DistributedFileStorage,  // the build's distributed file-storage server
};

enum class TokenChoice {
    None,
    // The access token without a custom backend, the enterprise token with one.
    Chosen,
    // Always the account's own access token.
    Personal,
};

// What a kind does with a failed request (see api_client.h).
enum class FailurePolicy {
    // 500 forgets the server; > 500 forgets it, resolves again and repeats once; 401 refreshes
    // the tokens, waits, and repeats once.
    Api,
    // As Api without the 401 rule.
    PublicApi,
    // 500 fails; > 500 repeats once on the same server; 401 (outside "login/" paths)
    // refreshes the tokens and repeats once, at once.
    Storage,
};

struct ClientKindTraits {
    std::string_view name;       // in log lines: "generalAPI", "storageAPI()"
    std::string_view base_path;  // "/api-general"
    ServerChoice server;
    TokenChoice token;
    FailurePolicy policy;
    bool multipart;  // bodies are multipart/form-data rather than JSON
    std::string_view no_token_log;
    std::string_view retry_log;  // followed by the status
    std::string_view unhandled_log;
    // Before a failed token refresh's message (after a 401).
    std::string_view refresh_error_log = "Token refresh failed:";
    // When a request is repeated after a 401 and the refresh; nothing when empty.
    std::string_view repeat_log = "";
};

[[nodiscard]] constexpr ClientKindTraits traits_of(ClientKind kind) {
    switch (kind) {
        case ClientKind::General:
            return {"generalAPI",
                    "/api-general",
                    ServerChoice::Resolved,
                    TokenChoice::Chosen,
                    FailurePolicy::Api,
                    false,
                    "Access token is not available for generalAPI()",
                    "🔁 Retrying request after server error ",
                    "❌ Non-handled error in generalAPI interceptor:"};
        case ClientKind::Corvexa:
            return {"corvexaAPI",
                    "/api-general",
                    ServerChoice::BuiltIn,
                    TokenChoice::Personal,
                    FailurePolicy::Api,
                    false,
                    "Access token is not available for corvexaAPI()",
                    "🔁 Retrying request after server error ",
                    "❌ Non-handled error in corvexaAPI interceptor:"};
        case ClientKind::Public:
            return {"publicAPI",
                    "/api-general",
                    ServerChoice::Resolved,
                    TokenChoice::None,
                    FailurePolicy::PublicApi,
                    false,
                    "",
                    "🔁 Retrying publicAPI request after server error ",
                    "❌ Non-handled error in publicAPI interceptor:"};
        case ClientKind::Storage:
            return {"storageAPI()",
                    "/api-sfs",
                    ServerChoice::FileStorage,
                    TokenChoice::Chosen,
                    FailurePolicy::Storage,
                    true,
                    "Access token is not available for storageAPI()",
                    "🔁 Retrying request after server error ",
                    "❌ Non-handled error in storageAPI interceptor:",
                    "storageAPI() refreshAllTokens() error:",
                    "storageAPI() originalRequest is going to be repeated"};
        case ClientKind::Ipfs:
            return {"ipfsAPI()",
                    "/api-dfs",
                    ServerChoice::DistributedFileStorage,
                    TokenChoice::Chosen,
                    FailurePolicy::Storage,
                    true,
                    "Access token is not available for ipfsAPI()",
                    "🔁 Retrying ipfsAPI() request after server error ",
                    "❌ Non-handled error in ipfsAPI() interceptor:"};
    }
    return traits_of(ClientKind::Public);
}

}  // namespace corvexa::net
