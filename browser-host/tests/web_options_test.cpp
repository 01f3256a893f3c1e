/*
 * Checks parse_web_options on a full, an empty and many invalid command lines, and checks
 * with_api_port on server addresses with and without a port.
 */
#include <gtest/gtest.h>

#include <vector>

#include "web_options.h"

namespace corvexa::web {
namespace {

TEST(WebOptions, ReadsEveryOptionInBothSpellings) {
    // Mixes both spellings: separate values for --port, --ui-dist and --open-file, and values
    // joined with '=' for --data-dir and --api-port.
    const std::vector<std::string_view> arguments = {
        "--port",          "8123",         "--data-dir=/tmp/data", "--ui-dist",      "ui/dist",
        "--api-port=9001", "--test-hooks", "--open-file",          "/tmp/people.vcf"};
    const auto parsed = parse_web_options(arguments);
    ASSERT_TRUE(std::holds_alternative<WebOptions>(parsed));
    const auto& options = std::get<WebOptions>(parsed);
    EXPECT_EQ(options.port, 8123);
    EXPECT_EQ(options.data_dir, std::filesystem::path("/tmp/data"));
    EXPECT_EQ(options.ui_dist, std::filesystem::path("ui/dist"));
    EXPECT_EQ(options.api_port, 9001);
    EXPECT_TRUE(options.test_hooks);
    EXPECT_EQ(options.open_file, std::filesystem::path("/tmp/people.vcf"));
}

TEST(WebOptions, ApiPortReplacesOnlyThePortOfEachServer) {
    // A host with a port has it replaced, a host without one gains it, a path after the port is
    // kept, and an empty server stays empty.
    const net::ApiSettings moved =
        with_api_port({.primary_api_server = "http://test-api-lb.localhost:8787",
                       .secondary_api_server = "http://test-api.localhost",
                       .file_storage_server = "https://files.localhost:1/base",
                       .distributed_file_storage_server = "",
                       .production_build = false},
                      9001);
    EXPECT_EQ(moved.primary_api_server, "http://test-api-lb.localhost:9001");
    EXPECT_EQ(moved.secondary_api_server, "http://test-api.localhost:9001");
    EXPECT_EQ(moved.file_storage_server, "https://files.localhost:9001/base");
    EXPECT_EQ(moved.distributed_file_storage_server, "");
    EXPECT_EQ(moved.meeting_server, "");  // none in this build: still none
    EXPECT_EQ(with_api_port({.meeting_server = "http://127.0.0.1:8787"}, 9001).meeting_server,
              "http://127.0.0.1:9001");
    EXPECT_EQ(with_api_port({.file_public_server = "http://media.test-api.localhost:8787"}, 9001)
                  .file_public_server,
              "http://media.test-api.localhost:9001");
}

// No arguments leave port 0 and no ui_dist, so run falls back to the embedded UI.
TEST(WebOptions, DefaultsToAnyFreePortAndTheBuiltInUi) {
    const auto parsed = parse_web_options({});
    ASSERT_TRUE(std::holds_alternative<WebOptions>(parsed));
    EXPECT_EQ(std::get<WebOptions>(parsed).port, 0);
    EXPECT_FALSE(std::get<WebOptions>(parsed).ui_dist.has_value());
}

TEST(WebOptions, RefusesWhatItCannotUse) {
    // Each case fails for its own reason: a missing value, a port past 65535, a sign or trailing
    // text, an empty value after '=', an unknown option, a bare word, or an API port of 0.
    const std::vector<std::vector<std::string_view>> wrong = {
        {"--port"},          {"--port", "65536"}, {"--port", "-1"}, {"--port", "80x"},
        {"--port="},         {"--ui-dist"},       {"--verbose"},    {"8080"},
        {"--api-port", "0"}, {"--api-port"},      {"--open-file"},
    };
    for (const auto& arguments : wrong) {
        EXPECT_TRUE(std::holds_alternative<CommandLineError>(parse_web_options(arguments)))
            << arguments.front();
    }
    // --help gives ShowHelp even after valid options.
    const std::vector<std::string_view> help = {"--port", "1", "--help"};
    EXPECT_TRUE(std::holds_alternative<ShowHelp>(parse_web_options(help)));
}

}  // namespace
}  // namespace corvexa::web
