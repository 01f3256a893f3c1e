// What the web view tells the core about itself when the UI starts.
#pragma once

#include <string>
#include <vector>

namespace corvexa::app {

struct UiEnvironment {
    // navigator.languages, most preferred first.
    std::vector<std::string> preferred_languages;
    // navigator.userAgent.
    std::string user_agent;
    // location.hostname of the page ("localhost" turns the debug log on in a test build).
    std::string page_host;
};

}  // namespace corvexa::app
