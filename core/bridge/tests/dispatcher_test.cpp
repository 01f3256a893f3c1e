// The dispatcher without any transport: strings in, strings out, on a loop run by the test.
#include "base/asio.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/log.h"
#include "bridge/dispatcher.h"
#include "malformed_messages.h"
#include "test_methods.h"

namespace corvexa::bridge {
namespace {

using nlohmann::json;
using test_support::EventLog;

// The text of a request as a client sends it; without params the member is left out.
std::string request_text(const json& id, std::string_view method, const json& params = nullptr) {
    json message = {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
    if (!params.is_null()) {
        message["params"] = params;
    }
    return message.dump();
}

std::string cancel_request_text(const json& id) {
    return json{{"jsonrpc", "2.0"}, {"method", "$/cancelRequest"}, {"params", {{"id", id}}}}.dump();
}

// The dispatcher runs on an io_context the test drives itself with poll, so each step is
// single-threaded and deterministic. Replies are parsed into `sent`, and logged errors are
// collected in `errors`.
class DispatcherTest : public ::testing::Test {
  protected:
    DispatcherTest() {
        test_support::add_test_methods(registry, log);
        // connection_parent is the parent scope, so cancelling it reaches the dispatcher's calls.
        dispatcher = std::make_unique<Dispatcher>(
            context.get_executor(), registry,
            [this](std::string text) { sent.push_back(json::parse(text)); }, connection_parent);
        // set_error_sink hands back the previous sink, and the destructor puts it back so later
        // tests log normally.
        previous_error_sink =
            set_error_sink([this](std::string_view text, std::string_view detail) {
                errors.push_back(std::string(text) + " " + std::string(detail));
            });
    }
    ~DispatcherTest() override { set_error_sink(previous_error_sink); }

    // Runs everything that is ready, without waiting for timers.
    void run_ready() {
        // poll() leaves the context stopped once it runs out of work; without restart() the next
        // poll would run nothing.
        context.restart();
        context.poll();
    }

    // Sends `text`, runs until nothing is left to do, and returns the one response.
    json call(std::string_view text) {
        // Cleared first, so the count checks only this message's replies. An empty json is
        // returned when nothing came, so the comparison fails readably instead of reading past the
        // end.
        sent.clear();
        dispatcher->receive(text);
        run_ready();
        EXPECT_EQ(sent.size(), 1u) << text;
        return sent.empty() ? json() : sent.back();
    }

    asio::io_context context;
    MethodRegistry registry;
    EventLog log;
    CancellationScope connection_parent;
    std::vector<json> sent;
    std::vector<std::string> errors;
    ErrorSink previous_error_sink;
    // Declared last, so it is destroyed first, before the context, registry and scope it uses.
    std::unique_ptr<Dispatcher> dispatcher;
};

TEST_F(DispatcherTest, PingAnswersItsParamsUnderTheSameId) {
    EXPECT_EQ(call(request_text(1, "bridge.ping", {{"text", "hi"}})),
              json::parse(R"({"jsonrpc":"2.0","id":1,"result":{"text":"hi"}})"));
    // Array params are echoed as they are, and a string id comes back as a string.
    EXPECT_EQ(call(request_text("a-7", "bridge.ping", json::array({1, 2}))),
              json::parse(R"({"jsonrpc":"2.0","id":"a-7","result":[1,2]})"));
    // When params is absent the reply is an empty object.
    EXPECT_EQ(call(request_text(2, "bridge.ping")),
              json::parse(R"({"jsonrpc":"2.0","id":2,"result":{}})"));
}

TEST_F(DispatcherTest, IdsAtTheEdgesOfTheirTypesComeBackUnchanged) {
    // The largest uint64, the smallest int64, an empty string and a 100000-character string all
    // come back unchanged, with no narrowing or truncation.
    for (const json& id : {json(18446744073709551615ULL), json(INT64_MIN), json(""),
                           json(std::string(100000, 'x'))}) {
        EXPECT_EQ(call(request_text(id, "bridge.ping"))["id"], id);
    }
}

TEST_F(DispatcherTest, OutcomesMapToResultsAndErrors) {
    EXPECT_EQ(call(request_text(1, "test.fail")), json::parse(R"({"jsonrpc":"2.0","id":1,"error":{
        "code":-32000,"message":"chat not found","data":{"status":404,"body":{"error":"missing"}}}})"));
    EXPECT_EQ(call(request_text(2, "test.nothing")),
              json::parse(R"({"jsonrpc":"2.0","id":2,"error":{
        "code":-32800,"message":"no result","data":{"noResult":true}}})"));
}

TEST_F(DispatcherTest, ThrowingHandlerGivesInternalErrorAndIsLogged) {
    EXPECT_EQ(call(request_text(3, "test.throw")), json::parse(R"({"jsonrpc":"2.0","id":3,"error":{
        "code":-32603,"message":"internal error"}})"));
    // The handler's exception message and the method name go to the error sink; the client sees
    // only the generic message.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("test.throw: handler broke"), std::string::npos) << errors[0];
    // A handler that threw leaves the dispatcher usable.
    EXPECT_EQ(call(request_text(4, "bridge.ping"))["result"], json::object());
}

