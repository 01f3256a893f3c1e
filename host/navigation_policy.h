// Where the main window's page may go. The page holds the bridge to the core, so its main frame
// stays on the app's own origin; a link elsewhere opens in the person's browser (https only, as
// for new windows), and anything else is refused.
#pragma once

#include <QUrl>

namespace corvexa::host {

enum class MainFrameNavigation { Allow, OpenInBrowser, Refuse };

// Same scheme, host and port as `app` (the address of the UI's root).
[[nodiscard]] bool is_app_origin(const QUrl& url, const QUrl& app);

// What to do with a main-frame navigation to `url`; `link_clicked` tells a person's click from a
// script's or a redirect's doing (only a click may open the browser).
[[nodiscard]] MainFrameNavigation main_frame_navigation(const QUrl& url, const QUrl& app,
                                                        bool link_clicked);

}  // namespace corvexa::host
