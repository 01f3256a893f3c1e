// QR sign-in over real sockets: the waiting device's qr-login channel and the signed-in device's
// POST /auth/v1/login-qr/.
#include <gtest/gtest.h>

#include <thread>

#include "devserver/devserver.h"
#include "test_client.h"

namespace corvexa::devserver {
namespace {

using testing::http_call;
using testing::TestWebSocket;
using Json = nlohmann::json;

constexpr std::string_view kQrSignIn = "/api-general/auth/v1/login-qr/";

// Runs a real DevServer with dev routes on a port the system picks, with run() on its own thread.
// Copying and moving are deleted because the thread captures `this`.
class QrLogin : public ::testing::Test {
  protected:
    QrLogin() = default;
    QrLogin(const QrLogin&) = delete;
    QrLogin& operator=(const QrLogin&) = delete;
    QrLogin(QrLogin&&) = delete;
    QrLogin& operator=(QrLogin&&) = delete;
    // The server is stopped before the thread is joined. A std::thread still joinable at
    // destruction would end the program.
    ~QrLogin() override {
        server_.stop();
        thread_.join();
    }

    // Posts `body` as JSON, with a bearer token only when one is given.
    testing::Reply post(std::string_view target, const Json& body, std::string_view token = {}) {
        const auto text = body.dump();
        return http_call(server_.port(),
                         {.method = "POST", .target = target, .body = text, .token = token});
    }
    // Creates an account and returns its access token, or an empty string if the reply lacks one.
    std::string signed_in_device(const std::string& username) {
        return post("/dev/accounts", {{"username", username}}).json().value("access", "");
    }
    // The client_id comes from the waiting device. The session name and device id name the session
    // the sign-in will create.
    Json qr_fields(const std::string& client_id) {
        return {{"client_id", client_id},
                {"session_name", "1700000000000_uuid_web_X11"},
                {"device_id", "uuid_web_X11"}};
    }

    // server_ is declared before thread_, so it exists before the thread calls run().
    DevServer server_{Options{.port = 0, .dev_control = true}};
    std::thread thread_{[this] { server_.run(); }};
};

TEST_F(QrLogin, TheWaitingDeviceGetsTheTokensOfANewSession) {
    TestWebSocket waiting(server_.port(), "/ws/qr-login/");
    // The waiting device's first text is its client_id: 32 characters, none of them '$'.
    const auto client_id = waiting.receive();
    ASSERT_TRUE(client_id);
    EXPECT_EQ(client_id->size(), 32U);
    EXPECT_EQ(client_id->find('$'), std::string::npos);

    const auto scanner = signed_in_device("ann");
    // Ann's token vouches for the waiting device.
    const auto answer = post(kQrSignIn, qr_fields(*client_id), scanner);
    ASSERT_EQ(answer.status, 200) << answer.body;

    // The waiting device then receives the new session's tokens as one JSON frame.
    const auto frame = waiting.receive();
    ASSERT_TRUE(frame);
    const auto tokens = Json::parse(*frame);
    EXPECT_EQ(tokens["enterprise_token"], "");
    const std::string access = tokens["access"];
    // The issued access token signs in as ann. The new session carries the given name and is
    // current for that token.
    const auto info =
        http_call(server_.port(), {.target = "/api-general/account/v1/info/", .token = access});
    EXPECT_EQ(info.json()["username"], "ann");
    const auto sessions =
        http_call(server_.port(), {.target = "/api-general/sessions/v1/all/", .token = access});
    bool found = false;
    for (const auto& session : sessions.json()) {
        found = found || (session["name"] == "1700000000000_uuid_web_X11" &&
                          session["current_session"] == true);
    }
    EXPECT_TRUE(found) << sessions.body;

    // A client_id vouches for one sign-in only.
    EXPECT_EQ(post(kQrSignIn, qr_fields(*client_id), scanner).status, 400);
}

TEST_F(QrLogin, AnUnknownOrClosedClientIdIsRefused) {
    const auto scanner = signed_in_device("bob");
    // An id no device is waiting under is refused.
    EXPECT_EQ(post(kQrSignIn, qr_fields("0123456789abcdef0123456789abcdef"), scanner).status, 400);
    std::string client_id;
    {
        TestWebSocket waiting(server_.port(), "/ws/qr-login/");
        // The socket closes at the end of this block. value_or leaves an empty id if nothing was
        // received.
        client_id = waiting.receive().value_or("");
    }
    // The device stopped waiting; the server notices the closed socket soon.
    int status = 0;
    // Retries every 10 ms, up to 100 times (about one second), until the closed id is refused.
    for (int attempt = 0; attempt < 100 && status != 400; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        status = post(kQrSignIn, qr_fields(client_id), scanner).status;
    }
    EXPECT_EQ(status, 400);
    // Only a signed-in device may vouch.
    TestWebSocket waiting(server_.port(), "/ws/qr-login/");
    // No token is sent, so the request is unauthorized rather than a bad request.
    EXPECT_EQ(post(kQrSignIn, qr_fields(waiting.receive().value_or(""))).status, 401);
}

}  // namespace
}  // namespace corvexa::devserver
