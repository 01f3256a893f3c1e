// The poll rules apart from I/O: the create request, the options that may be added and removed,
// the drawn poll, results and list rows, the menu entries and the options a vote sends.
#include <gtest/gtest.h>

#include "dates/date_labels.h"
#include "polls/poll_rules.h"

namespace corvexa::polls {
namespace {

using nlohmann::json;

// Every case targets chat "7". A null expectation means refusal, and value_or(json()) turns a
// refusal into null so both kinds of case compare the same way.
TEST(PollRules, ACreationNeedsAQuestionAndTwoOptionsAndSendsThemTrimmed) {
    struct Case {
        std::string name;
        PollDraft draft;
        json expected;  // null: refused
    };
    // The question, description and options are all trimmed and blank options are dropped, so the
    // second case sends only Sat and Sun out of four entries.
    const std::vector<Case> cases = {
        {"plain",
         {.question = " When? ", .options = {"Sat", " Sun "}},
         {{"options_add", {"Sat", "Sun"}},
          {"is_anonymous", false},
          {"is_multiple_choices", false},
          {"chat", "7"},
          {"poll_name", "When?"}}},
        {"description and toggles",
         {.question = "When?",
          .description = " early ",
          .anonymous = true,
          .multiple_choice = true,
          .options = {"Sat", "", "  ", "Sun"}},
         {{"options_add", {"Sat", "Sun"}},
          {"is_anonymous", true},
          {"is_multiple_choices", true},
          {"chat", "7"},
          {"poll_name", "When?"},
          {"poll_description", "early"}}},
        {"blank question", {.question = "  ", .options = {"Sat", "Sun"}}, nullptr},
        {"one option left after dropping the empty ones",
         {.question = "When?", .options = {"Sat", " "}},
         nullptr},
    };
    for (const auto& item : cases) {
        const auto fields = creation_fields(item.draft, "7");
        EXPECT_EQ(fields.value_or(json()), item.expected) << item.name;
    }
    // The poll id is placed unchanged, as a string, under "poll" next to a fixed prompt text.
    EXPECT_EQ(poll_message_content("12"),
              json({{"text", "Please take the poll:"}, {"poll", "12"}}));
}

// The minimum length counts characters rather than bytes, as the two escaped cases show: one
// two-byte character is refused, while two such characters are accepted.
TEST(PollRules, AnOptionOfOneCharacterCannotBeAddedAndTwoAreNeverRemoved) {
    struct Case {
        std::string name;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"ab", "ab"},
        {" ab ", "ab"},
        {"a", std::nullopt},
        {" a  ", std::nullopt},
        {"", std::nullopt},
        {"\xC3\xA9", std::nullopt},  // one accented letter, two bytes
        {"\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9"},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(addable_option(item.name), item.expected) << item.name;
    }
    // Two options is the floor, so removal is refused at two and allowed at three.
    EXPECT_FALSE(may_remove_option(2));
    EXPECT_TRUE(may_remove_option(3));
}

// Numeric and string ids both come out as strings, for example 4 becomes "4". voted follows a
// non-empty voted_for. An option counts as chosen when voted_for names its id, even when the id
// types differ, as with 11 against "11".
TEST(PollRules, APollIsDrawnWithItsBarsAndTheUsersOwnChoice) {
    const json poll = {{"poll_id", 4},
                       {"poll_name", "When?"},
                       {"is_anonymous", true},
                       {"is_multiple_choices", true},
                       {"options",
                        {{{"option_id", 10},
                          {"option_name", "Sat"},
                          {"percentage_votes", 0.75},
                          {"votes_count", 3}},
                         {{"option_id", "11"},
                          {"option_name", "Sun"},
                          {"percentage_votes", 0.25},
                          {"votes_count", 1}}}},
                       {"voted_for", {11}}};
    const api::PollView view = poll_view(poll);
    EXPECT_EQ(view.poll_id, "4");
    EXPECT_EQ(view.description, "");
    EXPECT_TRUE(view.anonymous);
    EXPECT_TRUE(view.multiple_choice);
    EXPECT_TRUE(view.voted);
    ASSERT_EQ(view.options.size(), 2U);
    EXPECT_EQ(view.options[0].option_id, "10");
    EXPECT_DOUBLE_EQ(view.options[0].share, 0.75);
    EXPECT_EQ(view.options[0].count, 3);
    EXPECT_FALSE(view.options[0].chosen);
    EXPECT_TRUE(view.options[1].chosen);

    // An empty voted_for and a missing one both read as not voted.
    json open = poll;
    open["voted_for"] = json::array();
    EXPECT_FALSE(poll_view(open).voted);
    open.erase("voted_for");
    EXPECT_FALSE(poll_view(open).voted);
    // Options named by their records in voted_for count as well.
    open["voted_for"] = {{{"option_id", 10}}};
    EXPECT_TRUE(poll_view(open).options[0].chosen);
}

// Voters are looked up in votes under the option id written as text, and the user passed in is
// marked self. When the poll is anonymous, the voter lists are emptied but the counts stay.
TEST(PollRules, ResultsListVotersUnlessAnonymousAndMarkTheUser) {
    json results = {
        {"poll_name", "When?"},
        {"poll_description", "soon"},
        {"is_anonymous", false},
        {"options",
         {{{"option_id", 10}, {"option_name", "Sat"}, {"percentage_votes", 1}, {"votes_count", 2}},
          {{"option_id", 11},
           {"option_name", "Sun"},
           {"percentage_votes", 0},
           {"votes_count", 0}}}},
        {"votes",
         {{"10", {{"users", {{{"username", "ann"}, {"avatar", "a.png"}}, {{"username", "bob"}}}}}},
          {"11", {{"users", json::array()}}}}}};
    api::PollResults shown = poll_results(results, "bob");
    EXPECT_EQ(shown.description, "soon");
    ASSERT_EQ(shown.options.size(), 2U);
    ASSERT_EQ(shown.options[0].voters.size(), 2U);
    EXPECT_EQ(shown.options[0].voters[0].avatar, "a.png");
    EXPECT_FALSE(shown.options[0].voters[0].self);
    EXPECT_TRUE(shown.options[0].voters[1].self);
    EXPECT_TRUE(shown.options[1].voters.empty());

    results["is_anonymous"] = true;
    shown = poll_results(results, "bob");
    EXPECT_TRUE(shown.options[0].voters.empty());
    EXPECT_EQ(shown.options[0].count, 2);
}

// The creator sees editOptions only in a chat of more than two, viewResults appears only after
// voting, and a non-creator who has not voted gets no entries.
TEST(PollRules, TheMenuFollowsTheCreatorTheParticipantsAndTheVote) {
    struct Case {
        bool creator;
        std::size_t participants;
        bool voted;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {true, 3, true, {"deletePoll", "editOptions", "viewResults"}},
        {true, 2, false, {"deletePoll"}},
        {false, 5, true, {"viewResults"}},
        {false, 5, false, {}},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(poll_menu(item.creator, item.participants, item.voted), item.expected)
            << item.creator << item.participants << item.voted;
    }
}

// For multiple choice, empty ids and repeats are dropped and first-seen order is kept. A
// single-choice vote with two ids sends nothing rather than picking one of them.
TEST(PollRules, AVoteSendsEachChosenOptionOnceAndASingleChoiceOnlyOne) {
    struct Case {
        std::vector<std::string> chosen;
        bool multiple;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {{"3"}, false, {"3"}},
        {{"3", "4"}, false, {}},
        {{"3", "", "4", "3"}, true, {"3", "4"}},
        {{}, true, {}},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(options_to_send(item.chosen, item.multiple), item.expected);
    }
}

// Only the presence of a date label is checked, not its text, since the text depends on the
// labels' language and zone.
TEST(PollRules, AListRowCarriesTheDateAsAListTime) {
    const dates::DateLabels labels({.language = "en",
                                    .zone_offset_minutes = 0,
                                    .machine_zone = "UTC",
                                    .machine_locale = "en_GB"});
    const api::PollRow row =
        poll_row({{"poll_id", 5}, {"poll_name", "Q"}, {"creation_datetime", 1700000000}}, labels);
    EXPECT_EQ(row.poll_id, "5");
    EXPECT_FALSE(row.date_label.empty());
}

}  // namespace
}  // namespace corvexa::polls
