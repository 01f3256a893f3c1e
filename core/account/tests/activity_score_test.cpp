// The activity score: its count-up frames and bar, and the per-action rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "account/activity_score.h"

namespace corvexa::account {
namespace {

// Frames count from 0 to the total, and the last step stops exactly on the total. For 250 with
// step 3, 83 steps reach 249 and the 84th stops at 250, which makes 85 frames with 0. For 101 with
// step 2, 50 steps reach 100 and one more reaches 101, which makes 52 frames. A total of zero or
// below has a single frame at 0 and a step of 0.
TEST(ActivityScore, CountsUpInHundredthsToExactlyTheTotal) {
    struct Case {
        std::int64_t total;
        std::int64_t step;
        std::size_t frames;  // 0 included
        std::string last_percent;
    };
    const std::vector<Case> cases = {
        {250, 3, 85, "25% "},  // 84 steps of 3 pass 250: the last one stops on it
        {100, 1, 101, "10% "},    {101, 2, 52, "10% "},
        {1, 1, 2, "0% "},         {999, 10, 101, "100% "},  // 99.9 % rounds up
        {5000, 50, 101, "100% "},                           // the bar stops at full
        {0, 0, 1, "0% "},         {-7, 0, 1, "0% "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        EXPECT_EQ(count_step(c.total), c.step);
        const auto frames = count_up_frames(c.total);
        ASSERT_EQ(frames.size(), c.frames);
        EXPECT_EQ(frames.front().value, 0);
        // Negative totals end at 0, so the last frame is the total clamped to at least zero.
        EXPECT_EQ(frames.back().value, std::max<std::int64_t>(c.total, 0));
        EXPECT_EQ(frames.back().percent, c.last_percent);
        for (std::size_t i = 1; i < frames.size(); ++i) {
            EXPECT_GT(frames[i].value, frames[i - 1].value);
            EXPECT_LE(frames[i].value - frames[i - 1].value, c.step);
            // Even for 5000 the bar never passes 1.0, although the value keeps counting to the
            // total.
            EXPECT_LE(frames[i].bar, 1.0);
        }
    }
}

// The bar is the value divided by 1000, capped at 1.0. The percent is rounded and ends in a space:
// 4 is 0.4 % and shows "0% ", 6 is 0.6 % and shows "1% ".
TEST(ActivityScore, BarIsTheScoreInThousandths) {
    struct Case {
        std::int64_t value;
        double bar;
        std::string percent;
    };
    const std::vector<Case> cases = {
        {0, 0.0, "0% "},     {4, 0.004, "0% "},    {6, 0.006, "1% "},
        {250, 0.25, "25% "}, {1000, 1.0, "100% "}, {1500, 1.0, "100% "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const auto frame = score_frame(c.value);
        EXPECT_DOUBLE_EQ(frame.bar, c.bar);
        EXPECT_EQ(frame.percent, c.percent);
    }
}

// There is one row for each entry of kScoreActions, in that order. A key that is not in the list
// is ignored, and a value that is missing or not a number counts 0. A null input gives every row
// 0.
TEST(ActivityScore, RowsFollowTheActionOrderAndMissingOnesCountZero) {
    const auto rows = score_rows(nlohmann::json{{"call_duration", 42},
                                                {"create_public_event", 7},
                                                {"viewed_post", "many"},
                                                {"unknown_action", 9}});
    ASSERT_EQ(rows.size(), kScoreActions.size());
    EXPECT_EQ(rows.front(), (ScoreRow{"create_public_event", 7}));
    EXPECT_EQ(rows[8], (ScoreRow{"viewed_post", 0}));  // not a number
    EXPECT_EQ(rows[19], (ScoreRow{"call_duration", 42}));
    EXPECT_EQ(rows.back(), (ScoreRow{"receive_complaint_message", 0}));
    for (const auto& row : score_rows(nullptr)) {
        EXPECT_EQ(row.points, 0) << row.action;
    }
}

}  // namespace
}  // namespace corvexa::account
