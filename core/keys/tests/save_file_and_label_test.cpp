/*
 * Tests the save dialog glue, the private file writer and the date label, without the devserver.
 * pick_save_path turns a picker's callback into an awaitable result that resumes on the event
 * loop, even when the callback fires on another thread. folder_save_file_picker answers bare names
 * inside one folder. write_private_text_file replaces a file with owner-only permissions and does
 * not write through symbolic links. last_update_label formats a Unix time in the process's local
 * time zone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <thread>

#include "base/event_loop.h"
#include "base/testing/run_on_loop.h"
#include "base/testing/temp_dir.h"
#include "keys/last_update_label.h"
#include "keys/save_file.h"

namespace corvexa::keys {
namespace {

using Chosen = std::optional<std::filesystem::path>;

TEST(PickSavePath, ResumesOnTheLoopWithTheAnswerGivenOnAnotherThread) {
    EventLoop loop;
    std::thread dialog;
    std::string asked;
    const SaveFilePicker picker = [&](std::string name, SaveFileAnswer answer) {
        asked = name;
        // The answer comes from a separate thread, as a desktop dialog's would.
        dialog = std::thread([answer = std::move(answer)] { answer("/tmp/chosen.txt"); });
    };
    const auto pick = [&]() -> Task<std::pair<Chosen, bool>> {
        std::string name = "private_key.txt";
        Chosen chosen = co_await pick_save_path(picker, std::move(name));
        // running_in_loop is read after the co_await, so it shows which thread the coroutine
        // resumed on.
        co_return std::pair{chosen, loop.running_in_loop()};
    };
    const auto [chosen, on_loop] = corvexa::testing::run_on_loop(loop, pick());
    // The thread must be joined before it is destroyed: destroying a joinable std::thread calls
    // std::terminate.
    dialog.join();
    EXPECT_EQ(asked, "private_key.txt");
    EXPECT_EQ(chosen, std::filesystem::path("/tmp/chosen.txt"));
    EXPECT_TRUE(on_loop);
}

TEST(PickSavePath, CancelledOrWithoutAPickerGivesNothing) {
    EventLoop loop;
    const SaveFilePicker cancelling = [](std::string, SaveFileAnswer answer) {
        answer(std::nullopt);
    };
    // A cancelled dialog gives nullopt. An empty picker also gives nullopt, since there is nothing
    // to ask.
    EXPECT_FALSE(corvexa::testing::run_on_loop(loop, pick_save_path(cancelling, "a.txt")));
    EXPECT_FALSE(corvexa::testing::run_on_loop(loop, pick_save_path(SaveFilePicker{}, "a.txt")));
}

TEST(FolderSaveFilePicker, AnswersTheSuggestedNameInItsFolderAndRefusesPaths) {
    corvexa::testing::TempDir dir;
    const auto folder = dir.path() / "downloads";
    const SaveFilePicker picker = folder_save_file_picker(folder);
    const auto answer_for = [&](const std::string& name) {
        Chosen chosen = std::filesystem::path("unanswered");
        // The picker answers before it returns. Otherwise the "unanswered" placeholder would
        // remain and fail the comparison.
        picker(name, [&](Chosen answer) { chosen = std::move(answer); });
        return chosen;
    };
    EXPECT_EQ(answer_for("private_key.txt"), folder / "private_key.txt");
    // The folder did not exist before and exists after the first answer.
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // An empty name, a parent reference, names with a separator and an absolute path are all
    // answered with nullopt.
    for (const char* name : {"", "..", "../private_key.txt", "sub/private_key.txt", "/etc/x"}) {
        EXPECT_EQ(answer_for(name), std::nullopt) << name;
    }
    // Without a folder there is no picker at all, only an empty function.
    EXPECT_FALSE(folder_save_file_picker(std::nullopt));
}

TEST(WritePrivateTextFile, ReplacesTheFileReadableByTheOwnerOnly) {
    corvexa::testing::TempDir dir;
    const auto path = dir.path() / "private_key.txt";
    // The old content is longer than the new text, so any leftover bytes after the write would
    // show in the comparison.
    std::ofstream(path) << "an older, longer content";
    ASSERT_TRUE(write_private_text_file(path, "{\"d\":\"x\"}").has_value());
    std::ifstream file(path);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "{\"d\":\"x\"}");
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // A missing parent folder gives an error; the folder is not created.
    EXPECT_TRUE(write_private_text_file(dir.path() / "missing" / "x.txt", "x").is_error());
}

// A link planted where the backup goes (or where its temporary file goes) is replaced, never
// written through: the file it points to keeps its content, and no file appears at its target.
TEST(WritePrivateTextFile, DoesNotFollowALinkPlantedAtThePath) {
    namespace fs = std::filesystem;
    corvexa::testing::TempDir dir;
    const auto read = [](const fs::path& path) {
        std::ifstream file(path);
        return std::string((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    };
    const auto victim = dir.path() / "victim.txt";
    std::ofstream(victim) << "the victim's own content";
    const auto missing_target = dir.path() / "created-through-the-link.txt";

    struct Case {
        const char* name;
        fs::path link;
        fs::path target;
    };
    const Case cases[] = {
        {"link to an existing file", dir.path() / "a.txt", victim},
        {"dangling link", dir.path() / "b.txt", missing_target},
        {"link at the temporary name", dir.path() / "c.txt.tmp", victim},
    };
    // Each case links a fresh name to its target, then writes to the path the backup would use.
    for (const auto& [name, link, target] : cases) {
        fs::create_symlink(target, link);
        fs::path path = link;
        if (path.extension() == ".tmp") {
            // For the third case the link sits at "c.txt.tmp". Stripping the extension makes the
            // write target c.txt, whose temporary name is the link.
            path.replace_extension();
        }
        ASSERT_TRUE(write_private_text_file(path, "{\"d\":\"secret\"}").has_value()) << name;
        EXPECT_FALSE(fs::is_symlink(path)) << name;
        EXPECT_EQ(read(path), "{\"d\":\"secret\"}") << name;
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write)
            << name;
        // Checked after every case: the victim keeps its content, and no file appears at the
        // dangling link's target.
        EXPECT_EQ(read(victim), "the victim's own content") << name;
        EXPECT_FALSE(fs::exists(missing_target)) << name;
    }
}

TEST(LastUpdateLabel, IsDayMonthYearAndTimeWithLeadingZeros) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // With TZ at UTC, time 0 is the epoch itself, with the leading zeros kept.
    EXPECT_EQ(last_update_label(0), "01.01.1970 00:00:00");
    // 1709251199 is the last second of 29 February 2024, a leap day, in UTC.
    EXPECT_EQ(last_update_label(1709251199), "29.02.2024 23:59:59");
    ::setenv("TZ", "Asia/Kolkata", 1);  // +05:30
    ::tzset();
    // At +05:30 the same instant rolls over to 1 March, 05:29:59, so the label follows the local
    // zone.
    EXPECT_EQ(last_update_label(1709251199), "01.03.2024 05:29:59");
}

}  // namespace
}  // namespace corvexa::keys
