// QR sign-in between two clients against the devserver: the waiting client's qr-login channel and
// QR text, the signed-in client's scan, and the token frame signing the first one in.
#include "against_devserver.h"

namespace corvexa::account::testing {
namespace {

// A second client, the scanner, with its own temporary directory, store, API context and method
// registry. It shares the HTTP client, settings, pool, sleeper and loop with the fixture's waiting
// client.
class QrSignInBetweenClients : public AgainstDevserver {
  protected:
    QrSignInBetweenClients() {
        // Account methods are registered on the scanner's registry, bound to the scanner's API
        // context, with an empty data directory and no save_file.
        add_account_methods(scanner_registry_,
                            {.api = scanner_api_,
                             .pool = pool_,
                             .user_agent = [] { return std::string(kUserAgent); },
                             .preferred_languages = [] { return std::vector<std::string>{}; },
                             .data_dir = {},
                             .keys = {.api = scanner_api_,
                                      .pool = pool_,
                                      .user_agent = [] { return std::string(kUserAgent); },
                                      .save_file = nullptr}});
    }
    QrSignInBetweenClients(const QrSignInBetweenClients&) = delete;
    QrSignInBetweenClients& operator=(const QrSignInBetweenClients&) = delete;
    QrSignInBetweenClients(QrSignInBetweenClients&&) = delete;
    QrSignInBetweenClients& operator=(QrSignInBetweenClients&&) = delete;
    // Stopping the loop in the destructor body happens before any member is destroyed.
    ~QrSignInBetweenClients() override { loop_.stop(); }

