// Start-up self-check used by the host's smoke test and the start-up benchmark: once the page
// says a screen has mounted (page_events.h), prints what the page sees as one line on standard
// output and closes the window like a user.
#pragma once

#include <QWebEngineView>
#include <string_view>

#include "page_events.h"

namespace corvexa::host {

inline constexpr std::string_view kSmokeTestOption = "--smoke-test";
// With the smoke test: after the report, the window stays open until standard input ends (the
// start-up benchmark measures the running client meanwhile).
inline constexpr std::string_view kSmokeHoldOption = "--smoke-hold";

struct SmokeProbeOptions {
    bool hold = false;
};

// Watches `view` and closes it after reporting (or after giving up waiting for the page).
void attach_smoke_probe(QWebEngineView& view, PageEvents& events, SmokeProbeOptions options);

}  // namespace corvexa::host
