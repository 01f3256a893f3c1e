// Pages the UI opens in a new window (the help centre, the privacy policy) go to the person's
// browser, never into a second web view with the client's bridge.
#pragma once

#include <QUrl>

class QWebEnginePage;

namespace corvexa::host {

// Only https addresses leave the client; anything else (other schemes, local files) is dropped.
[[nodiscard]] bool opens_in_browser(const QUrl& url);

void send_new_windows_to_browser(QWebEnginePage& page);

}  // namespace corvexa::host
