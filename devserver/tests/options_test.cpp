/*
 * Tests parse_command_line, whose result holds Options on success, an error string on refused
 * input, or HelpRequested. The first test reads every option from one argument list. The second
 * checks the defaults when only a storage choice is given. The third feeds lists the parser must
 * turn into errors.
 */
#include <gtest/gtest.h>

#include "devserver/options.h"

namespace corvexa::devserver {
namespace {

// Copies the brace list into a vector so each test can write its arguments inline.
CommandLine parse(std::initializer_list<std::string_view> arguments) {
    const std::vector<std::string_view> list(arguments);
    return parse_command_line(list);
}

TEST(CommandLine, ReadsEveryOption) {
    const auto parsed =
        parse({"--port", "0", "--data-dir", "/tmp/d", "--dev-control", "--access-ttl", "5",
               "--refresh-ttl", "60", "--tls-cert", "c.pem", "--tls-key", "k.pem"});
    // The streamed error text is only read when the assertion fails, and it shows why parsing was
    // refused.
    ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << std::get<std::string>(parsed);
    const auto& options = std::get<Options>(parsed);
    EXPECT_EQ(options.port, 0);
    EXPECT_EQ(options.data_dir, std::filesystem::path("/tmp/d"));
    EXPECT_TRUE(options.dev_control);
    EXPECT_EQ(options.access_ttl, std::chrono::seconds(5));
    EXPECT_EQ(options.refresh_ttl, std::chrono::seconds(60));
    ASSERT_TRUE(options.tls);
    EXPECT_EQ(options.tls->certificate, std::filesystem::path("c.pem"));
    EXPECT_EQ(options.tls->private_key, std::filesystem::path("k.pem"));
}

TEST(CommandLine, DefaultsToPlainHttpOn8787WithoutDevControl) {
    const auto parsed = parse({"--memory"});
    ASSERT_TRUE(std::holds_alternative<Options>(parsed));
    const auto& options = std::get<Options>(parsed);
    EXPECT_EQ(options.port, 8787);
    EXPECT_FALSE(options.data_dir);
    EXPECT_FALSE(options.dev_control);
    EXPECT_FALSE(options.tls);
    EXPECT_EQ(options.access_ttl, std::chrono::seconds(300));
    EXPECT_EQ(options.refresh_ttl, std::chrono::hours(24 * 30));
}

TEST(CommandLine, RefusesWhatItCannotUse) {
    // In order: no storage choice, both storage choices, a port above 65535, a port with trailing
    // junk, a flag missing its value, a negative lifetime, a certificate without a key, and an
    // unknown flag.
    const std::vector<std::vector<std::string_view>> refused = {
        {},
        {"--memory", "--data-dir", "d"},
        {"--memory", "--port", "65536"},
        {"--memory", "--port", "80x"},
        {"--memory", "--port"},
        {"--memory", "--access-ttl", "-1"},
        {"--memory", "--tls-cert", "c.pem"},
        {"--memory", "--bogus"},
    };
    for (const auto& arguments : refused) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        EXPECT_TRUE(std::holds_alternative<std::string>(parse_command_line(arguments)));
    }
    // --help stands alone here, without --memory, and yields HelpRequested rather than an error
    // string.
    EXPECT_TRUE(std::holds_alternative<HelpRequested>(parse({"--help"})));
}

}  // namespace
}  // namespace corvexa::devserver