    // Waits for the number of updates of `type` to reach `count`; the last one.
    json wait_for_update(std::string_view type, std::size_t count = 1) {
        // Polls up to 1000 times with 10 ms pauses, roughly ten seconds, until enough updates of
        // the type have been published.
        for (int i = 0; i < 1000 && published(type).size() < count; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const auto updates = published(type);
        // EXPECT rather than ASSERT lets the test go on; with no updates at all a null json is
        // returned.
        EXPECT_GE(updates.size(), count) << "no " << type;
        return updates.empty() ? json() : updates.back();
    }

    // What the signed-in client answers for a scanned text.
    json scan(const std::string& text) {
        const auto* handler = scanner_registry_.find("auth.scanText");
        // The scanner's handler runs on the shared loop under a fresh cancellation scope, as a
        // bridge call on the scanner would.
        Result<json> result = run_on_loop(loop_, (*handler)({{"text", text}}, CancellationScope{}));
        EXPECT_TRUE(result.has_value()) << (result.is_error() ? result.error().body.dump() : "");
        return result.has_value() ? result.value() : json();
    }

    // Members are initialized in declaration order, so the directory exists before the store opens
    // in it, and the store before the API context that uses it.
    corvexa::testing::TempDir scanner_dir_;
    store::Store scanner_store_{scanner_dir_.path()};
    net::ApiContext scanner_api_{.store = scanner_store_,
                                 .http = http_,
                                 .settings = api_.settings,
                                 .sleep = sleeper_.sleeper()};
    bridge::MethodRegistry scanner_registry_;
};

TEST_F(QrSignInBetweenClients, AScanFromASignedInClientSignsTheWaitingClientIn) {
    const json scanner_tokens = make_account("ann", "ann@example.com");
    // Only the access token is put in the scanner's store; that is enough for its scan to act as a
    // signed-in client.
    scanner_store_.run_blocking([&](store::SyncStore& store) {
        store.set(store::Record::Account, account_keys::kAccessToken, scanner_tokens["access"]);
    });

    EXPECT_EQ(method_value("auth.openLogin"),
              (json{{"signedIn", false}, {"pushUsername", nullptr}}));
    // The QR text arrives as an "auth.qrText" update after openLogin returns, and the method then
    // gives the same text.
    const std::string qr_text = wait_for_update("auth.qrText")["text"];
    EXPECT_EQ(method_value("auth.qrText"), (json{{"text", qr_text}}));
    // client_id $ device id $ session name (milliseconds _ device id).
    const auto first = qr_text.find('$');
    const auto second = qr_text.find('$', first + 1);
    ASSERT_NE(second, std::string::npos);
    // The device id lies between the two "$". The session name, after the second "$", ends with
    // "_" and that device id, as in make_session_name.
    const std::string device_id = qr_text.substr(first + 1, second - first - 1);
    EXPECT_TRUE(device_id.ends_with("_web_X11_Linux_x86_64"));
    EXPECT_TRUE(qr_text.substr(second + 1).ends_with("_" + device_id));

    // The scanner only answers that it sent the sign-in. The waiting client is signed in later, by
    // the token frame, which the "auth.qrSignedIn" update marks.
    EXPECT_EQ(scan(qr_text), (json{{"action", "signIn"}, {"sent", true}}));
    wait_for_update("auth.qrSignedIn");
    EXPECT_TRUE(stored(account_keys::kAccessToken).is_string());
    EXPECT_EQ(stored(account_keys::kUsername), "ann");
    // The QR path leaves the safe sign-in flag and the key pair to later screens.
    EXPECT_TRUE(stored(account_keys::kIsSafeLogin).is_null());
    EXPECT_TRUE(stored(account_keys::kPublicKey).is_null());
    // The service names the waiting client's session with the session name taken from the QR text.
    EXPECT_EQ(method_value("sessions.list", {{"fetch", true}})["current"]["name"],
              qr_text.substr(second + 1));

    // The client_id was used up: a second scan fails with the service's refusal.
    const auto* handler = scanner_registry_.find("auth.scanText");
    const Result<json> again =
        run_on_loop(loop_, (*handler)({{"text", qr_text}}, CancellationScope{}));
    // A second scan of the same text is a call error with status 400, not an answer.
    ASSERT_TRUE(again.is_error());
    EXPECT_EQ(again.error().status, 400);
}

TEST_F(QrSignInBetweenClients, ControlFramesChangeNothingAndALaterClientIdReplacesTheText) {
    method_value("auth.openLogin");
    const std::string first_text = wait_for_update("auth.qrText")["text"];

    // A control frame and then a new client id are pushed through the devserver onto the open
    // qr-login channel.
    dev(net::HttpMethod::Post, "/dev/channels/send",
        {{"channel", "qr-login"}, {"frame", "Authentication successful."}});
    dev(net::HttpMethod::Post, "/dev/channels/send",
        {{"channel", "qr-login"}, {"frame", "second-client"}});
    const std::string second_text = wait_for_update("auth.qrText", 2)["text"];
    EXPECT_TRUE(second_text.starts_with("second-client$"));
    // Only the client id before the first "$" changes; the device id and session name stay the
    // same.
    EXPECT_EQ(second_text.substr(second_text.find('$')), first_text.substr(first_text.find('$')));
    EXPECT_EQ(published("auth.qrText").size(), 2U);  // the control frame made none
    EXPECT_EQ(method_value("auth.qrText"), (json{{"text", second_text}}));

    // Leaving the screen closes the channel: later frames reach nobody.
    method_value("auth.closeLogin");
    EXPECT_EQ(method_value("auth.qrText"), (json{{"text", nullptr}}));
    // The send is retried up to 100 times with 10 ms pauses, until the devserver reports that no
    // one received the frame.
    json sent;
    for (int i = 0; i < 100; ++i) {
        sent = dev(net::HttpMethod::Post, "/dev/channels/send",
                   {{"channel", "qr-login"}, {"frame", "third-client"}});
        if (sent["sent"] == 0) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(sent["sent"], 0);
    EXPECT_EQ(published("auth.qrText").size(), 2U);
}

TEST_F(QrSignInBetweenClients, APageLoadLeavesTheScreen) {
    // This scope stands for the page's bridge connection and is handed to openLogin.
    const CancellationScope page;
    EXPECT_EQ(call_method("auth.openLogin", json::object(), page).value(),
              (json{{"signedIn", false}, {"pushUsername", nullptr}}));
    wait_for_update("auth.qrText");

    // The page's bridge connection ends: its calls' scopes are cancelled.
    cancel_on_loop(page);
    EXPECT_EQ(method_value("auth.qrText"), (json{{"text", nullptr}}));
    json sent;
    // Retried as after closeLogin, until no receiver is left on the channel.
    for (int i = 0; i < 100; ++i) {
        sent = dev(net::HttpMethod::Post, "/dev/channels/send",
                   {{"channel", "qr-login"}, {"frame", "late-client"}});
        if (sent["sent"] == 0) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(sent["sent"], 0);
    EXPECT_EQ(published("auth.qrText").size(), 1U);
    // Nothing remembered of the screen: no code request to repeat.
    EXPECT_EQ(method_value("auth.resendCode"), (json{{"sent", false}}));
}

// With an access token already stored, openLogin reports signedIn true and no QR text appears.
TEST_F(QrSignInBetweenClients, ASignedInClientOpensNoChannel) {
    const json tokens = make_account("bob", "bob@example.com");
    put(account_keys::kAccessToken, tokens["access"]);
    EXPECT_EQ(method_value("auth.openLogin"),
              (json{{"signedIn", true}, {"pushUsername", nullptr}}));
    EXPECT_EQ(method_value("auth.qrText"), (json{{"text", nullptr}}));
}

}  // namespace
}  // namespace corvexa::account::testing
