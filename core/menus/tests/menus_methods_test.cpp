// menus.* through a real dispatcher on a real runtime: the handles, and badges that follow the
// counters area's updates.
#include <gtest/gtest.h>

#include <future>

#include "app/core_runtime.h"
#include "app/tests/bridge_connection.h"
#include "base/asio.h"
#include "base/testing/temp_dir.h"

namespace corvexa::app {
namespace {

using nlohmann::json;
using testing::Connection;

// A fresh data directory means nothing is stored, including the account token.
TEST(MenusMethods, StartStopAndBadgesFollowingTheCounters) {
    const corvexa::testing::TempDir dir;
    CoreRuntime runtime({.data_dir = dir.path()});
    Connection ui(runtime);

    const json started = ui.call("menus.start", {{"menu", "bottom"}})["result"];
    EXPECT_EQ(started["state"]["version"], "2.10.7");
    EXPECT_EQ(started["state"]["newerVersion"], false);  // no token: nothing was asked
    EXPECT_EQ(ui.call("menus.stop", {{"handle", started["handle"]}})["result"], json::object());
    // An unknown menu name and a handle that is not an integer are both rejected with the error
    // code -32000.
    EXPECT_EQ(ui.call("menus.start", {{"menu", "top"}})["error"]["code"], -32000);
    EXPECT_EQ(ui.call("menus.stop", {{"handle", "1"}})["error"]["code"], -32000);

    // The update is published from the runtime's executor because the menus run only on the core's
    // loop. The promise blocks the test thread until that posted work has run.
    std::promise<void> published;
    asio::post(runtime.executor(), [&] {
        runtime.updates().publish(
            {{"type", "counters"}, {"counters", {{"notifications", 2}, {"events", 1}}}});
        published.set_value();
    });
    published.get_future().wait();

    // Polls the connection's updates every 5 ms for up to 10 s. The menu badge expected below is
    // 2: the notifications counter of 2 with no newer version added.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    json menus_update;
    while (menus_update.is_null() && std::chrono::steady_clock::now() < give_up) {
        for (const json& message : ui.updates()) {
            if (message["params"]["type"] == "menus") {
                menus_update = message["params"];
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(menus_update["badges"]["menu"], 2);
    EXPECT_EQ(menus_update["badges"]["events"], 1);
    // The state now reads the counters carried by the update rather than the stored record.
    EXPECT_EQ(ui.call("menus.state")["result"]["badges"]["menu"], 2);
}

}  // namespace
}  // namespace corvexa::app
