// The core's copy of the date words matches the UI's catalogues word for word.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "dates/catalogue_words.h"

namespace corvexa::dates {
namespace {

TEST(CatalogueWords, MatchTheInterfaceCatalogues) {
    for (const char* language : {"en", "ru", "es", "fr", "pt", "de"}) {
        std::ifstream file(std::string(CORVEXA_UI_LOCALES_DIR) + "/" + language + "/dates.json");
        ASSERT_TRUE(file) << language;
        const auto catalogue = nlohmann::json::parse(file)["components"]["date_formatter"];
        const DateWords& words = date_words(language);
        EXPECT_EQ(catalogue["today"], words.today) << language;
        EXPECT_EQ(catalogue["yesterday"], words.yesterday) << language;
        EXPECT_EQ(catalogue["at"], words.at) << language;
    }
}

}  // namespace
}  // namespace corvexa::dates
