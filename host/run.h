// The host's run routine: builds the context, opens the main window and runs the event loop.
#pragma once

#include <string_view>

namespace corvexa::host {

inline constexpr int kFatalExitStatus = 101;

// "--api-port N": talk to a local devserver on port N (refused in a production build).
inline constexpr std::string_view kApiPortOption = "--api-port";

int run(int argc, char** argv);

}  // namespace corvexa::host
