// contentCheck.check through a real dispatcher on a real runtime: the answer carries the id it
// was asked with.
#include <gtest/gtest.h>

#include "app/core_runtime.h"
#include "app/tests/bridge_connection.h"
#include "base/testing/temp_dir.h"

namespace corvexa::app {
namespace {

using nlohmann::json;
using testing::Connection;

TEST(ContentCheckMethods, AnswersEachTextWithItsIdAndVerdict) {
    corvexa::testing::TempDir dir;
    CoreRuntime runtime(CoreOptions{.data_dir = dir.path()});
    {
        Connection ui(runtime);
        EXPECT_EQ(ui.call("contentCheck.check", {{"id", 7}, {"text", "Ты мудило"}})["result"],
                  (json{{"id", 7}, {"verdict", "deny"}}));
        EXPECT_EQ(ui.call("contentCheck.check", {{"id", 8}, {"text", "Привет"}})["result"],
                  (json{{"id", 8}, {"verdict", "allow"}}));
        EXPECT_TRUE(ui.call("contentCheck.check", {{"id", 9}}).contains("error"));
    }
}

}  // namespace
}  // namespace corvexa::app