TEST_F(DispatcherTest, ResultWithInvalidUtf8IsStillValidJson) {
    // The reply is parsed with json::parse in the send callback, so a response that was not valid
    // JSON would throw there.
    EXPECT_TRUE(call(request_text(1, "test.bad_utf8"))["result"].is_string());
}

TEST_F(DispatcherTest, MalformedMessagesGetTheirErrorAndTheNextCallWorks) {
    // Unlike the WebSocket test, every malformed message goes straight to receive(), the non-UTF-8
    // ones included.
    for (const auto& message : test_support::malformed_messages()) {
        SCOPED_TRACE(message.name);
        const json response = call(message.text);
        EXPECT_EQ(response["jsonrpc"], "2.0");
        EXPECT_EQ(response["id"], message.id);
        EXPECT_EQ(response["error"]["code"], message.code);
        EXPECT_EQ(call(request_text(100, "bridge.ping", {{"n", 1}}))["result"], json({{"n", 1}}));
    }
}

TEST_F(DispatcherTest, NotificationsAreNeverAnswered) {
    // Without an id nothing is answered: not an error, not an unknown method, not bad params, not
    // a malformed cancel, not a cancel of an unknown id.
    const std::vector<std::string> notifications = {
        R"({"jsonrpc":"2.0","method":"bridge.ping"})",
        R"({"jsonrpc":"2.0","method":"test.fail"})",
        R"({"jsonrpc":"2.0","method":"test.throw"})",
        R"({"jsonrpc":"2.0","method":"nothing.here"})",
        R"({"jsonrpc":"2.0","method":"bridge.ping","params":3})",
        R"({"jsonrpc":"2.0","method":"$/cancelRequest","params":{}})",
        R"({"jsonrpc":"2.0","method":"$/cancelRequest","params":[1]})",
        R"({"jsonrpc":"2.0","method":"$/cancelRequest","params":{"id":12345}})",
    };
    for (const auto& text : notifications) {
        dispatcher->receive(text);
    }
    run_ready();
    EXPECT_TRUE(sent.empty()) << json(sent).dump();
}

TEST_F(DispatcherTest, NotificationOfAKnownMethodRunsIt) {
    // A notification still runs its handler. Closing then cancels it, and no reply is sent for it.
    dispatcher->receive(R"({"jsonrpc":"2.0","method":"test.wait"})");
    run_ready();
    EXPECT_TRUE(log.wait_for("wait started", std::chrono::milliseconds(0)));
    dispatcher->close();
    run_ready();
    EXPECT_TRUE(sent.empty());
}

TEST_F(DispatcherTest, CancelRequestEndsTheCallWithNoResult) {
    dispatcher->receive(request_text(7, "test.wait"));
    run_ready();
    // The waiting call is counted until it ends.
    ASSERT_EQ(dispatcher->calls_in_flight(), 1u);
    EXPECT_EQ(call(cancel_request_text(7)), json::parse(R"({"jsonrpc":"2.0","id":7,"error":{
        "code":-32800,"message":"no result","data":{"noResult":true}}})"));
    // The handler saw the cancellation, and the count drops back to 0 once the no-result reply has
    // been sent.
    EXPECT_EQ(log.events(), (std::vector<std::string>{"wait started", "wait cancelled"}));
    EXPECT_EQ(dispatcher->calls_in_flight(), 0u);
    EXPECT_EQ(call(request_text(8, "bridge.ping"))["id"], 8);
}

