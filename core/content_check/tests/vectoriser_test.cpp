// Word boundaries of the vectoriser: letters of every script, marks, digits, the underscore and
// the typographic apostrophe join a word; everything else separates.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content_check/vectoriser.h"

namespace corvexa::content_check {
namespace {

// The cases are shared with the training tool's vectoriser (tools/content-check), which must
// agree with this one: the network was trained on its inputs.
struct Case {
    std::string group;
    std::string text;
    std::string entry;
    bool occurs = false;
};

std::vector<Case> boundary_cases() {
    std::ifstream file(CORVEXA_CONTENT_CHECK_BOUNDARIES);
    const auto cases = nlohmann::json::parse(file);
    std::vector<Case> read;
    for (const auto& entry : cases) {
        read.push_back(
            {entry.at("group"), entry.at("text"), entry.at("entry"), entry.at("occurs")});
    }
    return read;
}

TEST(Vectoriser, AnEntryOccursOnlyAsWholeWords) {
    const auto cases = boundary_cases();
    ASSERT_GT(cases.size(), 30U);
    for (const Case& c : cases) {
        const std::vector<std::string> entries{c.entry};
        const auto inputs = vectorise(c.text, make_vocabulary(entries));
        ASSERT_EQ(inputs.size(), 1U);
        EXPECT_EQ(inputs[0], c.occurs ? 1 : 0)
            << c.group << ": \"" << c.entry << "\" in \"" << c.text << "\"";
    }
}

TEST(Vectoriser, GivesOneInputPerEntryInOrder) {
    const std::vector<std::string> entries{"shut up", "idiot", "ЖОПА", "hell"};
    const Vocabulary vocabulary = make_vocabulary(entries);
    EXPECT_EQ(vectorise("Shut up, you idiot", vocabulary), (std::vector<std::uint8_t>{1, 1, 0, 0}));
    EXPECT_EQ(vectorise("жопа", vocabulary), (std::vector<std::uint8_t>{0, 0, 1, 0}));
    EXPECT_EQ(vectorise("", vocabulary), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(vectorise("SHUT UP HELL", vocabulary), vectorise("shut up hell", vocabulary));
}

TEST(Vectoriser, ReadsBrokenUtf8WithoutMatchingAcrossIt) {
    const std::vector<std::string> entries{"idiot"};
    const Vocabulary vocabulary = make_vocabulary(entries);
    EXPECT_EQ(vectorise("\xff idiot \xc3", vocabulary), (std::vector<std::uint8_t>{1}));
    EXPECT_EQ(vectorise("idi\xffot", vocabulary), (std::vector<std::uint8_t>{0}));
}

}  // namespace
}  // namespace corvexa::content_check
