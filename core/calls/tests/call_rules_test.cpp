// The call rules apart from I/O: call types, the call screen's address modes, what each step
// sends, the durations, the incoming-call poll's decisions and the history's rows and days.
#include <gtest/gtest.h>

#include <regex>

#include "calls/call_rules.h"
#include "calls/meeting_options.h"

namespace corvexa::calls {
namespace {

using nlohmann::json;

// Turns Unix seconds into a Moment so that cases can state times as plain integers.
dates::Moment at(std::int64_t unix_seconds) {
    return dates::Moment(std::chrono::seconds(unix_seconds));
}

TEST(CallRules, TheCallTypeFollowsTheRecordsFlagsInOrder) {
    struct Case {
        json record;
        CallKind expected;
    };
    // The cases fix the order of the checks. A non-zero active wins even over an unaccepted
    // incoming call. Incoming then splits into accepted (incoming) and dropped (missed), and a
    // call that is not incoming splits into outgoing and dropped. An empty record and flags of the
    // wrong JSON type ("2", "yes") both fall through to outgoing.
    const std::vector<Case> cases = {
        {{{"active", 2}, {"is_incoming", false}}, CallKind::active},
        {{{"active", 1}, {"is_incoming", true}, {"is_accepted", false}}, CallKind::active},
        {{{"active", 0}, {"is_incoming", true}, {"is_accepted", true}}, CallKind::incoming},
        {{{"is_incoming", true}, {"is_accepted", false}, {"is_dropped", true}}, CallKind::missed},
        {{{"is_incoming", false}, {"is_dropped", false}, {"is_accepted", true}},
         CallKind::outgoing},
        {{{"is_incoming", false}, {"is_dropped", true}}, CallKind::dropped},
        {json::object(), CallKind::outgoing},
        {{{"active", "2"}, {"is_incoming", "yes"}}, CallKind::outgoing},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(call_kind(item.record), item.expected) << item.record.dump();
    }
    // "all" admits every kind and a named filter admits its own kind; active fails the "outgoing"
    // filter.
    EXPECT_TRUE(passes_filter(CallKind::dropped, "all"));
    EXPECT_TRUE(passes_filter(CallKind::missed, "missed"));
    EXPECT_FALSE(passes_filter(CallKind::active, "outgoing"));
}

TEST(CallRules, TheAddressSelectsOneOfFourModesAndItsParticipants) {
    struct Case {
        std::string name;
        CallAddress address;
        AddressMode mode;
        std::vector<std::string> others;
    };
    // from+crn gives incoming, to+crn gives outgoing and crn+users gives rejoin; any other mix,
    // including from with to or from with users, gives none with no participants. The to list is
    // split on commas, trimmed, deduplicated and stripped of blanks ("bob, carol,bob," becomes
    // bob, carol). Rejoin removes the current user. Empty strings count as absent.
    const std::vector<Case> cases = {
        {"incoming", {.from = "bob", .crn = "call_1"}, AddressMode::incoming, {"bob"}},
        {"outgoing",
         {.to = "bob, carol,bob,", .crn = "call_1"},
         AddressMode::outgoing,
         {"bob", "carol"}},
        {"rejoin without the user",
         {.crn = "call_1", .users = "me,bob,carol"},
         AddressMode::rejoin,
         {"bob", "carol"}},
        {"only crn", {.crn = "call_1"}, AddressMode::none, {}},
        {"from and to", {.from = "bob", .to = "carol", .crn = "call_1"}, AddressMode::none, {}},
        {"incoming with users",
         {.from = "bob", .crn = "call_1", .users = "bob"},
         AddressMode::none,
         {}},
        {"empty crn counts as absent", {.to = "bob", .crn = ""}, AddressMode::none, {}},
        {"empty from counts as absent",
         {.from = "", .to = "bob", .crn = "call_1"},
         AddressMode::outgoing,
         {"bob"}},
        {"nothing", {}, AddressMode::none, {}},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(address_mode(item.address), item.mode) << item.name;
        EXPECT_EQ(other_participants(item.address, "me"), item.others) << item.name;
    }
}

// Each part is padded to two digits, but hours may grow past two ("100:00:00" for 360000 seconds).
// Negative input is clamped to zero, and 3725 splits into 1 h, 2 min and 5 s.
TEST(CallRules, DurationsReadAsTwoDigitHoursMinutesAndSeconds) {
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {0, "00:00:00"},  {59, "00:00:59"},      {3725, "01:02:05"},
        {-5, "00:00:00"}, {360000, "100:00:00"},
    };
    for (const auto& [seconds, expected] : cases) {
        EXPECT_EQ(hh_mm_ss(seconds), expected) << seconds;
    }
    // No join time, or an end before the start, gives 0. Otherwise the milliseconds round to the
    // nearest second with halves going up: 1499 ms gives 1 and 1500 ms gives 2.
    EXPECT_EQ(meeting_duration(std::nullopt, at(100)), 0);
    EXPECT_EQ(meeting_duration(at(100), at(90)), 0);
    EXPECT_EQ(meeting_duration(at(100), at(100) + std::chrono::milliseconds(1499)), 1);
    EXPECT_EQ(meeting_duration(at(100), at(100) + std::chrono::milliseconds(1500)), 2);
}

TEST(CallRules, EachStepSendsItsUpdateAndNoneMarksACallAcceptedUnasked) {
    struct Case {
        CallStep step;
        std::optional<json> expected;
    };
    // Opening an incoming call sends nothing. Only accept sets is_accepted to true, decline writes
    // false explicitly, and cancel leaves is_accepted out. Close carries the given duration, 42
    // here.
    const std::vector<Case> cases = {
        {CallStep::open_incoming, std::nullopt},
        {CallStep::accept, json{{"is_accepted", true}, {"is_dropped", false}, {"is_ended", false}}},
        {CallStep::decline, json{{"is_accepted", false}, {"is_dropped", true}, {"is_ended", true}}},
        {CallStep::cancel, json{{"is_dropped", true}, {"is_ended", true}}},
        {CallStep::close, json{{"is_ended", true}, {"duration", 42}}},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(call_update(item.step, 42), item.expected) << static_cast<int>(item.step);
    }
    // When no duration is passed, close sends 0.
    EXPECT_EQ(call_update(CallStep::close), (json{{"is_ended", true}, {"duration", 0}}));
}

TEST(CallRules, RoomNamesNameTheCallerAndEndInShortLowerCaseBase36) {
    // The name has the form call_<milliseconds>_<user>_<suffix>, and the suffix is one to six
    // base-36 characters taken from the random fraction. Another fraction changes the suffix, and
    // 0.0 still gives at least one character.
    const std::string name = room_name(1700000000123, "alice", 0.123456789);
    const std::regex shape("call_1700000000123_alice_[0-9a-z]{1,6}");
    EXPECT_TRUE(std::regex_match(name, shape)) << name;
    EXPECT_NE(room_name(1700000000123, "alice", 0.987654321), name);
    EXPECT_TRUE(std::regex_match(room_name(1, "bob", 0.0), std::regex("call_1_bob_[0-9a-z]+")));
}

TEST(CallRules, TheLabelUsesFullNamesOnlyWhenBothPartsAreKnown) {
    // A full name is used only when both the first and last names are known; otherwise "@username"
    // is shown. Labels are joined with ", ", and an empty list gives "".
    EXPECT_EQ(participant_label({{.username = "bob", .first_name = "Bob", .last_name = "Stone"},
                                 {.username = "carol", .first_name = "Carol"},
                                 {.username = "dan"}}),
              "Bob Stone, @carol, @dan");
    EXPECT_EQ(participant_label({}), "");
}

TEST(CallRules, TheIncomingPollIsHeldOnSignInAndCallPathsAndOpensOnlyOthersCalls) {
    // The poll is held on /splash/ subpaths but not on bare "/splash". It is held on /calls/call
    // but not on "/calls", so the check is not a plain prefix test.
    const std::vector<std::pair<std::string, bool>> paths = {
        {"/splash/start", true}, {"/login", true},  {"/register/code", true}, {"/onboarding", true},
        {"/calls/call", true},   {"/calls", false}, {"/chats", false},        {"/splash", false},
    };
    for (const auto& [path, held] : paths) {
        EXPECT_EQ(incoming_poll_held(path), held) << path;
    }
    // A one-element array of records. For "me", the other participant becomes from and
    // call_record_name becomes crn. Read as "bob", the same record gives nothing, and an empty
    // array or a non-array also gives nothing.
    const json from_bob = {
        {{"call_record_name", "call_1_bob_x"},
         {"participants_users_data", {{{"username", "bob"}}, {{"username", "me"}}}}}};
    EXPECT_EQ(incoming_call(from_bob, "me"), (IncomingCall{.from = "bob", .crn = "call_1_bob_x"}));
    EXPECT_EQ(incoming_call(from_bob, "bob"), std::nullopt);
    EXPECT_EQ(incoming_call(json::array(), "me"), std::nullopt);
    EXPECT_EQ(incoming_call(json::object(), "me"), std::nullopt);
}

// The clock is fixed at 1709640000, so "today" depends only on the offset of the user's zone in
// minutes.
dates::DateLabels labels_in(int zone_offset_minutes) {
    // "Now" is 2024-03-05 12:00 UTC.
    return dates::DateLabels({.language = "en",
                              .zone_offset_minutes = zone_offset_minutes,
                              .machine_zone = "UTC",
                              .machine_locale = "en_US"},
                             [] { return at(1709640000); });
}

// Builds a finished outgoing call between me and bob lasting 3725 seconds. update replaces
// top-level keys, so extra can override any flag.
json record(std::int64_t id, std::int64_t when, json extra = json::object()) {
    json made = {{"call_id", id},
                 {"call_record_name", "call_" + std::to_string(id)},
                 {"participants_users_data",
                  {{{"username", "me"}, {"user_avatar", "me.png"}, {"fullname", ""}},
                   {{"username", "bob"}, {"user_avatar", "bob.png"}, {"fullname", "Bob"}}}},
                 {"is_incoming", false},
                 {"is_accepted", true},
                 {"is_dropped", false},
                 {"active", 0},
                 {"call_datetime", when},
                 {"duration", 3725}};
    made.update(extra);
    return made;
}

TEST(CallRules, TheHistoryGroupsByTheDayInTheUsersZoneNewestFirst) {
    // 2024-03-04 22:30 UTC, 2024-03-05 01:00 UTC and 2024-03-05 11:00 UTC.
    const json records =
        json::array({record(1, 1709591400), record(3, 1709636400), record(2, 1709600400)});
    struct Case {
        int offset;
        std::vector<std::string> days;
        std::vector<std::vector<int>> ids;
    };
    // Offset 0 puts 22:30 on 03-04 and 01:00 and 11:00 on 03-05. At +180, 22:30 moves to 01:30 on
    // 03-05, so all three records share one day. At -300 the times become 17:30 and 20:00 on 03-04
    // and 06:00 on 03-05. Rows run newest first in every case.
    const std::vector<Case> cases = {
        {0, {"2024-03-05", "2024-03-04"}, {{3, 2}, {1}}},
        {180, {"2024-03-05"}, {{3, 2, 1}}},
        {-300, {"2024-03-05", "2024-03-04"}, {{3}, {2, 1}}},
    };
    for (const auto& item : cases) {
        const auto labels = labels_in(item.offset);
        const auto days = history_days(records, "me", labels);
        std::vector<std::string> keys;
        std::vector<std::vector<int>> ids;
        for (const auto& day : days) {
            keys.push_back(day.day);
            ids.emplace_back();
            for (const auto& row : day.rows) {
                ids.back().push_back(row.call_id.get<int>());
            }
        }
        EXPECT_EQ(keys, item.days) << item.offset;
        EXPECT_EQ(ids, item.ids) << item.offset;
        ASSERT_FALSE(days.empty());
        // In each zone the clock's 12:00 UTC still falls on 03-05 (15:00 at +180, 07:00 at -300),
        // so the first group is "Today".
        EXPECT_EQ(days.front().label, "Today") << item.offset;
    }
    // A non-array input gives no days rather than an error.
    EXPECT_EQ(history_days(json::object(), "me", labels_in(0)).size(), 0U);
}

TEST(CallRules, ARowShowsTheOthersItsMenuAndADurationOnlyForFinishedCalls) {
    const auto labels = labels_in(0);
    // A finished outgoing call lists only bob, shows his avatar alone, and has a duration, a
    // callBack menu and a route to bob with no crn.
    const auto plain = call_row(record(1, 1709636400), "me", labels, RowMenu::history);
    EXPECT_EQ(plain.kind, "outgoing");
    ASSERT_EQ(plain.others.size(), 1U);
    EXPECT_EQ(plain.others[0].username, "bob");
    EXPECT_EQ(plain.avatars, std::vector<std::string>{"bob.png"});
    EXPECT_EQ(plain.duration_label, "01:02:05");
    EXPECT_EQ(plain.menu.front().action, "callBack");
    EXPECT_EQ(plain.route.to, "bob");
    EXPECT_FALSE(plain.route.crn.has_value());

    // A running call shows no duration and offers rejoin first. Its route carries the crn and
    // every participant, the current user included.
    const auto running =
        call_row(record(1, 1709636400, {{"active", 2}}), "me", labels, RowMenu::history);
    EXPECT_EQ(running.kind, "active");
    EXPECT_EQ(running.duration_label, "");
    EXPECT_EQ(running.menu.front().action, "rejoin");
    EXPECT_EQ(running.route.crn, "call_1");
    EXPECT_EQ(running.route.users, "me,bob");

    // In the search menu, a missed call offers details first and shows no duration.
    const auto missed =
        call_row(record(1, 1709636400, {{"is_incoming", true}, {"is_accepted", false}}), "me",
                 labels, RowMenu::search);
    EXPECT_EQ(missed.kind, "missed");
    EXPECT_EQ(missed.duration_label, "");
    EXPECT_EQ(missed.menu.front().action, "details");

    // With three participants, the avatars include the current user's and keep an empty one in its
    // place.
    json group = record(1, 1709636400);
    group["participants_users_data"].push_back({{"username", "carol"}, {"user_avatar", ""}});
    EXPECT_EQ(call_row(group, "me", labels, RowMenu::history).avatars,
              (std::vector<std::string>{"me.png", "bob.png", ""}));
}

TEST(MeetingOptions, TheFrameJoinsMutedWithoutPrejoinUnderTheUsersReadOnlyName) {
    // The full name is dropped when the last name is missing. The options carry no "jwt" key, and
    // the codec checks confirm that vp9 alone has useKSVC and that vp8 has scalability off.
    EXPECT_EQ(meeting_display_name("ann", "Ann", "Lee"), "@ann Ann Lee");
    EXPECT_EQ(meeting_display_name("ann", "Ann", ""), "@ann");
    const json options = meeting_options("call_1_ann_x", "@ann", "ann@example.org");
    EXPECT_EQ(options["roomName"], "call_1_ann_x");
    EXPECT_EQ(options["userInfo"], (json{{"displayName", "@ann"}, {"email", "ann@example.org"}}));
    EXPECT_FALSE(options.contains("jwt"));
    const json& config = options["configOverwrite"];
    EXPECT_EQ(config["startWithVideoMuted"], true);
    EXPECT_EQ(config["prejoinConfig"]["enabled"], false);
    EXPECT_EQ(config["readOnlyName"], true);
    EXPECT_EQ(config["videoQuality"]["vp9"]["useKSVC"], true);
    EXPECT_EQ(config["videoQuality"]["vp8"]["scalabilityModeEnabled"], false);
    EXPECT_EQ(config["videoQuality"]["h264"]["maxBitratesVideo"]["ultra"], 15000000);
}

}  // namespace
}  // namespace corvexa::calls
