// The activity score screen's rules: the per-action rows in their fixed order, and the count-up of
// the total with its progress bar.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace corvexa::account {

// The actions of points_json, in the order the table lists them.
inline constexpr std::array<std::string_view, 35> kScoreActions{
    "create_public_event",
    "create_public_chat",
    "create_simple_message",
    "create_reply_message",
    "create_quoted_message",
    "create_mention_message",
    "create_public_blog",
    "create_post",
    "viewed_post",
    "add_tag_to_message",
    "add_tag_to_post",
    "add_tag_to_event",
    "add_tag_to_comment",
    "add_reaction_to_message",
    "add_reaction_to_post",
    "add_reaction_to_comment",
    "add_reaction_to_event",
    "refill_wallet",
    "create_transaction",
    "call_duration",
    "send_feedback",
    "send_complaint_tag",
    "send_complaint_event",
    "send_complaint_blog",
    "send_complaint_post",
    "send_complaint_comment",
    "send_complaint_chat",
    "send_complaint_message",
    "receive_complaint_tag",
    "receive_complaint_event",
    "receive_complaint_blog",
    "receive_complaint_post",
    "receive_complaint_comment",
    "receive_complaint_chat",
    "receive_complaint_message",
};

// The score at which the bar is full.
inline constexpr std::int64_t kFullBarScore = 1000;

struct ScoreRow {
    std::string action;  // a key of kScoreActions; the catalogue names it
    std::int64_t points = 0;

    bool operator==(const ScoreRow&) const = default;
};

// One row per action in kScoreActions' order; an action missing from points_json, or not a
// whole number there, counts 0.
[[nodiscard]] std::vector<ScoreRow> score_rows(const nlohmann::json& points_json);

struct ScoreFrame {
    std::int64_t value = 0;
    double bar = 0;       // value / kFullBarScore, at most 1
    std::string percent;  // the bar's rounded percentage and "% "

    bool operator==(const ScoreFrame&) const = default;
};

// How much the shown total grows each frame: a hundredth of the total, rounded up.
[[nodiscard]] std::int64_t count_step(std::int64_t total);
[[nodiscard]] ScoreFrame score_frame(std::int64_t value);
// The frames of the count-up: 0, then a step more each frame, never past the total, ending on
// exactly the total. A total below 0 counts as 0.
[[nodiscard]] std::vector<ScoreFrame> count_up_frames(std::int64_t total);

}  // namespace corvexa::account
