// push.* through a real dispatcher on a real runtime, against the devserver on 127.0.0.1.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>

#include "app/core_runtime.h"
#include "app/tests/bridge_connection.h"
#include "base/testing/run_on_loop.h"
#include "base/testing/temp_dir.h"
#include "devserver/devserver.h"
#include "store/keys/account.h"
#include "store/sync_store.h"

namespace corvexa::app {
namespace {

using corvexa::testing::TempDir;
using nlohmann::json;
using testing::Connection;

// Starts a devserver on a port the system picks and runs it on its own thread. It creates the
// account "ann" and stores its access token before the runtime starts, so every push.* call goes
// out signed in as ann.
class PushMethods : public ::testing::Test {
  protected:
    PushMethods() {
        const json ann = dev(net::HttpMethod::Post, "/dev/accounts", {{"username", "ann"}});
        {
            // Scoped so this store is destroyed before the runtime opens the same data directory.
            store::SyncStore seeded(dir_.path());
            seeded.set(store::Record::Account, store::keys::account::kAccessToken, ann["access"]);
        }
        const std::string port = std::to_string(server_.port());
        runtime_ = std::make_unique<CoreRuntime>(CoreOptions{
            .data_dir = dir_.path(),
            .api_settings =
                net::ApiSettings{.primary_api_server = "http://test-api-lb.localhost:" + port,
                                 .secondary_api_server = "http://test-api.localhost:" + port,
                                 .production_build = false}});
        ui_ = std::make_unique<Connection>(*runtime_);
        // Clears the devserver's request log after setup, so each test sees only the requests its
        // own calls make.
        dev(net::HttpMethod::Delete, "/dev/requests");
    }
    PushMethods(const PushMethods&) = delete;
    PushMethods& operator=(const PushMethods&) = delete;
    PushMethods(PushMethods&&) = delete;
    PushMethods& operator=(PushMethods&&) = delete;
    // Releases the UI connection and the runtime before stopping the server, then joins the thread
    // that ran it.
    ~PushMethods() override {
        ui_.reset();
        runtime_.reset();
        server_.stop();
        serving_.join();
    }

    // Talks to the devserver directly, on a fresh event loop in a separate thread, and blocks
    // until the answer arrives. A null body is sent as empty text, and the reply body is parsed as
    // JSON.
    json dev(net::HttpMethod method, const std::string& path, const json& body = nullptr) {
        net::HttpRequest request{.method = method,
                                 .url = server_.base_url() + path,
                                 .headers = {{"Content-Type", "application/json"}},
                                 .body = body.is_null() ? "" : body.dump()};
        auto answer = std::async(std::launch::async, [&] {
            EventLoop loop;
            net::HttpClient http(loop.executor());
            return corvexa::testing::run_on_loop(loop, http.send(std::move(request), {}));
        });
        // If the send yields something other than an HttpResponse, std::get throws and the test
        // fails.
        return json::parse(std::get<net::HttpResponse>(answer.get()).body);
    }

    // Declared before serving_, so the server exists before the thread starts running it.
    devserver::DevServer server_{devserver::Options{.port = 0, .dev_control = true}};
    std::thread serving_{[this] { server_.run(); }};
    TempDir dir_;
    std::unique_ptr<CoreRuntime> runtime_;
    std::unique_ptr<Connection> ui_;
};

TEST_F(PushMethods, ConfigGivesTheUiWhatItLoadsTheSdkWith) {
    const json config = ui_->call("push.config")["result"];
    EXPECT_TRUE(config["applicationId"].is_string());
    EXPECT_TRUE(config["sdkUrl"].get<std::string>().starts_with("https://"));
    EXPECT_EQ(config["serviceWorkerPath"], "OneSignalSDKWorker.js");
    EXPECT_EQ(config["allowLocalhostAsSecureOrigin"], true);
}

TEST_F(PushMethods, ClicksGiveALinkOrNothingAndMarkingReadIsTheCoresCall) {
    const json link =
        ui_->call("push.click", {{"data", {{"notificationType", "new_message"}, {"chat_id", 42}}}});
    EXPECT_EQ(link["result"], json({{"effect", "link"}, {"link", "/chats/chat/42"}}));
    // Data that is malformed JSON text gives effect "none" rather than an error.
    EXPECT_EQ(ui_->call("push.click", {{"data", "{\"notificationType\": "}})["result"],
              json({{"effect", "none"}}));
    EXPECT_EQ(ui_->call("push.click", {{"notificationType", "missed_call"},
                                       {"actionId", "missed_call_dismiss"},
                                       {"data", json::object()}})["result"],
              json({{"effect", "none"}}));
    // Neither the link click nor the two "none" clicks reached the backend; only a mark-read click
    // makes a request.
    EXPECT_TRUE(dev(net::HttpMethod::Get, "/dev/requests").empty());

    // The devserver has no chats yet: the read mark's failure is the click's error.
    const json marked = ui_->call("push.click", {{"notificationType", "new_message"},
                                                 {"actionId", "new_chat_message_mark_as_read"},
                                                 {"data", {{"chat_id", 42}}}});
    // The devserver answers 404 to the read mark, and the click returns that failure as its error
    // instead of a result.
    EXPECT_EQ(marked["error"]["data"]["status"], 404) << marked;
    bool asked = false;
    for (const auto& entry : dev(net::HttpMethod::Get, "/dev/requests")) {
        // The devserver logs the path with its /api-general prefix.
        asked = asked || entry["path"] == "/api-general/chats/v1/chat/42/mark-as-read/";
    }
    EXPECT_TRUE(asked);
}

TEST_F(PushMethods, NewCallSendsAListOfNamesAndTestReceivingReachesTheService) {
    EXPECT_TRUE(
        ui_->call("push.newCall", {{"externalId", "bob"}, {"roomName", "R1"}}).contains("result"));
    EXPECT_TRUE(ui_->call("push.newCall", {{"externalId", {"cy", "dee"}}, {"roomName", "R2"}})
                    .contains("result"));
    EXPECT_TRUE(ui_->call("push.testReceiving").contains("result"));
    // An externalId that is a number, an empty list, or a missing roomName is each rejected with
    // -32000 and sends no push.
    for (const json& params : {json({{"externalId", 5}, {"roomName", "R"}}),
                               json({{"externalId", json::array()}, {"roomName", "R"}}),
                               json({{"externalId", "bob"}})}) {
        EXPECT_EQ(ui_->call("push.newCall", params)["error"]["code"], -32000) << params;
    }

    const json pushes = dev(net::HttpMethod::Get, "/dev/pushes");
    // Four pushes: one per listed name (bob, cy, dee), in call order, then the test push; the
    // rejected calls add none.
    ASSERT_EQ(pushes.size(), 4U) << pushes;
    const std::pair<const char*, const char*> expected[] = {
        {"bob", "R1"}, {"cy", "R2"}, {"dee", "R2"}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(pushes[i]["external_id"], expected[i].first);
        EXPECT_EQ(pushes[i]["data"]["room_name"], expected[i].second);
        // The sender is the signed-in account, not a value the UI sent.
        EXPECT_EQ(pushes[i]["data"]["sender"], "ann");
    }
    EXPECT_EQ(pushes[3]["kind"], "test");
    // The test push is addressed to the signed-in user, ann.
    EXPECT_EQ(pushes[3]["external_id"], "ann");
}

}  // namespace
}  // namespace corvexa::app