TEST_F(DispatcherTest, CancelledCallGivesNoResultEvenWhenItsHandlerAnswers) {
    dispatcher->receive(request_text(1, "test.stubborn"));
    run_ready();
    // The cancelled call's reply is no_result whatever its handler produces.
    EXPECT_EQ(call(cancel_request_text(1))["error"]["code"], error_code::no_result);
}

TEST_F(DispatcherTest, CancelMatchesTheIdByTypeAndValue) {
    dispatcher->receive(request_text(7, "test.wait"));
    run_ready();
    // The string "7" does not match the numeric id 7, and 8 matches no call. Neither is answered,
    // and the call stays in flight.
    dispatcher->receive(cancel_request_text("7"));
    dispatcher->receive(cancel_request_text(8));
    run_ready();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(dispatcher->calls_in_flight(), 1u);
    EXPECT_EQ(call(cancel_request_text(7))["id"], 7);
}

TEST_F(DispatcherTest, CancelSentAsARequestIsAnsweredToo) {
    dispatcher->receive(request_text(1, "test.wait"));
    run_ready();
    // A cancel that carries its own id is a request.
    dispatcher->receive(
        json{{"jsonrpc", "2.0"}, {"id", 2}, {"method", "$/cancelRequest"}, {"params", {{"id", 1}}}}
            .dump());
    run_ready();
    ASSERT_EQ(sent.size(), 2u);
    // The cancel's own reply, a null result, comes before the cancelled call's no-result reply.
    EXPECT_EQ(sent[0], json::parse(R"({"jsonrpc":"2.0","id":2,"result":null})"));
    EXPECT_EQ(sent[1]["id"], 1);
    EXPECT_EQ(sent[1]["error"]["code"], error_code::no_result);
}

TEST_F(DispatcherTest, CallsAnswerInTheOrderTheyFinish) {
    // The ping finishes while the wait is still pending, so its reply comes first; replies follow
    // completion, not arrival.
    dispatcher->receive(request_text(1, "test.wait"));
    dispatcher->receive(request_text(2, "bridge.ping"));
    run_ready();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["id"], 2);
    EXPECT_EQ(call(cancel_request_text(1))["id"], 1);
}

TEST_F(DispatcherTest, ClosingCancelsEveryCallAndSilencesTheDispatcher) {
    dispatcher->receive(request_text(1, "test.wait"));
    dispatcher->receive(request_text(2, "test.wait"));
    run_ready();
    // After close() both waits are cancelled without replies, and a new request is ignored.
    dispatcher->close();
    dispatcher->receive(request_text(3, "bridge.ping"));
    run_ready();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(log.events(), (std::vector<std::string>{"wait started", "wait started",
                                                      "wait cancelled", "wait cancelled"}));
}

TEST_F(DispatcherTest, CancellingTheParentScopeCancelsCalls) {
    dispatcher->receive(request_text(1, "test.wait"));
    run_ready();
    // Unlike close(), cancelling the parent still lets the call's no-result reply go out.
    connection_parent.cancel();
    run_ready();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["error"]["code"], error_code::no_result);
}

TEST_F(DispatcherTest, DestroyingTheDispatcherMidCallSendsNothing) {
    dispatcher->receive(request_text(1, "test.wait"));
    run_ready();
    // Destroying the dispatcher cancels the handler but sends nothing.
    dispatcher.reset();
    run_ready();
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(log.wait_for("wait cancelled", std::chrono::milliseconds(0)));
}

TEST_F(DispatcherTest, TransportMayDropTheDispatcherFromInsideSend) {
    // This dispatcher has no parent scope, and its send callback destroys it.
    dispatcher =
        std::make_unique<Dispatcher>(context.get_executor(), registry, [this](std::string text) {
            sent.push_back(json::parse(text));
            dispatcher.reset();
        });
    // The parse error is answered inside receive() with no run_ready(), and receive() must not
    // touch the dispatcher after send.
    dispatcher->receive("not json");
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(dispatcher, nullptr);
}

}  // namespace
}  // namespace corvexa::bridge
