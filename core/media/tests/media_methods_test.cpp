// media.* through a real dispatcher on a real runtime, with test files on the devserver.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <iterator>
#include <thread>

#include "app/core_runtime.h"
#include "app/tests/bridge_connection.h"
#include "base/testing/temp_dir.h"
#include "devserver/testing/local_devserver.h"
#include "drip_server.h"
#include "media/media_cache.h"
#include "store/keys/system.h"
#include "store/sync_store.h"

namespace corvexa::app {
namespace {

using nlohmann::json;
using testing::Connection;
namespace system_keys = store::keys::system;

// The updates of one type, waiting up to 10 s for the first.
std::vector<json> updates_of(Connection& ui, std::string_view type) {
    // Polls every 5 ms until a pass finds at least one update of the type, or until 10 s pass.
    // Returns the params of each match seen in that pass, or nothing on timeout.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<json> found;
    while (found.empty() && std::chrono::steady_clock::now() < give_up) {
        for (const json& message : ui.updates()) {
            if (message["params"]["type"] == type) {
                found.push_back(message["params"]);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return found;
}

// The devserver runs on the fixture's own control loop, separate from the runtime each test builds
// on the temporary data directory.
class MediaMethods : public ::testing::Test {
  protected:
    MediaMethods() = default;
    MediaMethods(const MediaMethods&) = delete;
    MediaMethods& operator=(const MediaMethods&) = delete;
    MediaMethods(MediaMethods&&) = delete;
    MediaMethods& operator=(MediaMethods&&) = delete;
    ~MediaMethods() override { control_loop_.stop(); }

    // Opens the data directory directly, so it can be read after the runtime that wrote it has
    // been destroyed.
    json stored(std::string_view key) {
        store::SyncStore store(dir_.path());
        return store.get(store::Record::SystemData, key);
    }

    corvexa::testing::TempDir dir_;
    EventLoop control_loop_;
    net::HttpClient control_http_{control_loop_.executor()};
    corvexa::testing::LocalDevserver server_{control_loop_, control_http_};
};

TEST_F(MediaMethods, DisplayableAnswersAtOnceAndTheCheckFollowsAsAnUpdate) {
    const std::string address = server_.url("/media/test/reachable.gif");
    {
        CoreRuntime runtime({.data_dir = dir_.path()});
        Connection ui(runtime);
        // The non-text entry 5 comes back as an empty address. The empty address and the local
        // path come back as they are, and only the devserver address is checked.
        const json urls = {address, "", "/images/loading.png", 5};
        EXPECT_EQ(ui.call("media.displayable", {{"urls", urls}})["result"]["urls"],
                  (json{address, "", "/images/loading.png", ""}));
        const std::vector<json> checked = updates_of(ui, "media.reachability");
        ASSERT_EQ(checked.size(), 1U);
        EXPECT_EQ(checked.front()["reachable"], true);

        EXPECT_EQ(ui.call("media.clearCache")["result"], json::object());
        EXPECT_EQ(ui.call("media.saveIndex")["result"], json::object());
        // urls given as a text instead of an array is refused with error -32000.
        EXPECT_EQ(ui.call("media.displayable", {{"urls", "x"}})["error"]["code"], -32000);
    }
    // The runtime's scope has closed here. The saved index holds the empty local-copy map and the
    // finding that the address answered.
    EXPECT_EQ(stored(system_keys::kLazyCachingDb), "{}");
    const json found =
        json::parse(stored(system_keys::kLazyCachingDbFileExistance).get<std::string>());
    EXPECT_EQ(found[address]["status"], true);
}

TEST_F(MediaMethods, ARestoredIndexAnswersWithoutChecking) {
    const std::string address = server_.url("/media/test/reachable.gif");
    // system_milliseconds returns a clock; calling it gives the current time, so the seeded
    // finding is fresh when restored.
    const std::int64_t now = media::system_milliseconds()();
    {
        // Seeded in its own scope, so this store is destroyed before the runtime opens the same
        // directory.
        store::SyncStore seeded(dir_.path());
        seeded.set(store::Record::SystemData, system_keys::kLazyCachingDb, "{}");
        seeded.set(store::Record::SystemData, system_keys::kLazyCachingDbFileExistance,
                   json{{address, {{"status", false}, {"timestamp", now}}}}.dump());
    }
    CoreRuntime runtime({.data_dir = dir_.path()});
    Connection ui(runtime);
    EXPECT_EQ(ui.call("media.restoreIndex")["result"], json::object());
    EXPECT_EQ(ui.call("media.displayable", {{"urls", {address}}})["result"]["urls"],
              (json{"/images/corrupted-file.jpg"}));
    // The restored finding is under an hour old, so the devserver gets no request.
    EXPECT_TRUE(server_.served().empty());
}

// Counts the entries of /proc/self/fd, this process's open file descriptors on Linux.
std::size_t open_file_handles() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                      std::filesystem::directory_iterator()));
}

// Pages send whatever addresses they hold. 2,000 distinct hosts that accept a connection and
// never answer: the checks run a few at a time, the rest wait their turn or are checked later, so
// file handles stay few and the bridge keeps answering.
TEST_F(MediaMethods, ThousandsOfUnreachableAddressesKeepTheHandlesBounded) {
    const net::testing::DripServer silent("", std::chrono::milliseconds(1));
    json urls = json::array();
    // Each address has its own host name under localhost, all on the silent server's port.
    for (int i = 0; i < 2000; ++i) {
        urls.push_back("http://host" + std::to_string(i) +
                       ".localhost:" + std::to_string(silent.port()) + "/picture.png");
    }
    CoreRuntime runtime({.data_dir = dir_.path()});
    Connection ui(runtime);
    const std::size_t before = open_file_handles();

    const json shown = ui.call("media.displayable", {{"urls", urls}});
    EXPECT_EQ(shown["result"]["urls"], urls);  // shown as they are while unchecked
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits up to 10 s for as many connections as checks may run at once. It then waits 300 ms
    // more, so any check beyond the limit would have had time to connect.
    while (silent.connections_accepted() < media::kMaxChecksRunning &&
           std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // Exactly the limit: the remaining addresses did not get a connection of their own.
    EXPECT_EQ(silent.connections_accepted(), media::kMaxChecksRunning);
    // Each check holds one connection: its two ends live in this process.
    const std::size_t during = open_file_handles();
    std::cout << "file handles: " << before << " before, " << during << " during the checks\n";
    // Two handles per running check, plus 8 to spare for other handles the runtime opens
    // meanwhile.
    EXPECT_LE(during, before + 2 * media::kMaxChecksRunning + 8);
    // The bridge still answers while every running check hangs.
    const json again = ui.call("media.displayable", {{"urls", {urls[0]}}});
    EXPECT_EQ(again["result"]["urls"], json::array({urls[0]}));
}

}  // namespace
}  // namespace corvexa::app
