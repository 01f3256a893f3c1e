// Start-up self-check used by the host's smoke test: once the page reports that it rendered,
// prints what the page sees as one line on standard output and closes the window like a user.
#pragma once

#include <QWebEngineView>

namespace corvexa::host {

inline constexpr std::string_view kSmokeTestOption = "--smoke-test";

// Watches `view` and closes it after reporting (or after giving up waiting for the page).
void attach_smoke_probe(QWebEngineView& view);

}  // namespace corvexa::host
