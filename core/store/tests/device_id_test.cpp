/*
 * Tests how a device id is built from a UUID and a browser user agent, and how the device UUID is
 * kept in a file in the data folder. make_device_id joins the UUID, "web" and the text between the
 * first "(" and the ")" after it, then sanitises the result. load_or_create_device_uuid returns
 * the stored UUID, or makes and stores a new one when the file is missing or holds no UUID.
 * forget_device_uuid deletes the file.
 */
#include "store/device_id.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "crypto/uuid.h"
#include "store_test_support.h"

namespace corvexa::store {
namespace {

using testing::TempDir;

constexpr std::string_view kUuid = "1b4e28ba-2fa1-41d2-883f-0016d3cca427";

TEST(DeviceId, JoinsUuidWebAndTheOsPartThenSanitises) {
    struct Case {
        const char* user_agent;
        const char* os_part;
        const char* device_id;
    };
    // "a;;  -- b" becomes "a_b", since the run ";;  -- " turns into one "_". Each non-ASCII letter
    // of "ünïcode" becomes one "_", giving "_n_code". A missing or unclosed parenthesis gives an
    // empty OS part, so the id ends in "_web_".
    const std::vector<Case> cases = {
        {"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
         "QtWebEngine/6.4.2 Chrome/102.0.5005.177 Safari/537.36",
         "X11; Linux x86_64", "1b4e28ba_2fa1_41d2_883f_0016d3cca427_web_X11_Linux_x86_64"},
        {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko)",
         "Windows NT 10.0; Win64; x64",
         "1b4e28ba_2fa1_41d2_883f_0016d3cca427_web_Windows_NT_10_0_Win64_x64"},
        {"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15",
         "Macintosh; Intel Mac OS X 10_15_7",
         "1b4e28ba_2fa1_41d2_883f_0016d3cca427_web_Macintosh_Intel_Mac_OS_X_10_15_7"},
        {"Agent (a;;  -- b) tail", "a;;  -- b", "1b4e28ba_2fa1_41d2_883f_0016d3cca427_web_a_b"},
        {"Agent (ünïcode) x", "ünïcode", "1b4e28ba_2fa1_41d2_883f_0016d3cca427_web__n_code"},
        {"Agent (trailing.)", "trailing.", "1b4e28ba_2fa1_41d2_883f_0016d3cca427_web_trailing_"},
        {"NoParentheses/1.0", "", "1b4e28ba_2fa1_41d2_883f_0016d3cca427_web_"},
        {"Broken (unclosed", "", "1b4e28ba_2fa1_41d2_883f_0016d3cca427_web_"},
        {"", "", "1b4e28ba_2fa1_41d2_883f_0016d3cca427_web_"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(os_part_of_user_agent(c.user_agent), c.os_part) << c.user_agent;
        EXPECT_EQ(make_device_id(kUuid, c.user_agent), c.device_id) << c.user_agent;
    }
}

// Only characters outside A–Z, a–z, 0–9 and "_" are replaced, each maximal run by one "_".
// Existing underscores are kept as they are, so "a-._b" gives "a__b": the run "-." becomes one "_"
// and the original "_" follows it.
TEST(DeviceId, SanitisingReplacesEachRunByOneUnderscore) {
    EXPECT_EQ(sanitize_device_id("a__b"), "a__b");  // "_" itself is kept
    EXPECT_EQ(sanitize_device_id("a-._b"), "a__b");
    EXPECT_EQ(sanitize_device_id("--a  b--"), "_a_b_");
    EXPECT_EQ(sanitize_device_id("AZaz09"), "AZaz09");
}

TEST(DeviceUuid, IsMadeOnceKeptAndRenewedWhenForgottenOrDamaged) {
    TempDir dir;
    const std::string first = load_or_create_device_uuid(dir.path());
    EXPECT_TRUE(crypto::is_uuid_text(first));
    // Position 14 of a UUID text is its version digit, so the new UUID must be version 4.
    EXPECT_EQ(first[14], '4');
    EXPECT_EQ(load_or_create_device_uuid(dir.path()), first);

    forget_device_uuid(dir.path());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / kDeviceUuidFileName));
    const std::string second = load_or_create_device_uuid(dir.path());
    EXPECT_NE(second, first);
    forget_device_uuid(dir.path());
    forget_device_uuid(dir.path());  // forgetting twice is fine

    // A file holding text that is not a UUID counts as damaged. It is replaced by a new UUID,
    // which is then kept.
    std::ofstream(dir.path() / kDeviceUuidFileName) << "not a uuid";
    const std::string third = load_or_create_device_uuid(dir.path());
    EXPECT_TRUE(crypto::is_uuid_text(third));
    EXPECT_EQ(load_or_create_device_uuid(dir.path()), third);

    std::ofstream(dir.path() / kDeviceUuidFileName) << std::string(kUuid) << "\n";
    EXPECT_EQ(load_or_create_device_uuid(dir.path()), kUuid);  // written by hand, with a newline
}

}  // namespace
}  // namespace corvexa::store
