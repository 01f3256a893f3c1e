// The host's run routine: builds the context, opens the main window and runs the event loop.
#pragma once

namespace corvexa::host {

inline constexpr int kFatalExitStatus = 101;

int run(int argc, char** argv);

}  // namespace corvexa::host
