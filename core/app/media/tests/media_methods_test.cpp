// media.* through a real dispatcher on a real runtime, with test files on the devserver.
#include <gtest/gtest.h>

#include "app/core_runtime.h"
#include "app/media/media_cache.h"
#include "app/tests/bridge_connection.h"
#include "base/testing/temp_dir.h"
#include "devserver/testing/local_devserver.h"
#include "store/keys/system.h"
#include "store/sync_store.h"

namespace corvexa::app {
namespace {

using nlohmann::json;
using testing::Connection;
namespace system_keys = store::keys::system;

// The updates of one type, waiting up to 10 s for the first.
std::vector<json> updates_of(Connection& ui, std::string_view type) {
    // Polls every 5 ms and stops after the first pass that finds any matching update, so updates
    // arriving later are not collected; after 10 s it returns empty.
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

// Each test gets a temporary data folder and a devserver driven from its own control loop and HTTP
// client, apart from the CoreRuntime that the test creates on that folder.
class MediaMethods : public ::testing::Test {
  protected:
    MediaMethods() = default;
    MediaMethods(const MediaMethods&) = delete;
    MediaMethods& operator=(const MediaMethods&) = delete;
    MediaMethods(MediaMethods&&) = delete;
    MediaMethods& operator=(MediaMethods&&) = delete;
    // The destructor body runs before the members are destroyed, so control_loop_ is stopped
    // before server_, declared last, stops and joins its thread.
    ~MediaMethods() override { control_loop_.stop(); }

    json stored(std::string_view key) {
        // Opens the data folder anew; the tests read it only after their runtime has been
        // destroyed.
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
        // A number in the list comes back as an empty string, while the empty and local addresses
        // come back as given.
        const json urls = {address, "", "/images/loading.png", 5};
        EXPECT_EQ(ui.call("media.displayable", {{"urls", urls}})["result"]["urls"],
                  (json{address, "", "/images/loading.png", ""}));
        // One reachability update is expected, for the devserver address, and it must report the
        // address as reachable.
        const std::vector<json> checked = updates_of(ui, "media.reachability");
        ASSERT_EQ(checked.size(), 1U);
        EXPECT_EQ(checked.front()["reachable"], true);

        EXPECT_EQ(ui.call("media.clearCache")["result"], json::object());
        EXPECT_EQ(ui.call("media.saveIndex")["result"], json::object());
        // A urls value that is not an array is refused with code -32000.
        EXPECT_EQ(ui.call("media.displayable", {{"urls", "x"}})["error"]["code"], -32000);
    }
    // clearCache followed by saveIndex leaves the stored local-copy map empty, while the stored
    // check result still marks the address as found.
    EXPECT_EQ(stored(system_keys::kLazyCachingDb), "{}");
    const json found =
        json::parse(stored(system_keys::kLazyCachingDbFileExistance).get<std::string>());
    EXPECT_EQ(found[address]["status"], true);
}

TEST_F(MediaMethods, ARestoredIndexAnswersWithoutChecking) {
    const std::string address = server_.url("/media/test/reachable.gif");
    // Taken from the cache's own millisecond clock, so the seeded check carries the current time.
    const std::int64_t now = media::system_milliseconds()();
    {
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
    // The answer came from the restored index alone: the devserver saw no request.
    EXPECT_TRUE(server_.served().empty());
}

}  // namespace
}  // namespace corvexa::app
