/*
 * Turns the service's points object into rows in kScoreActions' order, and builds the count-up
 * frames for the total, each with its bar fraction and percent label.
 */
#include "account/activity_score.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace corvexa::account {

std::vector<ScoreRow> score_rows(const nlohmann::json& points_json) {
    std::vector<ScoreRow> rows;
    rows.reserve(kScoreActions.size());
    for (const std::string_view action : kScoreActions) {
        std::int64_t points = 0;
        if (points_json.is_object()) {
            if (const auto found = points_json.find(std::string(action));
                found != points_json.end() && found->is_number_integer()) {
                points = found->get<std::int64_t>();
            }
        }
        rows.push_back({.action = std::string(action), .points = points});
    }
    return rows;
}

std::int64_t count_step(std::int64_t total) {
    constexpr std::int64_t kFrames = 100;
    // Ceiling division keeps the count-up to at most 100 steps: total 250 gives (250+99)/100 = 3,
    // and total 1 gives 1.
    return total <= 0 ? 0 : (total + kFrames - 1) / kFrames;
}

ScoreFrame score_frame(std::int64_t value) {
    constexpr double kPercent = 100.0;
    const double bar =
        std::clamp(static_cast<double>(value) / static_cast<double>(kFullBarScore), 0.0, 1.0);
    return {
        .value = value, .bar = bar, .percent = std::to_string(std::llround(bar * kPercent)) + "% "};
}

std::vector<ScoreFrame> count_up_frames(std::int64_t total) {
    total = std::max<std::int64_t>(total, 0);
    const std::int64_t step = count_step(total);
    std::vector<ScoreFrame> frames{score_frame(0)};
    for (std::int64_t value = 0; value < total;) {
        // The min makes the last frame exactly the total: for 250 with step 3 the frames run ...,
        // 246, 249, 250. A total of 0 gives only the first frame.
        value = std::min(value + step, total);
        frames.push_back(score_frame(value));
    }
    return frames;
}

}  // namespace corvexa::account
