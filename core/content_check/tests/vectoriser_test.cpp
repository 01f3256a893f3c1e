// Word boundaries of the vectoriser: letters of every script, marks, digits, the underscore and
// the typographic apostrophe join a word; everything else separates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content_check/vectoriser.h"

namespace corvexa::content_check {
namespace {

struct Case {
    const char* text;
    const char* entry;
    bool occurs;
};

class Boundaries : public ::testing::TestWithParam<Case> {};

TEST_P(Boundaries, AnEntryOccursOnlyAsWholeWords) {
    const std::vector<std::string> entries{GetParam().entry};
    const auto inputs = vectorise(GetParam().text, make_vocabulary(entries));
    ASSERT_EQ(inputs.size(), 1U);
    EXPECT_EQ(inputs[0], GetParam().occurs ? 1 : 0)
        << "\"" << GetParam().entry << "\" in \"" << GetParam().text << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Boundaries,
    ::testing::Values(
        // ASCII words: alone, between punctuation, never inside a longer word.
        Case{"idiot", "idiot", true}, Case{"you idiot!", "idiot", true},
        Case{"(idiot)", "idiot", true}, Case{"idiots", "idiot", false},
        Case{"anidiot", "idiot", false}, Case{"idiot_2", "idiot", false},
        Case{"idiot2", "idiot", false}, Case{"idiot-like", "idiot", true},
        // Capitals, including non-ASCII ones.
        Case{"YOU IDIOT", "idiot", true}, Case{"ИДИОТ", "идиот", true},
        Case{"IMBÉCIL", "imbécil", true}, Case{"SCHEIßE", "scheiße", true},
        // Cyrillic and accented words have boundaries like English ones.
        Case{"ты идиот", "идиот", true}, Case{"идиотка", "идиот", false},
        Case{"кретинидиот", "идиот", false}, Case{"imbéciles", "imbécil", false},
        Case{"eres imbécil.", "imbécil", true}, Case{"écon", "con", false},
        Case{"conné", "con", false}, Case{"ça con", "con", true},
        // A later occurrence counts when the first is inside a word.
        Case{"idiots and an idiot", "idiot", true},
        // Phrases match only as written, across one space.
        Case{"go to hell", "go to hell", true}, Case{"Go To Hell!", "go to hell", true},
        Case{"go  to hell", "go to hell", false}, Case{"go to hello", "go to hell", false},
        // The typographic apostrophe is part of a word; the ASCII one is not.
        Case{"l’idiot", "idiot", false}, Case{"l'idiot", "idiot", true},
        Case{"va t’faire", "t’faire", true}, Case{"vat’faire", "t’faire", false},
        // Combining marks and letters outside the BMP join words.
        Case{"idiot\u0301", "idiot", false}, Case{"idiot\U0001D400", "idiot", false},
        Case{"idiot \U0001F600", "idiot", true}, Case{"", "idiot", false}));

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
