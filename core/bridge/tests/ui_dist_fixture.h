// A built UI on disk for the file-serving tests: <temp>/dist holds the UI, <temp>/secret.txt lies
// next to it and must never be served, <temp>/dist/escape is a symbolic link to it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace corvexa::bridge::test_support {

inline constexpr std::string_view index_html = "<!doctype html><title>Corvexa</title>";
inline constexpr std::string_view app_js = "console.log('app');";
inline constexpr std::string_view secret_text = "outside the dist folder";

class UiDistFixture : public ::testing::Test {
  protected:
    UiDistFixture() {
        std::random_device random;
        base = std::filesystem::temp_directory_path() /
               ("corvexa-bridge-test-" + std::to_string(random()));
        dist = base / "dist";
        std::filesystem::create_directories(dist / "assets");
        write(dist / "index.html", index_html);
        write(dist / "assets" / "app.js", app_js);
        write(dist / "logo.PNG", "png bytes");
        write(dist / "notes.unknownext", "data");
        write(base / "secret.txt", secret_text);
        std::filesystem::create_symlink(base / "secret.txt", dist / "escape");
    }
    ~UiDistFixture() override {
        std::error_code ignored;
        std::filesystem::remove_all(base, ignored);
    }

    static void write(const std::filesystem::path& file, std::string_view content) {
        std::ofstream(file, std::ios::binary) << content;
    }

    std::filesystem::path base;
    std::filesystem::path dist;
};

}  // namespace corvexa::bridge::test_support
