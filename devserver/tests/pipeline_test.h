// Tests of the devserver through its request pipeline (routing, access, bodies, errors), with
// channel sessions over recording connections: no sockets, one thread.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/channels.h"
#include "devserver/dev_control.h"
#include "devserver/dispatcher.h"
#include "devserver/ops/services.h"
#include "devserver/schema.h"
#include "devserver/state.h"

namespace corvexa::devserver {

// The service routes' base path, and the messages routes below it.
inline constexpr std::string_view kApi = "/api-general";
inline const std::string kMessages = "/api-general/messages/v1/";

struct Answer {
    int status = 0;
    Json body;
};

// What a client on the other end of a channel would have received.
class RecordingConnection : public ChannelConnection {
  public:
    void send_text(std::string text) override { received.push_back(std::move(text)); }
    void close(CloseCode code, std::string /*reason*/) override {
        close_code = static_cast<int>(code);
    }

    std::vector<std::string> received;
    int close_code = 0;
};

// The JSON frames a client received (the control texts left out).
inline std::vector<Json> json_frames(const RecordingConnection& connection) {
    std::vector<Json> frames;
    for (const auto& text : connection.received) {
        auto frame = Json::parse(text, nullptr, false);
        if (!frame.is_discarded()) {
            frames.push_back(std::move(frame));
        }
    }
    return frames;
}

class PipelineTest : public ::testing::Test {
  protected:
    PipelineTest() {
        create_schema(state_.db);
        add_service_routes(router_);
        add_dev_routes(router_);
        add_service_channels(state_.channels);
        add_dev_channels(state_.channels);
    }

    // `path` may end in a query ("?name=value").
    Answer send(Method method, const std::string& path, const Json& body = nullptr,
                const std::string& token = {}) {
        const auto question = path.find('?');
        const HttpRequest request{
            .method = method,
            .method_text = std::string(method_name(method)),
            .path = path.substr(0, question),
            .query = question == std::string::npos ? std::string() : path.substr(question + 1),
            .authorization = token.empty() ? "" : "Bearer " + token,
            .content_type = body.is_null() ? "" : "application/json",
            .body = body.is_null() ? "" : body.dump(),
            .from_loopback = true};
        const auto response = serve_request(router_, state_, request);
        return {response.status, Json::parse(response.body, nullptr, false)};
    }

    // The access token of a new account.
    std::string sign_in(const std::string& username) {
        return send(Method::post, "/dev/accounts", {{"username", username}}).body["access"];
    }

    struct Client {
        std::shared_ptr<RecordingConnection> connection;
        std::unique_ptr<ChannelSession> session;
    };
    // A client on `channel` that sent `first_frame`.
    Client connect(const std::string& channel, const Json& first_frame) {
        Client client{.connection = std::make_shared<RecordingConnection>()};
        client.session = open_channel(state_, channel, client.connection);
        client.session->received(first_frame.dump());
        return client;
    }

    State state_{.db = Database::open_in_memory()};
    Router router_;
};

}  // namespace corvexa::devserver
